// The window's screenshots: the picture as the window shows it, written
// under the first free numbered name.
#pragma once

#include <string>

#include "vga_render.h"
#include "window_picture.h"

// `frame` as the window shows it in `area`: scaled by the window's sharp
// scaler to the area's size.
void ScaleForScreenshot(const Frame& frame, const PictureArea& area, Frame& shot);

// Writes `shot` to the first free PROGRAM-NNN.png in `start_directory`
// (the directory the program was started in), or in the user's pictures folder when that
// directory takes no files.  The name is taken only by a whole picture: one
// that could not be written leaves no file and its number free.  Returns
// what the window's title says of it: the program's name with the file's,
// or with why there is none.
std::string SaveScreenshot(const Frame& shot, const std::string& start_directory);
