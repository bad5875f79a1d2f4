// A small program for the display tests: a text screen with colours, line
// drawing and a blinking word, which lists every key typed as
// "ascii/scan".  'g' shows a mode 13h picture until the next key, 'c'
// shows the cursor (so does the argument "cursor" from the start), 'e'
// writes a note to standard error as a library might, Esc ends the
// program with exit code 3.  The argument "pause" makes it wait ten
// minutes first, in one delay, with "PAUSED" on the screen.
#include <cstdio>
#include <string>

#include "machine.h"

namespace {

int key_column = 1, key_row = 12;

void DrawTextScreen() {
  SetVideoMode(3);
  SetCursorShape(0x26, 0x07);
  uint8_t* text = TextMemory();
  // A double-line frame around the top rows, on a blue ground.
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 80; ++column) {
      uint8_t code = ' ';
      if (row == 0 || row == 9) code = 0xCD;
      if (column == 0 || column == 79) code = 0xBA;
      if (row == 0 && column == 0) code = 0xC9;
      if (row == 0 && column == 79) code = 0xBB;
      if (row == 9 && column == 0) code = 0xC8;
      if (row == 9 && column == 79) code = 0xBC;
      text[(row * 80 + column) * 2] = code;
      text[(row * 80 + column) * 2 + 1] = 0x1B;
    }
  }
  // Bars of every background with every foreground's shade characters.
  for (int column = 2; column < 78; ++column) {
    const int colour = (column - 2) / 5 % 16;
    for (int row = 2; row < 5; ++row) {
      text[(row * 80 + column) * 2] = static_cast<uint8_t>(0xB0 + row - 2);
      text[(row * 80 + column) * 2 + 1] = static_cast<uint8_t>((colour & 7) << 4 | (15 - colour));
    }
  }
  SetForeground(14);
  SetBackground(1);
  MoveCursor(30, 7);
  PutString("DISPLAY PROBE \x01 keys:");
  SetForeground(7);
  SetBackground(0);
  key_column = 1;
  key_row = 12;
}

void DrawPicture() {
  SetVideoMode(0x13);
  uint8_t* pixels = GraphicsMemory();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      pixels[y * 320 + x] = static_cast<uint8_t>(32 + (x / 20 + y / 25 * 16) % 216);
  }
}

void ShowKey(uint16_t key) {
  char word[16];
  std::snprintf(word, sizeof word, "%d/%d ", key & 0xFF, key >> 8);
  const int length = static_cast<int>(std::string(word).size());
  if (key_column + length > 80) key_column = 1, ++key_row;
  MoveCursor(key_column, key_row);
  PutString(word);
  key_column += length;
}

void ProbeMain(const std::vector<std::string>& args) {
  DrawTextScreen();
  if (!args.empty() && args[0] == "cursor") SetCursorShape(5, 6);
  if (!args.empty() && args[0] == "pause") {
    MoveCursor(1, 12);
    PutString("PAUSED");
    Pause(600000);
  }
  for (;;) {
    const uint16_t key = BiosReadKey();
    if ((key & 0xFF) == 27) EndProgram(3);
    if ((key & 0xFF) == 'g') {
      DrawPicture();
      BiosReadKey();
      DrawTextScreen();
      continue;
    }
    if ((key & 0xFF) == 'c') SetCursorShape(5, 6);
    if ((key & 0xFF) == 'e') std::fprintf(stderr, "probe note on standard error\n");
    ShowKey(key);
  }
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, "display_probe", ProbeMain); }
