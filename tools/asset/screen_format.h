// Text screens: a readable source of rows of 80 cells (characters, then
// foreground and background colours) and its binary form, each cell a
// character byte followed by an attribute byte.
#pragma once

#include <string>
#include <vector>

#include "asset_io.h"

inline constexpr int kScreenColumns = 80;
inline constexpr int kMaxScreenRows = 400;

// Builds the binary screen (rows x 160 bytes) from the lines of a source;
// `file` names the source in error messages.
Bytes CompileScreen(const std::vector<std::string>& lines, const std::string& file);

// Writes the source of a binary screen of `rows` rows; `file` names the
// binary in error messages.
std::string DecompileScreen(const Bytes& screen, int rows, const std::string& file);

// The attribute byte of a foreground (0-15) and a background digit (0-15,
// 8 and up meaning the blink bit with background digit - 8), and back.
int ScreenAttribute(int foreground, int background);
int BackgroundDigit(int attribute);
