// The picture on the window: the renderer's frame scaled sharply into the
// window's surface and sent to the screen, only the lines or the cells
// that changed since the frame shown before.
#pragma once

#include <SDL.h>

#include <vector>

#include "display_settings.h"
#include "vga_render.h"
#include "window_picture.h"
#include "x11_errors.h"

class WindowSurface {
 public:
  explicit WindowSurface(ScaleMode scale) : scale_(scale) {}
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;

  // Starts drawing into `window`.
  void Open(SDL_Window* window);
  // Lets go of the window: `close` frees what the surface holds, else
  // (the desktop's connection is lost) it is only forgotten.
  void Close(bool close);

  // The window has a new surface or size: the next Draw puts the whole
  // picture on it.
  void Resized() { resized_ = true; }
  // The window was uncovered: what it shows is sent again.
  void Exposed() { resend_ = true; }
  // After an event of the window: true (and the whole picture is drawn
  // next) when what shows of it is no longer the size the picture was
  // drawn for (the window manager granted a full screen, or gave one back,
  // after SDL had taken it as done).
  bool NoteShownSize();
  // True when changed cells can be drawn alone into what the window shows:
  // it shows a text frame at the size it has now.
  bool TakesCells() const;

  // Puts `frame` on the window: the whole picture after a resize or a
  // change of frame size, otherwise only the lines that differ from the
  // frame shown before.
  void Draw(const Frame& frame);
  // Puts the text cells listed (row * 80 + column) of `frame`, rows of
  // `cell_height` lines, on the window: the rectangle that holds them all,
  // scaled and sent alone.
  void DrawCells(const Frame& frame, const std::vector<int>& cells, int cell_height);
  // Sends the window's surface again when it was uncovered since.
  void Resend();

  // The picture's area as the window shows it now.
  PictureArea ShownArea() const;

 private:
  // The size of the window as it shows on the screen, within its surface.
  void ShownSize(const SDL_Surface* surface, int& width, int& height) const;

  ScaleMode scale_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* picture_ = nullptr;  // the scaled picture, in the window's pixel format
  PictureArea area_;
  int shown_width_ = 0, shown_height_ = 0;  // what showed of the window when area_ was placed
  PixelLayout layout_;
  PictureScaler scaler_;
  Frame previous_;  // the frame the window shows
  bool resized_ = true;
  bool resend_ = false;
  WindowAreaSender sender_;  // sends changed cells without a round trip
  bool sender_ready_ = false;
};
