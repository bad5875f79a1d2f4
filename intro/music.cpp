#include "music.h"

#include "machine.h"
#include "minimod.h"

uint16_t MusicDevice = 0;
uint16_t MixRate = 0;
uint16_t SlidesOff = 0;
uint16_t SongEndMode = 0;
std::string ModuleFileName;
uint16_t MusicStatus = 0;

void StartMusic() {
  ModInit();
  // The DAC on the second printer port, ten thousand samples a second,
  // volume slides on, and the song played from its start again at its end.
  MusicDevice = 2;
  ModuleFileName = "mo-zovar.dat";
  MixRate = kMusicMixRate;
  SlidesOff = 0;
  SongEndMode = 4;
  ModSetVolumes(255, 255, 255, 255);
  ModPlay(MusicStatus, MusicDevice, MixRate, SlidesOff, SongEndMode, ModuleFileName);
  switch (MusicStatus) {
    case kModFileError:
      PutLine("MO-ZOVAR.DAT not found");
      break;
    case kModAlreadyPlaying:
      PutLine("Already playing");
      break;
    case kModOutOfMemory:
      PutLine("Out of memory");
      break;
    default:
      break;
  }
}
