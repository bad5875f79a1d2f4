// tarquell, the application generator: the start-up sequence with the
// title picture, the menu with its highlight bar, the two information
// pages and the exit sequence onto the closing screen.
#include <cstdint>
#include <string>
#include <vector>

#include "adapter.h"
#include "break_guard.h"
#include "cursor.h"
#include "fader.h"
#include "forms.h"
#include "machine.h"
#include "pcx_loader.h"
#include "screens.h"

namespace {

constexpr int kExitEntry = 7;
constexpr int kInfoEntry = 6;
constexpr uint8_t kBarAttribute = 0x38;  // dark grey on cyan
constexpr uint8_t kBarFirstColumn = 22;
constexpr uint8_t kBarLastColumn = 58;

// The entry under the highlight bar, 1 to 7 (rows 13 to 19).
int MenuChoice = 1;
// The most recent key read by the menu or the information pages.
uint8_t LastKey = 0;

// Sets the attribute byte of each cell from the first to the last column
// of the row; the characters stay.  Cells off the 80 x 25 screen are left
// alone.
void HighlightBar(uint8_t row, uint8_t first_column, uint8_t last_column, uint8_t attribute) {
  if (row < 1 || row > kTextRows) return;
  uint8_t* text = TextMemory();
  for (int column = first_column; column <= last_column && column <= kTextColumns; ++column) {
    if (column < 1) continue;
    text[(row - 1) * kTextRowBytes + (column - 1) * kTextCellBytes + 1] = attribute;
  }
}

void RunMenu() {
  ShowScreen(MenuScreen);
  MenuChoice = 1;
  for (;;) {
    // The menu screen again removes the previous bar.
    ShowScreen(MenuScreen);
    HighlightBar(12 + MenuChoice, kBarFirstColumn, kBarLastColumn, kBarAttribute);
    LastKey = WaitKey();
    if (LastKey == 0) {
      LastKey = WaitKey();
      if (LastKey == kScanUp || LastKey == kScanLeft) {
        MenuChoice = MenuChoice == 1 ? 7 : MenuChoice - 1;
      } else if (LastKey == kScanDown || LastKey == kScanRight) {
        MenuChoice = MenuChoice == 7 ? 1 : MenuChoice + 1;
      }
    } else if (LastKey == kKeyEsc) {
      MenuChoice = kExitEntry;
      return;
    } else if (LastKey == kKeyEnter) {
      return;
    }
  }
}

bool IsBackKey(uint8_t scan) { return scan == kScanUp || scan == kScanLeft || scan == kScanPgUp; }
bool IsOnKey(uint8_t scan) { return scan == kScanDown || scan == kScanRight || scan == kScanPgDn; }

void ShowInfoPages() {
  HideCursor();
  SetForeground(7);
  HideCursor();
  int page = 1;
  for (;;) {
    if (page == 1) {
      // Up, Left or PgUp show page 1 again; every other key goes on.
      ShowScreen(InfoPage1);
      LastKey = WaitKey();
      if (LastKey == 0) {
        LastKey = WaitKey();
        if (IsBackKey(LastKey)) continue;
      }
      page = 2;
    } else {
      // An ordinary key returns to the menu; of the extended keys, Up,
      // Left and PgUp go back to page 1, Down, Right and PgDn stay, and
      // the others return to the menu.
      ShowScreen(InfoPage2);
      LastKey = WaitKey();
      if (LastKey != 0) return;
      LastKey = WaitKey();
      if (IsBackKey(LastKey)) {
        page = 1;
      } else if (!IsOnKey(LastKey)) {
        return;
      }
    }
  }
}

void StartUp() {
  ReportVgaColor();
  Pause(500);
  InstallBreakGuard();
  HideCursor();
  FadeOut(30);
  SetVideoMode(kGraphicsMode);
  PcxData = TitlePicture;
  PcxSize = static_cast<uint16_t>(TitlePicture_size);
  ShowPcx();
  Pause(2000);
  FadeOut(30);
  SetVideoMode(kTextMode);
  HideCursor();
  // On the blank text screen this records the standard text palette as
  // the target of the next fade-in and turns every colour black.
  FadeOut(0);
  HideCursor();
  LoadTextFont();
  HideCursor();
  ShowScreen(MenuScreen);
  FadeIn(30);
  HideCursor();
  SetForeground(7);
}

[[noreturn]] void ExitSequence() {
  HideCursor();
  FadeOut(30);
  RestoreTextFont();
  HideCursor();
  ShowScreen(ClosingScreen);
  FadeIn(30);
  MoveCursor(1, 24);
  ShowCursor();
  EndProgram(0);
}

void TarquellMain(const std::vector<std::string>&) {
  StartUp();
  for (;;) {
    HideCursor();
    SetForeground(7);
    RunMenu();
    SetForeground(7);
    ShowCursor();
    if (MenuChoice == kExitEntry) {
      ExitSequence();
    } else if (MenuChoice == kInfoEntry) {
      ShowInfoPages();
    } else {
      FillForm(kForms[MenuChoice - 1]);
    }
  }
}

// What --help says of tarquell itself.
constexpr char kUsage[] =
    "Usage: tarquell [HOST OPTIONS]\n"
    "The Zovar application generator: a menu of five application forms, info and greets.\n"
    "Keys: Up and Down move the menu bar (it wraps), Enter takes the entry, Esc ends.\n"
    "  A form is typed field by field: Enter, Esc or a full field ends a field, and\n"
    "  there is no way back; after the last field the screen is written to ansi.app,\n"
    "  vga.app, coder.app, mod.app or site.app in the current directory. A form has no\n"
    "  other way out: Ctrl-Break is typed into its field as the character 3.\n"
    "  Info pages: Up, Left or PgUp back, Down, Right or PgDn stay, other keys go on.\n"
    "\n";

}  // namespace

// The program's entry: the host's main and the page start it by this name.
int TarquellEntry(int argc, char** argv) { return RunProgram(argc, argv, "tarquell", TarquellMain, kUsage); }
