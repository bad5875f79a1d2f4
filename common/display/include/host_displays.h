// The host devices and outputs the runtime chooses from: the displays, the
// audio device, and what a run leaves behind for scripts and tests.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "display_settings.h"
#include "host.h"

// The displays.  Each returns nullptr with `error` set when it cannot open.
// The window's screenshots go to `start_directory` when it takes files.
std::unique_ptr<Display> CreateWindowDisplay(ScaleMode scale, const std::string& start_directory,
                                             std::string& error);
std::unique_ptr<Display> CreateTerminalDisplay(TerminalColours colours, std::string& error);
// Shows nothing; the run's clock is emulated.
std::unique_ptr<Display> CreateHeadlessDisplay();
// True when a graphical desktop that someone can see can be reached (a
// window opened there shows).  SDL's offscreen and dummy drivers are no
// desktop unless SDL_VIDEODRIVER asks for them.
bool GraphicalDisplayAvailable();

// The host's default audio output, for the runs on a real-time display.
// What the sound libraries write to standard error is kept back; when no
// output can be opened, one line says so after the run, or with `verbose`
// all that the libraries said.
std::unique_ptr<AudioDevice> CreateAudioDevice(bool verbose);

// --snapshot: a picture of the screen as a PNG file.
void WriteSnapshot(const std::string& path);
// --tall-snapshot: the rows the scrollback kept and the screen as one tall
// PNG file (in mode 13h, where nothing is kept, the --snapshot picture);
// with `trim` (--tall-snapshot-trim) without the blank rows below the last
// row that shows anything.
void WriteTallSnapshot(const std::string& path, bool trim);
// --dump: the machine's state as JSON, with the run's exit status.
void WriteDump(const std::string& path, int code);
// --audio-out: the sound sink that writes the music that played to a WAV
// file each time it stops (the last music of the run, up to its stop or
// the run's end, is the file's).
std::unique_ptr<SoundSink> CreateWavOutput(const std::string& path);
// What a run leaves behind as it ends: the snapshot (ordinary and tall)
// and the dump its options ask for.
std::function<void(int code)> RunOutputs(const OutputSettings& outputs);
