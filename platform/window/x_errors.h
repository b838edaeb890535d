#pragma once
// Xlib's default handlers end the process with exit(1) on an error of a
// request (another client destroyed our window: BadWindow) and on a lost
// connection, past the program's clean-up. These handlers make an error of
// the window's connection a hang-up, as a closed window is, and a lost
// connection the hang-up signal's own path (the clean-up, then death by
// SIGHUP), since nothing may return to Xlib after that.
struct SDL_Window;

namespace lumo {

// For the X connection of `window` (nothing when it has none); no error
// noted yet. The window's destruction in leave() goes through them too.
void install_x_error_handlers(SDL_Window* window);

// Waits until the server has answered every request sent on that
// connection, so that their errors come to these handlers now.
void settle_x_errors();

// True once an error of that connection has come.
bool x_window_lost();

}  // namespace lumo
