#include "hosts/x11_guard.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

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

// The window's display connection and X window; false when it is not an X window.
bool x_window_of(SDL_Window* window, Display*& d, Window& w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!is_x11() || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  d = info.info.x11.display, w = info.info.x11.window;
  return true;
}

// A property of 32-bit values: up to n of them into out; how many there were.
int cardinals(Display* d, Window w, const char* name, long* out, int n) {
  const Atom prop = XInternAtom(d, name, True);
  if (prop == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, prop, 0, n, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) != Success)
    return 0;
  int got = 0;
  if (data && format == 32) {
    const auto* v = reinterpret_cast<const long*>(data);
    for (; got < n && got < static_cast<int>(count); ++got) out[got] = v[got];
  }
  if (data) XFree(data);
  return got;
}

Window root_of(Display* d, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) ? a.root : DefaultRootWindow(d);
}

// A client message to the window's root, as the window manager takes requests.
void ask_manager(Display* d, Window w, const char* what) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, what, False);
  e.xclient.format = 32;
  XSendEvent(d, root_of(d, w), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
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

int x11_screen_named() {
  const char* name = SDL_getenv("DISPLAY");
  const char* colon = name ? std::strrchr(name, ':') : nullptr;
  const char* dot = colon ? std::strchr(colon, '.') : nullptr;
  return dot ? std::atoi(dot + 1) : 0;
}

bool x11_frame(SDL_Window* window, bool ask, int& left, int& top, int& right, int& bottom) {
#ifdef TUTOR_HAVE_X11
  Display* d = nullptr;
  Window w = 0;
  if (!x_window_of(window, d, w)) return false;
  long v[4] = {};
  auto read = [&] { return cardinals(d, w, "_NET_FRAME_EXTENTS", v, 4) == 4; };
  bool got = read();
  long manager = 0;
  if (!got && cardinals(d, root_of(d, w), "_NET_SUPPORTING_WM_CHECK", &manager, 1) != 1) {
    left = top = right = bottom = 0;  // no window manager: no frame
    return true;
  }
  if (!got && ask) {
    ask_manager(d, w, "_NET_REQUEST_FRAME_EXTENTS");
    // A manager answers at once; one that is busy or ignores the request leaves the
    // frame to be read again once the window is shown.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!(got = read()) && std::chrono::steady_clock::now() < end) {
      XSync(d, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (!got) return false;
  left = static_cast<int>(v[0]), right = static_cast<int>(v[1]);
  top = static_cast<int>(v[2]), bottom = static_cast<int>(v[3]);
  return true;
#else
  (void)window, (void)ask, (void)left, (void)top, (void)right, (void)bottom;
  return false;
#endif
}

}  // namespace hosts
