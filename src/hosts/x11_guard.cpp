#include "hosts/x11_guard.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/seam/core.h"

#ifdef TUTOR_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace hosts {

namespace {

std::atomic<bool> window_gone{false};
std::atomic<unsigned long> window_id{0};
#ifdef TUTOR_HAVE_X11
void (*lost_hook)() = nullptr;
Display* display = nullptr;

// An X error: the window named by it was destroyed under the program (a request on it
// after another client's XDestroyWindow, or a killed client's resources). Other errors
// are not the pupil's business: traced and passed over.
int on_x_error(Display*, XErrorEvent* e) {
  const unsigned long id = window_id.load();
  if (id != 0 && e->resourceid == id &&
      (e->error_code == BadWindow || e->error_code == BadDrawable)) {
    window_gone = true;
  } else {
    platform::trace("host x-error %d request %d.%d", e->error_code, e->request_code, e->minor_code);
  }
  return 0;
}

// The connection to the X server is gone. Xlib ends the process if this returns.
int on_io_error(Display*) {
  if (lost_hook) lost_hook();
  std::_Exit(1);
}

bool is_x11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0;
}
#endif

}  // namespace

void guard_x11(void (*on_lost)()) {
#ifdef TUTOR_HAVE_X11
  lost_hook = on_lost;
  XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_io_error);
#else
  (void)on_lost;
#endif
}

void watch_x11_window(SDL_Window* window) {
#ifdef TUTOR_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!is_x11() || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  display = info.info.x11.display;
  window_id = info.info.x11.window;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
  (void)window;
#endif
}

bool x11_window_destroyed(const SDL_Event& ev) {
#ifdef TUTOR_HAVE_X11
  if (ev.type == SDL_SYSWMEVENT && ev.syswm.msg && ev.syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = ev.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == window_id.load()) window_gone = true;
  }
#else
  (void)ev;
#endif
  return window_gone;
}

bool x11_window_gone() {
  return window_gone;
}

void set_x11_title(const char* utf8) {
#ifdef TUTOR_HAVE_X11
  if (!display || window_gone) return;
  const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
  const int n = static_cast<int>(std::strlen(utf8));
  XChangeProperty(display, window_id, XInternAtom(display, "_NET_WM_NAME", False), utf8_string, 8,
                  PropModeReplace, bytes, n);
  XChangeProperty(display, window_id, XA_WM_NAME, utf8_string, 8, PropModeReplace, bytes, n);
  XFlush(display);
#else
  (void)utf8;
#endif
}

}  // namespace hosts
