// The form: 16 inputs over the stored form screen, left panel first, each
// writing its lines of the application file as soon as it is entered.
#include <string>

#include "machine.h"
#include "morgavel.h"

namespace morgavel {
namespace {

// A text field: the console's line input at the field's first cell,
// keeping at most `maximum` characters of the line typed.
std::string ReadTextField(int column, int row, int maximum) {
  MoveCursor(column, row);
  return ReadLine(maximum);
}

// Blanks the cell left of the cursor and leaves the cursor on it: the
// move, a blank, and the same move again.
void EraseCellLeft() {
  const int column = CursorColumn() - 1;
  const int row = CursorRow();
  MoveCursor(column, row);
  PutChar(' ');
  MoveCursor(column, row);
}

}  // namespace

// Draws a number as "(" + three digits + ")" + three digits + "-" + four
// digits from the bracket on, and writes the bare digits to the file when
// Enter ends it.  Keys are judged code by code: an extended key's leading
// zero is ignored and its scan code may count as a digit.
void ReadPhoneNumber(std::string_view label, int column, int row) {
  MoveCursor(column, row);
  int count = 0;
  std::string number;
  PutChar('(');
  for (;;) {
    const uint8_t key = WaitKey();
    if (key >= '0' && key <= '9') {
      if (count < 10) {
        ++count;
        PutChar(key);
        number.push_back(static_cast<char>(key));
        if (count == 3) PutChar(')');
        if (count == 6) PutChar('-');
      }
    } else if (key == kKeyBackspace) {
      if (count > 0) {
        --count;
        number.pop_back();
        EraseCellLeft();
        if (count == 2 || count == 5) EraseCellLeft();
      }
    } else if (key == kKeyEnter) {
      WriteFileLine(label, number);
      return;
    }
  }
}

void FillInNetForm() {
  ShowCursor();
  WriteFileLine("", "");
  SetForeground(7);

  const std::string handle = ReadTextField(19, 2, 30);
  WriteFileLine("Handle:", handle);
  const std::string first_name = ReadTextField(14, 3, 30);
  WriteFileLine("First: ", first_name);
  const std::string last_name = ReadTextField(13, 4, 30);
  WriteFileLine("Last: ", last_name);
  const std::string age = ReadTextField(7, 5, 3);
  WriteFileLine("Age: ", age);
  ReadPhoneNumber("Voice: ", 18, 6);
  ReadPhoneNumber("Data: ", 18, 7);

  const std::string board_name = ReadTextField(49, 2, 30);
  WriteFileLine("", "");
  WriteFileLine("BBS Info", "");
  WriteFileLine("\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", "");
  WriteFileLine("", "");
  WriteFileLine("BBS Name: ", board_name);
  ReadPhoneNumber("BBS Line: ", 56, 3);
  const std::string total_meg = ReadTextField(54, 5, 30);
  WriteFileLine("Total Meg: ", total_meg);

  const std::string other_nets_1 = ReadTextField(51, 6, 50);
  const std::string other_nets_2 = ReadTextField(40, 7, 50);
  const std::string other_nets_3 = ReadTextField(40, 8, 50);
  WriteFileLine("Other Nets: ", other_nets_1);
  WriteFileLine("", other_nets_2);
  WriteFileLine("", other_nets_3);

  const std::string affils_1 = ReadTextField(47, 9, 50);
  const std::string affils_2 = ReadTextField(40, 10, 50);
  const std::string affils_3 = ReadTextField(40, 11, 50);
  WriteFileLine("Affils: ", affils_1);
  WriteFileLine("", affils_2);
  WriteFileLine("", affils_3);

  const std::string software = ReadTextField(49, 12, 30);
  WriteFileLine("BBS Software: ", software);

  HideCursor();
  FadeDown(10);
}

}  // namespace morgavel
