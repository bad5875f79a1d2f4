// morgavel, the net application generator: one fixed sequence of screens
// from the font intro to the closing screen, collecting a board operator's
// application to the Morgavel network into MORGAVEL.APP.
#include <string>
#include <string_view>
#include <vector>

#include "NetCreditsScreen.h"
#include "NetEndScreen.h"
#include "NetFormScreen.h"
#include "NetTitleScreen.h"
#include "ThinFont.h"
#include "machine.h"
#include "morgavel.h"
#include "standard_font_8x16.h"

namespace morgavel {
namespace {

// The adapter's own character set, put back at exit.
const uint8_t* const ExitFont = standard_font_8x16;

// Only the top 19 rows and the first 20 cells of row 20 of the title art
// are ever shown.
constexpr size_t kTitleShownBytes = 3080;

constexpr std::string_view kMotto = " A H/P Net to serve and destroy our favorite LD Companies! ";
static_assert(kMotto.size() == 59);

constexpr std::string_view kTitlePrompt = "\xF9 \xFE Press A Key \xFE \xF9";
static_assert(kTitlePrompt.size() == 19);

// Who made the program, who is thanked, and where to join the group: rows
// 15 to 20 under the instructions.
constexpr std::string_view kCreditLines[6] = {
    "Morgavel Application Generator coded by Vantrel of Zovar in 1993.",
    "Greets and thanks to Kestrin for the phone number routines, which",
    "keep your digits in line and your brackets where they belong.",
    "",
    "Want to join Zovar?  Leave mail to Dresk, who can be reached at:",
    "The Sunken Exchange  (503) 555-0147  Zovar Member Board",
};

TextFile ApplicationFile;

void OpenApplicationFile() {
  IoCheck(TextRewrite(ApplicationFile, "MORGAVEL.APP"));
  IoCheck(TextWriteLine(ApplicationFile, "Morgavel Application"));
}

void CloseApplicationFile() { IoCheck(TextClose(ApplicationFile)); }

void NewLine() { PutString("\r\n"); }

void ShowFontIntro() {
  HideCursor();
  PutString("Loading the Font..");
  NewLine();
  FadeDown(25);
  HideCursor();
  Pause(1000);
  SetModeAndFont(ThinFont);
  HideCursor();
  MoveCursor(1, 1);
  PutString("Font loadded");
  NewLine();
  FadeUp(20);
}

void ShowNetTitle() {
  HideCursor();
  FadeDown(10);
  ClearScreen();
  CopyToScreen(NetTitleScreen, kTitleShownBytes);
  FadeUp(10);
  MoveCursor(1, 22);
  PutString("     ");
  PutString(kMotto);
  NewLine();
  NewLine();
  PutString(kTitlePrompt);
  WaitKey();
  FadeDown(1);
  ClearScreen();
  CopyToScreen(NetFormScreen, NetFormScreen_size);
  FadeUp(15);
}

void ShowNetCredits() {
  CopyToScreen(NetCreditsScreen, NetCreditsScreen_size);
  for (std::string_view line : kCreditLines) {
    PutString(line);
    NewLine();
  }
  FadeUp(30);
  HideCursor();
  PutString("Press a key to Continue");
  NewLine();
  WaitKey();
  FadeDown(10);
}

void ShowNetEnd() {
  CopyToScreen(NetEndScreen, NetEndScreen_size);
  FadeUp(20);
  MoveCursor(1, 24);
  HideCursor();
  PutString("[Enter] to continue");
  WaitKey();
  FadeDown(50);
  ShowCursor();
  SetModeAndFont(ExitFont);
}

void MorgavelMain(const std::vector<std::string>& /*args*/) {
  CaptureStartPalette();
  OpenApplicationFile();
  ShowFontIntro();
  ShowNetTitle();
  FillInNetForm();
  CloseApplicationFile();
  MoveCursor(1, 15);
  ShowNetCredits();
  ShowNetEnd();
  ShowCursor();
  EndProgram(0);
}

}  // namespace

// Writes the label, the value and a line end; a failing write stops the
// program with its run-time error.
void WriteFileLine(std::string_view label, std::string_view value) {
  IoCheck(TextWrite(ApplicationFile, label));
  IoCheck(TextWrite(ApplicationFile, value));
  IoCheck(TextWriteLine(ApplicationFile, ""));
}

}  // namespace morgavel

namespace {

// What --help says of morgavel itself.
constexpr char kUsage[] =
    "Usage: morgavel [HOST OPTIONS]\n"
    "The Morgavel net application generator: one form for a board operator, written\n"
    "line by line to MORGAVEL.APP in the current directory.\n"
    "Keys: any key at the prompts; in the form Enter ends an entry, Backspace erases,\n"
    "  Esc erases the entry; the phone fields take digits. There is no way back and no\n"
    "  way out but the last entry, or Ctrl-Break, which ends morgavel at once with exit\n"
    "  status 255, MORGAVEL.APP keeping only what was written out.\n"
    "\n";

}  // namespace

// The program's entry: the host's main and the page start it by this name.
int MorgavelEntry(int argc, char** argv) {
  return RunProgram(argc, argv, "morgavel", morgavel::MorgavelMain, kUsage);
}
