// picintro: the advertisement of the allied board, held for four seconds.
#include "intro_picture_picintro.h"
#include "intro_sequence.h"
#include "machine.h"

namespace {

void PicintroMain(const std::vector<std::string>&) {
  IntroSettings intro;
  intro.picture = intro_picture_picintro;
  intro.picture_size = static_cast<uint16_t>(intro_picture_picintro_size);
  intro.hold_time = 4000;
  RunIntro(intro);
}

}  // namespace

namespace {

// What --help says of picintro itself.
constexpr char kUsage[] =
    "Usage: picintro [HOST OPTIONS]\n"
    "The Zovar picture intro: the VGA verdict and a picture. It takes no keys and ends\n"
    "by itself.\n"
    "\n";

}  // namespace

// The program's entry: the host's main and the page start it by this name.
int PicintroEntry(int argc, char** argv) { return RunProgram(argc, argv, "picintro", PicintroMain, kUsage); }
