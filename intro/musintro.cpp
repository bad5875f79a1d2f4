// musintro: the group's logo, held for six seconds, with the module
// mo-zovar.dat playing from before the first fade until the end.
#include "intro_picture_musintro.h"
#include "intro_sequence.h"
#include "machine.h"
#include "minimod.h"
#include "music.h"

namespace {

void MusintroMain(const std::vector<std::string>&) {
  IntroSettings intro;
  intro.picture = intro_picture_musintro;
  intro.picture_size = static_cast<uint16_t>(intro_picture_musintro_size);
  intro.hold_time = 6000;
  intro.start_music = StartMusic;
  intro.stop_music = ModStop;
  RunIntro(intro);
}

}  // namespace

namespace {

// What --help says of musintro itself.
constexpr char kUsage[] =
    "Usage: musintro [HOST OPTIONS]\n"
    "The Zovar music intro: the VGA verdict, the logo and mo-zovar.dat (a MOD module\n"
    "read from the current directory) playing. It takes no keys and ends by itself.\n"
    "\n";

}  // namespace

// The program's entry: the host's main and the page start it by this name.
int MusintroEntry(int argc, char** argv) {
  return RunProgram(argc, argv, "musintro", MusintroMain, kUsage, kMusicMixRate);
}
