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

// Starts the module playing, or writes on the screen why it cannot play.
void StartMusic();
