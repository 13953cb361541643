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

}  // namespace hosts
