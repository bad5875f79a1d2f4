// The machine's life: boot, the run's clock, host events, and the end of
// the program.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

#include "pc.h"
#include "testing.h"

namespace pc {

Machine* machine = nullptr;

namespace {

Machine the_machine;

bool close_requested = false;

// The display a test hands in for its next boot (RunTestProgramOn).
std::unique_ptr<Display> test_display;

int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// What Ctrl-Break did before the program ran: DOS notes the break for its
// own next console call, which no longer comes once the program has ended.
void DosBreakHandler() {}

// The console's own Ctrl-Break handler: the break acts at the next output
// or key read (ConsoleBreakCheck).
void ConsoleBreakHandler() { machine->break_pending = true; }

void DeliverTimedKeys(int64_t now) {
  Machine& m = *machine;
  while (m.next_key < m.options.keys.size()) {
    const ScriptKey& key = m.options.keys[m.next_key];
    if (key.delay_ms < 0) return;
    const int64_t due = m.last_press_ns + key.delay_ms * 1000000;
    if (now < due || (key.presses && static_cast<int>(m.key_buffer.size()) >= kKeyBufferSize)) return;
    // A key that had to wait for room in the buffer is pressed now, and
    // the next wait counts from now.
    ++m.next_key;
    m.last_press_ns = now;
    if (!key.presses) continue;
    if (key.ctrl_break) {
      HostPressCtrlBreak();
    } else {
      PushKey(key.ascii, key.scan);
    }
  }
}

std::unique_ptr<Display> OpenDisplay(const std::string& wanted) {
  std::string error;
  if (wanted == "headless") return CreateHeadlessDisplay();
  if (wanted == "window" || wanted == "terminal") {
    auto display = wanted == "window" ? CreateWindowDisplay(error) : CreateTerminalDisplay(error);
    if (!display) {
      std::fprintf(stderr, "%s: cannot open the %s display: %s\n", machine->program_name.c_str(),
                   wanted.c_str(), error.c_str());
      std::exit(2);
    }
    return display;
  }
  if (GraphicalDisplayAvailable()) {
    if (auto display = CreateWindowDisplay(error)) return display;
  }
  if (isatty(0) && isatty(1)) {
    if (auto display = CreateTerminalDisplay(error)) return display;
  }
  return CreateHeadlessDisplay();
}

// Hands the recorder the retraces that fell due before `now`, all of them
// showing the picture the machine holds now: nothing ran between them.  The
// real clock records what a real-time display shows, the latest retrace
// only.  A silent music player first mixes up to the moment, so that the
// recording's sound keeps pace with its pictures.
void RecordRetraces(int64_t now) {
  Machine& m = *machine;
  if (!m.recorder || now <= m.next_record_ns) return;
  if (m.silent_mixer) m.silent_mixer(now);
  const VideoState video = CurrentVideo();
  const int64_t last = (now - 1) / kFrameNs * kFrameNs;
  for (int64_t t = m.real_time ? last : m.next_record_ns; t <= last; t += kFrameNs) m.recorder->retrace(t, video);
  m.next_record_ns = last + kFrameNs;
}

// The screen DOS leaves behind: the prompt with the command that started
// the program, the cursor on the line below.
void ShowDosPrompt(const char* name) {
  std::string line = std::string("C:\\ZOVAR>") + name;
  for (size_t i = 0; i < line.size() && i < 80; ++i) {
    char c = line[i];
    *TextCell(static_cast<int>(i), 0) = static_cast<uint8_t>(c);
  }
  machine->cursor_column = 0;
  machine->cursor_row = 1;
}

}  // namespace

int64_t Now() {
  Machine& m = *machine;
  if (m.real_time) m.clock_ns = MonotonicNs() - m.start_real_ns;
  return m.clock_ns;
}

void Tick() {
  Machine& m = *machine;
  const int64_t now = Now();
  m.last_tick_ns = now;
  RecordRetraces(now);
  DeliverTimedKeys(now);
  if (m.options.stop_at_ms >= 0 && now >= m.options.stop_at_ms * 1000000) Finish(124);
  if (!m.real_time && m.next_key >= m.options.keys.size() &&
      now >= m.last_press_ns + m.options.idle_limit_ms * 1000000) {
    Finish(124);
  }
  // Real-time displays show a frame at each retrace of the emulated VGA
  // that has passed since the last one shown: a program that waits for
  // every retrace gets every one of its frames shown, whatever the jitter
  // of the host's timers.
  if (m.real_time && now >= m.next_present_ns) {
    m.next_present_ns = (now / kFrameNs + 1) * kFrameNs;
    m.display->poll();
    if (close_requested) Finish(255);
    m.display->present();
  }
}

void AdvanceTo(int64_t target) {
  Machine& m = *machine;
  if (!m.real_time) {
    // The emulated clock jumps, but not past a moment at which something
    // must happen: a timed key, --stop-at or the idle stop.
    while (m.clock_ns < target) {
      int64_t step = target;
      if (m.next_key < m.options.keys.size() && m.options.keys[m.next_key].delay_ms >= 0) {
        const int64_t due = m.last_press_ns + m.options.keys[m.next_key].delay_ms * 1000000;
        if (due > m.clock_ns && due < step) step = due;
      }
      if (m.options.stop_at_ms >= 0 && m.options.stop_at_ms * 1000000 < step) {
        step = std::max(m.clock_ns, m.options.stop_at_ms * 1000000);
      }
      if (m.next_key >= m.options.keys.size()) {
        const int64_t idle = m.last_press_ns + m.options.idle_limit_ms * 1000000;
        if (idle < step) step = std::max(m.clock_ns, idle);
      }
      m.clock_ns = step;
      Tick();
    }
    return;
  }
  for (;;) {
    Tick();
    const int64_t now = Now();
    if (now >= target) return;
    int64_t wake = std::min(target, m.next_present_ns);
    const int64_t ms = (wake - now) / 1000000;
    if (ms >= 1) {
      m.display->wait(static_cast<int>(ms));
    } else {
      timespec ts{0, static_cast<long>(std::max<int64_t>(wake - now, 0))};
      nanosleep(&ts, nullptr);
    }
  }
}

void WaitForKey() {
  Machine& m = *machine;
  for (;;) {
    Tick();
    OfferScriptKey();
    if (!m.key_buffer.empty()) return;
    if (!m.real_time) {
      // Nothing will happen until the next timed key, --stop-at or the idle
      // stop: jump the clock straight there.
      int64_t next = INT64_MAX;
      if (m.next_key < m.options.keys.size()) {
        next = m.last_press_ns + m.options.keys[m.next_key].delay_ms * 1000000;
      } else {
        next = m.last_press_ns + m.options.idle_limit_ms * 1000000;
      }
      if (m.options.stop_at_ms >= 0) next = std::min(next, m.options.stop_at_ms * 1000000);
      m.clock_ns = std::max(m.clock_ns, next);
      continue;
    }
    m.display->present();
    // Whole milliseconds up to a moment, rounded up: a wait never ends
    // short of the moment, so the loop does not spin through its last
    // fraction of a millisecond.
    const auto ms_until = [](int64_t moment, int64_t most) {
      return std::clamp<int64_t>((moment - Now() + 999999) / 1000000, 0, most);
    };
    int64_t wait_ms = 250;
    if (m.next_key < m.options.keys.size()) {
      wait_ms = ms_until(m.last_press_ns + m.options.keys[m.next_key].delay_ms * 1000000, wait_ms);
    }
    if (m.options.stop_at_ms >= 0) wait_ms = ms_until(m.options.stop_at_ms * 1000000, wait_ms);
    m.display->wait(static_cast<int>(wait_ms));
    if (close_requested) Finish(255);
  }
}

void OfferScriptKey() {
  Machine& m = *machine;
  if (!m.key_buffer.empty() || m.next_key >= m.options.keys.size()) return;
  const ScriptKey& key = m.options.keys[m.next_key];
  if (key.delay_ms >= 0) return;
  ++m.next_key;
  m.last_press_ns = Now();
  if (key.ctrl_break) {
    HostPressCtrlBreak();
  } else {
    PushKey(key.ascii, key.scan);
  }
}

void PushKey(uint8_t ascii, uint8_t scan) {
  Machine& m = *machine;
  if (static_cast<int>(m.key_buffer.size()) >= kKeyBufferSize) {
    return;  // the BIOS buffer is full: the PC beeps and drops the key
  }
  m.key_buffer.push_back(static_cast<uint16_t>(scan << 8 | ascii));
}

void ConsoleBreakCheck() {
  Machine& m = *machine;
  if (!m.break_pending || m.ending) return;
  m.break_pending = false;
  m.key_buffer.clear();
  m.has_extended_pending = false;
  PutString("^C\r\n");
  Finish(255);
}

void Finish(int code) {
  Machine& m = *machine;
  if (m.ending) throw ProgramExit{code};
  m.ending = true;
  for (auto it = m.at_end.rbegin(); it != m.at_end.rend(); ++it) (*it)();
  m.at_end.clear();
  std::memcpy(m.vectors, m.saved_vectors, sizeof m.vectors);
  if (m.recorder) {
    // A retrace at this very moment shows what the program left.
    const int64_t end = Now();
    RecordRetraces(end + 1);
    m.recorder->close(end);
    m.recorder.reset();
  }
  if (!m.options.snapshot.empty()) WriteSnapshot(m.options.snapshot);
  if (!m.options.dump.empty()) WriteDump(m.options.dump, code);
  if (m.display) m.display->shutdown();
  if (!m.exit_message.empty()) std::fprintf(stderr, "%s: %s\n", m.program_name.c_str(), m.exit_message.c_str());
  throw ProgramExit{code};
}

void Boot(const Options& options, const char* name, bool for_test) {
  the_machine.~Machine();
  new (&the_machine) Machine();
  machine = &the_machine;
  close_requested = false;
  Machine& m = the_machine;
  m.options = options;
  m.program_name = name;
  std::memset(m.bios_data, 0, sizeof m.bios_data);
  std::memset(m.vectors, 0, sizeof m.vectors);
  m.vectors[0x1B] = DosBreakHandler;
  // The recording's file is made before anything shows, so that a file that
  // cannot be made stops the run before it starts.
  if (!options.record.path.empty()) {
    std::string error;
    m.recorder = CreateRecorder(options.record, m.program_name, error);
    if (!m.recorder) {
      std::fprintf(stderr, "%s: cannot record to %s: %s\n", name, options.record.path.c_str(), error.c_str());
      std::exit(2);
    }
  }
  if (for_test) {
    m.display = test_display ? std::move(test_display) : CreateHeadlessDisplay();
  } else {
    m.display = OpenDisplay(options.display);
  }
  m.real_time = m.display->real_time();
  m.start_real_ns = MonotonicNs();

  // The BIOS equipment word: initial video mode 80x25 colour, or 80x25
  // monochrome where a monochrome display hangs on an adapter that has the
  // monochrome text mode (the MCGA has none and starts in colour text).
  const bool mono = options.adapter == AdapterSetting::kMda || options.adapter == AdapterSetting::kEgaMono ||
                    options.adapter == AdapterSetting::kVgaMono;
  m.bios_data[0x10] = mono ? 0x30 : 0x20;
  ResetVideoMode(3);
  ShowDosPrompt(name);

  // The console starts: its attribute is the one under the cursor, and it
  // takes the Ctrl-Break vector over.
  m.startup_attribute = *(TextCell(m.cursor_column, m.cursor_row) + 1) & 0x7F;
  m.attribute = m.startup_attribute;
  std::memcpy(m.saved_vectors, m.vectors, sizeof m.vectors);
  m.vectors[0x1B] = ConsoleBreakHandler;
  if (m.real_time) m.display->present();
}

}  // namespace pc

using namespace pc;

namespace {

// Runs a program's body.  Memory running out inside it ends the program as
// the run-time error stop for a heap overflow (203) does, so the host is put
// back and --dump and --snapshot are written as at any other end.
void RunBody(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    RuntimeError(203);
  }
}

}  // namespace

int RunProgram(int argc, char** argv, const char* name, ProgramBody body) {
  Options options;
  std::vector<std::string> args;
  std::string error;
  if (!ParseOptions(argc, argv, options, args, error)) {
    if (error.empty()) return 0;  // --help
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 2;
  }
  try {
    Boot(options, name, false);
    RunBody([&] { body(args); });
    Finish(0);
  } catch (const ProgramExit& exit) {
    std::fflush(stdout);
    return exit.code;
  }
}

int RunTestProgram(const std::vector<std::string>& host_options, const std::function<void()>& body) {
  std::vector<std::string> words = {"test"};
  words.insert(words.end(), host_options.begin(), host_options.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  Options options;
  std::vector<std::string> args;
  std::string error;
  if (!ParseOptions(static_cast<int>(argv.size()), argv.data(), options, args, error)) {
    std::fprintf(stderr, "test machine: %s\n", error.c_str());
    return 2;
  }
  try {
    Boot(options, "test", true);
    RunBody(body);
    Finish(0);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
}

int RunTestProgramOn(std::unique_ptr<Display> display, const std::vector<std::string>& host_options,
                     const std::function<void()>& body) {
  test_display = std::move(display);
  const int code = RunTestProgram(host_options, body);
  test_display.reset();
  return code;
}

void EndProgram(int code) { Finish(code); }

void RuntimeError(int code) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at 0000:0000.", code);
  PutString(text);
  PutString("\r\n");
  machine->break_pending = false;
  // The message also reaches the host's error output once the display has
  // closed, where it stays readable.
  machine->exit_message = text;
  Finish(code);
}

void IoCheck(int code) {
  if (code != 0) RuntimeError(code);
}

void AtProgramEnd(void (*procedure)()) { machine->at_end.push_back(procedure); }

void Pause(unsigned milliseconds) {
  Tick();
  AdvanceTo(Now() + static_cast<int64_t>(milliseconds) * 1000000);
}

uint64_t ClockMilliseconds() { return static_cast<uint64_t>(Now() / 1000000); }

InterruptHandler GetInterruptVector(uint8_t number) { return machine->vectors[number]; }
void SetInterruptVector(uint8_t number, InterruptHandler handler) { machine->vectors[number] = handler; }

uint8_t* BiosDataArea() { return machine->bios_data; }

void HostPressKey(uint8_t ascii, uint8_t scan) { PushKey(ascii, scan); }

bool HostKeyboardHasRoom() { return static_cast<int>(machine->key_buffer.size()) < kKeyBufferSize; }

void HostPressCtrlBreak() {
  // The BIOS empties the keyboard buffer, sets the break bit, stores a key
  // of code 0 and scan code 0, then raises interrupt 1Bh.
  Machine& m = *machine;
  m.key_buffer.clear();
  m.bios_data[0x71] |= 0x80;
  PushKey(0, 0);
  if (m.vectors[0x1B]) m.vectors[0x1B]();
}

void HostCloseRequested() { close_requested = true; }

const std::string& ProgramName() { return machine->program_name; }
const std::string& AudioOutputPath() { return machine->options.audio_out; }
bool HostRunScripted() {
  const Options& o = machine->options;
  return o.scripted || o.stop_at_ms >= 0;
}
bool RealTimeClock() { return machine->real_time; }

void HostAudioProduced(const int16_t* samples, size_t count, int rate, int64_t first_ns) {
  if (machine && machine->recorder) machine->recorder->audio(samples, count, rate, first_ns);
}

void HostSetSilentMixer(void (*mix_until)(int64_t ns)) {
  if (machine) machine->silent_mixer = mix_until;
}

bool HostKeepsSound() { return machine && machine->recorder; }
