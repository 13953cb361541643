/*
 * Brings the tracked frame changes onto an SDL window surface. collect feeds newly drawn pixels to
 * the tracker, and show_if_due asks it whether to present, then paints through the scaler and
 * reports the time taken. Painting goes straight into the surface or, when its channels are not
 * whole bytes, into a 32-bit shadow that is blitted across.
 */
#include "hosts/presenter_sdl.h"

#include "platform/graphics/graph.h"

namespace hosts {

using platform::kHeight;
using platform::kPalette;
using platform::kWidth;

namespace {

// True for the 32-bit layouts whose channels are whole bytes: those are drawn into directly.
bool byte_channels(const SDL_PixelFormat* f) {
  auto byte_mask = [](Uint32 m) {
    return m == 0xFF || m == 0xFF00 || m == 0xFF0000 || m == 0xFF000000u;
  };
  return f->BytesPerPixel == 4 && byte_mask(f->Rmask) && byte_mask(f->Gmask) && byte_mask(f->Bmask);
}

}  // namespace

// Only the shadow is owned here; the window surface belongs to SDL.
Presenter::~Presenter() {
  if (shadow_) SDL_FreeSurface(shadow_);
}

bool Presenter::collect() {
  if (platform::frame_version() != version_) {
    version_ = platform::frame_version();
    PixelBox drawn;
    if (platform::take_dirty(drawn.x0, drawn.y0, drawn.x1, drawn.y1))
      tracker_.take(platform::framebuffer(), drawn, PresentClock::now());
  }
  return tracker_.waiting();
}

PresentClock::time_point Presenter::next_show(std::chrono::microseconds room) {
  collect();
  return tracker_.next_show(room);
}

bool Presenter::show_if_due(std::chrono::microseconds room) {
  if (!collect()) return false;
  const auto began = PresentClock::now();
  if (!tracker_.due(room, began)) return false;
  bool whole = false;
  const PixelBox r = tracker_.start_show(platform::framebuffer(), whole);
  show(r, whole);
  tracker_.shown(r, began, PresentClock::now());
  return true;
}

void Presenter::prepare(SDL_Surface* surf) {
  surf_ = surf, surf_w_ = surf->w, surf_h_ = surf->h, surf_format_ = surf->format->format;
  if (shadow_) SDL_FreeSurface(shadow_);
  shadow_ = nullptr;
  if (!byte_channels(surf->format))
    shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surf->w, surf->h, 32, SDL_PIXELFORMAT_XRGB8888);
  // Colours are mapped for the surface really painted, so the scaler can store them as they are.
  const SDL_PixelFormat* f = shadow_ ? shadow_->format : surf->format;
  std::uint32_t colours[16];
  for (int i = 0; i < 16; ++i)
    colours[i] =
        SDL_MapRGB(f, kPalette[i] >> 16 & 0xFF, kPalette[i] >> 8 & 0xFF, kPalette[i] & 0xFF);
  black_ = SDL_MapRGB(f, 0, 0, 0);
  scaler_.prepare(surf->w, surf->h, mode_, colours);
}

void Presenter::show(PixelBox r, bool whole) {
  SDL_Surface* surf = SDL_GetWindowSurface(window_);
  if (!surf) return;
  // SDL can replace the surface on a resize, and a new one may reuse the old address, so size and
  // format are compared too.
  if (surf != surf_ || surf->w != surf_w_ || surf->h != surf_h_ ||
      surf->format->format != surf_format_) {
    prepare(surf);
    whole = true;
    r = kWholeFrame;
  }
  SDL_Surface* canvas = shadow_ ? shadow_ : surf;
  if (whole) SDL_FillRect(canvas, nullptr, black_);
  if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
  // Read from the tracker's copy, not the live framebuffer, so what is painted is what later
  // comparisons take as shown.
  const PixelBox drawn = scaler_.draw(tracker_.on_screen(), r, canvas->pixels, canvas->pitch);
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
  SDL_Rect part{drawn.x0, drawn.y0, drawn.x1 - drawn.x0 + 1, drawn.y1 - drawn.y0 + 1};
  if (whole) part = SDL_Rect{0, 0, surf->w, surf->h};
  // An empty box from draw gives zero width here; with whole, part is the window's size, so the
  // black is still shown.
  if (part.w <= 0 || part.h <= 0) return;
  if (shadow_) SDL_BlitSurface(shadow_, &part, surf, &part);
  if (whole)
    SDL_UpdateWindowSurface(window_);
  else
    SDL_UpdateWindowSurfaceRects(window_, &part, 1);
}

}  // namespace hosts
