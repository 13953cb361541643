// Shows the frame in the window, on the program's thread, at its waits: what changed since
// the last look (FrameTracker) is scaled into the window's surface (FrameScaler) and shown at
// most once a display refresh. This is the part that knows SDL: the window's surface, its
// pixel format, a 32-bit copy when that format is another, and updating the window.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>

#include "hosts/presenter.h"
#include "hosts/scaling.h"

namespace hosts {

class Presenter {
 public:
  Presenter(SDL_Window* window, ScaleMode mode, std::chrono::microseconds refresh)
      : window_(window), mode_(mode), tracker_(refresh) {}
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Takes what the program drew since the last call; true when something is still to be
  // shown.
  bool collect();
  // When show_if_due will show what is still to be shown, for a wait with room left from now.
  PresentClock::time_point next_show(std::chrono::microseconds room);
  // Shows what is still to be shown if the refresh allows it now and the wait that asks has
  // room for it (room: how long the wait has left), or once it has waited a refresh; true
  // when it did.
  bool show_if_due(std::chrono::microseconds room);
  // The window needs the whole picture again (shown, resized, fullscreen switched).
  void redraw_all() { tracker_.redraw_all(PresentClock::now()); }

 private:
  // The window surface changed (first use, new size or format): lay the picture out anew.
  void prepare(SDL_Surface* surf);
  // Draws frame pixels r (or, whole, everything with the black around it) into the window
  // surface and shows that part of it.
  void show(PixelBox r, bool whole);

  SDL_Window* window_;
  const ScaleMode mode_;
  FrameTracker tracker_;
  FrameScaler scaler_;
  std::uint64_t version_ = ~std::uint64_t{0};
  // The surface the layout is for, a 32-bit copy when the surface's own format is another,
  // and black in the format drawn.
  SDL_Surface* surf_ = nullptr;
  int surf_w_ = 0, surf_h_ = 0;
  Uint32 surf_format_ = 0;
  SDL_Surface* shadow_ = nullptr;
  std::uint32_t black_ = 0;
};

}  // namespace hosts
