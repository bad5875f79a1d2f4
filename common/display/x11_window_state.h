#pragma once

struct SDL_Window;

// Whether a window is full screen, as the window manager holds it.
enum class FullScreenState { kUnknown, kWindowed, kFullScreen };

// The window's full-screen state as the X window manager keeps it in the
// window's _NET_WM_STATE.  The window manager may change that by itself
// (its own key or menu) without SDL's flags following, so this is the
// state the window is really in.  kUnknown off X11, and where no window
// manager that keeps the state runs: nothing but SDL then changes it.
FullScreenState WindowManagerFullScreen(SDL_Window* window);

// The size of the window as the X server has it, which is what shows.  SDL
// takes a full screen it asked for as granted, and its idea of the
// window's size with it, even where nothing on the desktop granted it.
// False off X11.
bool X11WindowSize(SDL_Window* window, int& width, int& height);
