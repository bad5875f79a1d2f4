// musintro's music: the settings handed to MiniMod and the procedure that
// starts the module before the first fade.
#pragma once

#include <cstdint>
#include <string>

extern uint16_t MusicDevice;
extern uint16_t MixRate;
extern uint16_t SlidesOff;
extern uint16_t SongEndMode;
extern std::string ModuleFileName;
extern uint16_t MusicStatus;

// The rate the module is mixed at, in samples a second: the program says
// it before it runs, so that a recording has its sound track from the start.
constexpr uint16_t kMusicMixRate = 10000;

// Starts the module playing, or writes on the screen why it cannot play.
void StartMusic();
