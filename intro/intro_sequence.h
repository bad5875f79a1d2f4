// The start-up and picture sequence shared by the two intros.
#pragma once

#include <cstddef>
#include <cstdint>

// What sets one intro apart from the other: its picture, how long the
// picture is held, and the music steps (absent in picintro).
struct IntroSettings {
  const uint8_t* picture = nullptr;  // IntroPicture: a whole PCX file
  uint16_t picture_size = 0;
  uint16_t hold_time = 0;           // HoldTime, in milliseconds
  void (*start_music)() = nullptr;  // step 6
  void (*stop_music)() = nullptr;   // step 16
};

// The fade speed of both fades: the pause after each fade step.
constexpr uint16_t kIntroFadeDelay = 30;

// Writes the adapter verdict: "VGA detected" on a colour VGA, two blunt
// lines on anything else.
void ReportVgaCheck();

// Runs the sequence from the first ClearScreen to EndProgram(0).
[[noreturn]] void RunIntro(const IntroSettings& intro);
