// The picture on the window.
//
// The picture is drawn by the processor into the window's surface and only
// the lines that changed are sent to the screen, so a blinking cursor or a
// still screen costs next to nothing.
#include "window_surface.h"

#include <algorithm>
#include <cstring>

#include "x11_window_state.h"

void WindowSurface::Open(SDL_Window* window) {
  window_ = window;
  sender_ready_ = sender_.Open(window);
}

void WindowSurface::Close(bool close) {
  // Everything is marked closed before it is closed: an X error while SDL
  // closes makes Xlib end the process, and the exit handlers must not
  // close the same things a second time.
  SDL_Surface* picture = close ? std::exchange(picture_, nullptr) : nullptr;
  window_ = nullptr;
  sender_ready_ = false;
  if (!close) return;
  sender_.Close();
  if (picture) SDL_FreeSurface(picture);
}

bool WindowSurface::TakesCells() const {
  return !resized_ && picture_ && previous_.width == kTextFrameWidth && previous_.height == kTextFrameHeight;
}

void WindowSurface::Draw(const Frame& frame) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const bool whole =
      resized_ || !picture_ || previous_.width != frame.width || previous_.height != frame.height;
  if (whole) {
    resized_ = false;
    ShownSize(surface, shown_width_, shown_height_);
    area_ = PictureAreaIn(shown_width_, shown_height_, scale_);
    if (picture_) SDL_FreeSurface(picture_);
    const Uint32 format = surface->format->BytesPerPixel == 4 ? surface->format->format
                                                              : static_cast<Uint32>(SDL_PIXELFORMAT_RGB888);
    picture_ = SDL_CreateRGBSurfaceWithFormat(0, area_.width, area_.height, 32, format);
    if (!picture_) return;
    layout_ = PixelLayout{picture_->format->Rshift, picture_->format->Gshift, picture_->format->Bshift};
  }
  int first = 0, last = frame.height - 1;
  if (!whole) {
    const size_t line_bytes = static_cast<size_t>(frame.width) * 3;
    while (first <= last && std::memcmp(frame.rgb.data() + first * line_bytes,
                                        previous_.rgb.data() + first * line_bytes, line_bytes) == 0) {
      ++first;
    }
    while (last >= first && std::memcmp(frame.rgb.data() + last * line_bytes,
                                        previous_.rgb.data() + last * line_bytes, line_bytes) == 0) {
      --last;
    }
    if (first > last) return;
  }
  previous_.width = frame.width;
  previous_.height = frame.height;
  previous_.rgb = frame.rgb;

  int out_first = 0, out_last = 0;
  scaler_.OutputLines(frame.height, area_.height, first, last, out_first, out_last);
  if (SDL_MUSTLOCK(picture_)) SDL_LockSurface(picture_);
  scaler_.Scale(frame, area_.width, area_.height, out_first, out_last,
                static_cast<uint32_t*>(picture_->pixels), picture_->pitch, layout_);
  if (SDL_MUSTLOCK(picture_)) SDL_UnlockSurface(picture_);
  SDL_Rect from{0, out_first, area_.width, out_last - out_first + 1};
  SDL_Rect to{area_.x, area_.y + out_first, area_.width, out_last - out_first + 1};
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_BlitSurface(picture_, &from, surface, &to);
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_UpdateWindowSurfaceRects(window_, &to, 1);
  }
  resend_ = false;
}

// The frame the window shows takes the cells' dots as well.
void WindowSurface::DrawCells(const Frame& frame, const std::vector<int>& cells, int cell_height) {
  if (cells.empty()) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  int first_row = kTextFrameHeight, last_row = -1, first_column = kTextColumns, last_column = -1;
  constexpr size_t kLineBytes = kTextFrameWidth * 3;
  for (const int cell : cells) {
    const int row = cell / kTextColumns, column = cell % kTextColumns;
    if (row * cell_height >= kTextFrameHeight) continue;
    first_row = std::min(first_row, row);
    last_row = std::max(last_row, row);
    first_column = std::min(first_column, column);
    last_column = std::max(last_column, column);
    for (int line = row * cell_height; line < (row + 1) * cell_height; ++line) {
      const size_t at = line * kLineBytes + column * kCellDots * 3;
      std::memcpy(previous_.rgb.data() + at, frame.rgb.data() + at, kCellDots * 3);
    }
  }
  if (last_row < 0) return;
  int out_first = 0, out_last = 0, out_left = 0, out_right = 0;
  scaler_.OutputLines(frame.height, area_.height, first_row * cell_height, (last_row + 1) * cell_height - 1,
                      out_first, out_last);
  scaler_.OutputColumns(frame.width, area_.width, first_column * kCellDots, (last_column + 1) * kCellDots - 1,
                        out_left, out_right);
  if (SDL_MUSTLOCK(picture_)) SDL_LockSurface(picture_);
  scaler_.ScaleArea(frame, area_.width, area_.height, out_first, out_last, out_left, out_right,
                    static_cast<uint32_t*>(picture_->pixels), picture_->pitch, layout_);
  if (SDL_MUSTLOCK(picture_)) SDL_UnlockSurface(picture_);
  SDL_Rect from{out_left, out_first, out_right - out_left + 1, out_last - out_first + 1};
  SDL_Rect to{area_.x + out_left, area_.y + out_first, from.w, from.h};
  SDL_BlitSurface(picture_, &from, surface, &to);
  if (!sender_ready_ || !sender_.Send(surface, to)) SDL_UpdateWindowSurfaceRects(window_, &to, 1);
  resend_ = false;
}

void WindowSurface::Resend() {
  if (!resend_) return;
  SDL_UpdateWindowSurface(window_);
  resend_ = false;
}

bool WindowSurface::NoteShownSize() {
  if (resized_) return false;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return false;
  int width = 0, height = 0;
  ShownSize(surface, width, height);
  if (width == shown_width_ && height == shown_height_) return false;
  resized_ = true;
  return true;
}

PictureArea WindowSurface::ShownArea() const {
  if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    int width = 0, height = 0;
    ShownSize(surface, width, height);
    return PictureAreaIn(width, height, scale_);
  }
  return area_;
}

// The picture fits what shows of the window, whatever full screen the
// desktop granted.  SDL sizes the surface for a full screen it asked for
// at once, before the window manager has made it (and where none runs,
// for good).
void WindowSurface::ShownSize(const SDL_Surface* surface, int& width, int& height) const {
  width = surface->w;
  height = surface->h;
  int shown_width = 0, shown_height = 0;
  if (X11WindowSize(window_, shown_width, shown_height)) {
    width = std::max(1, std::min(width, shown_width));
    height = std::max(1, std::min(height, shown_height));
  }
}
