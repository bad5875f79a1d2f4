// The intro sequence: the verdict on the adapter, a fade to black, the
// stored picture shown in its own palette and held, a second fade, and the
// return to a blank text screen.
#include "intro_sequence.h"

#include "adapter.h"
#include "break_guard.h"
#include "cursor.h"
#include "fader.h"
#include "machine.h"
#include "pcx_loader.h"

void ReportVgaCheck() {
  if (DetectAdapter() == 6) {
    PutLine("VGA detected");
  } else {
    PutLine("Go get a damn job and buy a VGA card.  Otherwise");
    PutLine("don't think about being accepted into Zovar!");
  }
}

void RunIntro(const IntroSettings& intro) {
  ClearScreen();
  InstallBreakGuard();
  HideCursor();
  ReportVgaCheck();
  if (intro.start_music) intro.start_music();
  FadeOut(kIntroFadeDelay);
  SetVideoMode(kGraphicsMode);
  HideCursor();
  PcxData = intro.picture;
  PcxSize = intro.picture_size;
  ShowPcx();
  Pause(intro.hold_time);
  FadeOut(kIntroFadeDelay);
  SetVideoMode(kTextMode);
  ClearScreen();
  HideCursor();
  if (intro.stop_music) intro.stop_music();
  ShowCursor();
  EndProgram(0);
}
