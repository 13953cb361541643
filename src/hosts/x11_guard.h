// The window's X display, kept in hand. Xlib's own handlers print several lines and call
// exit() from inside SDL on any X error, while the audio thread still plays: the static
// destructors then run under it. Here an X error is taken as it comes (one that names the
// window means another client destroyed it; the others are traced and passed over), a
// DestroyNotify of the window is seen among the events, and a lost connection ends the run
// through the host's own hook. Does nothing when SDL drives another video system.
#pragma once

#include <SDL.h>

namespace hosts {

// Takes the X errors and a lost connection from now on. Called before SDL opens the
// display: SDL's own handler then passes errors on to this one and puts it back as it
// closes the display. on_lost must not return: Xlib ends the process when it does.
void guard_x11(void (*on_lost)());
// Watches that window: its DestroyNotify comes as an SDL_SYSWMEVENT from now on.
void watch_x11_window(SDL_Window* window);
// True when the event, or an X error before it, says the window has been destroyed.
bool x11_window_destroyed(const SDL_Event& ev);
bool x11_window_gone();
// The window's title in UTF-8 as the window managers read it (_NET_WM_NAME) and as the
// older ones do (WM_NAME, as UTF8_STRING).
void set_x11_title(const char* utf8);
// The screen the display's name gives (DISPLAY=:N.S), 0 when it names none.
int x11_screen_named();
// The window manager's frame around the window (_NET_FRAME_EXTENTS), none when no window
// manager runs: false when one runs and has not said. ask: before the window is shown, ask the
// manager for it
// (_NET_REQUEST_FRAME_EXTENTS) and wait a moment for the answer.
bool x11_frame(SDL_Window* window, bool ask, int& left, int& top, int& right, int& bottom);

}  // namespace hosts
