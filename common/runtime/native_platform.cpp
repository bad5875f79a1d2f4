// The native programs' platform: the display the host options choose, with
// the audio device of a real-time display, the recording through the
// recorder's module, the outputs a run leaves behind (the WAV file among
// the run's sound sinks), and the signals that end a run as an ordinary
// end.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host_displays.h"
#include "host_options.h"
#include "recorder_module.h"
#include "runtime_platform.h"

namespace {

// What the host options ask of the display and the audio device.
struct DeviceChoice {
  std::string display;  // --display: "", "window", "terminal", "headless"
  ScaleMode scale;
  std::string start_directory;  // where the window's screenshots go first
  TerminalColours colours;
  bool verbose;
};

// The display --display asks for; without it a window on a desktop, else
// the terminal the program runs in, else none.
std::unique_ptr<Display> OpenDisplay(const DeviceChoice& choice, const std::string& name) {
  const std::string& wanted = choice.display;
  std::string error;
  if (wanted == "headless") return CreateHeadlessDisplay();
  if (wanted == "window" || wanted == "terminal") {
    // The window's message says all (no desktop, or SDL's reason); the
    // terminal's says what is wrong with the terminal.
    auto display = wanted == "window" ? CreateWindowDisplay(choice.scale, choice.start_directory, error)
                                      : CreateTerminalDisplay(choice.colours, error);
    if (!display) {
      if (wanted == "terminal") error = "cannot open the terminal display: " + error;
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
      std::exit(2);
    }
    return display;
  }
  if (GraphicalDisplayAvailable()) {
    if (auto display = CreateWindowDisplay(choice.scale, choice.start_directory, error)) return display;
  }
  if (isatty(0) && isatty(1)) {
    if (auto display = CreateTerminalDisplay(choice.colours, error)) return display;
  }
  return CreateHeadlessDisplay();
}

// A write the host refuses ends as a failed write, never as a signal that
// kills the program: past the file-size limit (SIGXFSZ) it is the short
// write of a full disk, run-time error 101; into a pipe that nobody reads
// (SIGPIPE: a sound library's complaint on a closed standard error) it is
// a message lost.
void IgnoreWriteSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
  sigaction(SIGPIPE, &ignore, nullptr);
}

// The signals that end a run as an ordinary end (a terminal that closes,
// Ctrl-C where the program was started, kill): the run stops where the
// machine next looks at its clock, and goes the way of every end, so that
// the recording is finished and --snapshot, --tall-snapshot and --dump are
// written; the process then ends with 128 plus the signal's number, as a
// shell reports a signal.
//
// They are blocked in every thread (the threads the sound and the encoders
// start later inherit that) and taken by one thread of their own, which is
// free to wake the display.  A second one while the run finishes ends the
// process at once: it is raised again in that thread with its handler (the
// terminal session's puts the terminal back) or its default action.  A
// signal the process was started with ignored (nohup) stays ignored.
void CatchEndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : {SIGHUP, SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&set, number);
  }
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  std::thread([set] {
    int number = 0;
    if (sigwait(&set, &number) != 0) return;
    HostRequestEnd(128 + number);
    if (sigwait(&set, &number) != 0) return;
    sigset_t again;
    sigemptyset(&again);
    sigaddset(&again, number);
    pthread_sigmask(SIG_UNBLOCK, &again, nullptr);
    raise(number);
    _exit(128 + number);
  }).detach();
}

// The recording's tags that ombrisk's render hands its runs, one
// "key=value" a line in ZOVAR_RECORD_METADATA.
std::vector<std::pair<std::string, std::string>> RecordMetadata() {
  std::vector<std::pair<std::string, std::string>> tags;
  const char* text = std::getenv("ZOVAR_RECORD_METADATA");
  if (!text) return tags;
  const std::string_view all = text;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos && eq > 0) tags.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    start = end + 1;
  }
  return tags;
}

// A run that records loads the recorder before anything runs; the
// recording's file is made before anything shows, so that a file that
// cannot be made stops the run before it starts.
std::function<HostDevices()> PrepareDevices(const HostOptions& options, const char* name, int music_rate,
                                            std::string& error) {
  RecordSettings record = options.record;
  record.sound_rate = music_rate;
  record.metadata = RecordMetadata();
  const RecorderModule* recorder = nullptr;
  if (!record.path.empty()) {
    recorder = LoadRecorderModule(error);
    if (!recorder) return nullptr;
    if (!recorder->format_known(record.path.c_str())) {
      error = "bad host option --record=" + QuoteForMessage(record.path) + ": the file name ends in " +
              recorder->formats();
      return nullptr;
    }
  }
  IgnoreWriteSignals();
  // The devices keep only what they need of the options.
  DeviceChoice choice{options.display, options.scale, options.start_directory, options.colours,
                      options.verbose};
  return [choice = std::move(choice), name, record = std::move(record), recorder,
          audio_out = options.outputs.audio_out] {
    HostDevices devices;
    if (!audio_out.empty()) devices.sound_sinks.push_back(CreateWavOutput(audio_out));
    if (recorder) {
      std::string error;
      devices.recorder.reset(recorder->create(&record, name, &error));
      if (!devices.recorder) {
        std::fprintf(stderr, "%s: cannot record to %s: %s\n", name, QuoteForMessage(record.path).c_str(),
                     error.c_str());
        std::exit(2);
      }
    }
    devices.display = OpenDisplay(choice, name);
    // The headless display keeps to the emulated clock and has no sound.
    if (devices.display->real_time()) devices.audio = CreateAudioDevice(choice.verbose);
    return devices;
  };
}

}  // namespace

const RuntimePlatform& ThisPlatform() {
  // Before any other thread starts: they all leave the ending signals to one.
  static const RuntimePlatform kPlatform{ZOVAR_VERSION, CatchEndingSignals, PrepareDevices, RunOutputs};
  return kPlatform;
}
