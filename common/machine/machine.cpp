// The machine's life: boot with the devices the runtime or a test hands
// in, and the end of the program.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "pc.h"

namespace pc {

Machine* machine = nullptr;

namespace {

// The machine of the current run, built afresh for each.
std::unique_ptr<Machine> current_machine;

// What Ctrl-Break did before the program ran: DOS notes the break for its
// own next console call, which no longer comes once the program has ended.
void DosBreakHandler() {}

// The end the host asked for (0: none), and the display its request wakes,
// set while the run has one to wake.  The request is taken from any
// thread, so the display is reached under the lock.
std::atomic<int> end_request{0};
std::mutex wake_lock;
Display* display_to_wake = nullptr;

void SetDisplayToWake(Display* display) {
  std::lock_guard<std::mutex> lock(wake_lock);
  display_to_wake = display;
  if (display && end_request.load() != 0) display->wake();
}

// The console's own Ctrl-Break handler: the break acts at the next output
// or key read (ConsoleBreakCheck).
void ConsoleBreakHandler() { machine->break_pending = true; }

// The screen DOS leaves behind: the prompt with the command that started
// the program, the cursor on the line below.
void ShowDosPrompt(const char* name) {
  std::string line = std::string("C:\\ZOVAR>") + name;
  for (size_t i = 0; i < line.size() && i < kTextColumns; ++i) {
    char c = line[i];
    *TextCell(static_cast<int>(i), 0) = static_cast<uint8_t>(c);
  }
  machine->cursor_column = 0;
  machine->cursor_row = 1;
}

}  // namespace

int EndRequested() { return end_request.load(std::memory_order_relaxed); }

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
  m.end_reserve.reset();
  for (auto it = m.at_end.rbegin(); it != m.at_end.rend(); ++it) (*it)();
  m.at_end.clear();
  std::memcpy(m.vectors, m.saved_vectors, sizeof m.vectors);
  if (m.recorder) {
    // A retrace at this very moment shows what the program left.
    const int64_t end = Now();
    RecordRetraces(end + 1);
    m.recorder->close(end, CurrentVideo());
  }
  if (m.write_outputs) m.write_outputs(code);
  if (m.display) m.display->shutdown();
  SetDisplayToWake(nullptr);
  CloseSound();
  if (m.standard_output_used > 0) {
    std::fwrite(m.standard_output, 1, m.standard_output_used, stdout);
    std::fflush(stdout);
  }
  if (!m.exit_message.empty())
    std::fprintf(stderr, "%s: %s\n", m.program_name.c_str(), m.exit_message.c_str());
  throw ProgramExit{code};
}

void Boot(HostRun& run) {
  current_machine.reset();
  current_machine = std::make_unique<Machine>();
  machine = current_machine.get();
  quiet_key_polls = 0;
  Machine& m = *machine;
  // Moved, not copied: a long key script is held once.
  m.options = std::move(run.settings);
  const Options& options = m.options;
  m.program_name = std::move(run.program_name);
  const char* name = m.program_name.c_str();
  m.end_reserve.reset(new (std::nothrow) char[kEndReserveBytes]);
  if (!m.end_reserve) {
    std::fprintf(stderr, "%s: not enough memory to start\n", name);
    throw ProgramExit{2};
  }
  m.write_outputs = std::move(run.write_outputs);
  m.display_combination_code = run.display_combination_code;
  m.scrollback.limit = static_cast<size_t>(std::max<int64_t>(options.scrollback_rows, 0));
  std::memset(m.bios_data, 0, sizeof m.bios_data);
  std::memset(m.vectors, 0, sizeof m.vectors);
  m.vectors[kCtrlBreakInterrupt] = DosBreakHandler;
  if (run.open_devices) {
    HostDevices devices = run.open_devices();
    m.display = std::move(devices.display);
    m.audio = std::move(devices.audio);
    m.recorder = std::move(devices.recorder);
    m.sound_sinks = std::move(devices.sound_sinks);
  }
  if (m.recorder) m.sound.sinks.push_back(m.recorder.get());
  for (const auto& sink : m.sound_sinks) m.sound.sinks.push_back(sink.get());
  m.real_time = m.display && m.display->real_time();
  SetDisplayToWake(m.display.get());
  StartClock();

  // The BIOS equipment word: initial video mode 80x25 colour, or 80x25
  // monochrome where a monochrome display hangs on an adapter that has the
  // monochrome text mode (the MCGA has none and starts in colour text).
  const bool mono = options.adapter == AdapterSetting::kMda || options.adapter == AdapterSetting::kEgaMono ||
                    options.adapter == AdapterSetting::kVgaMono;
  m.bios_data[kBiosEquipmentWord] = mono ? 0x30 : 0x20;
  ResetVideoMode(3);
  ShowDosPrompt(name);

  // The console starts: its attribute is the one under the cursor, and it
  // takes the Ctrl-Break vector over.
  m.startup_attribute = *(TextCell(m.cursor_column, m.cursor_row) + 1) & 0x7F;
  m.attribute = m.startup_attribute;
  std::memcpy(m.saved_vectors, m.vectors, sizeof m.vectors);
  m.vectors[kCtrlBreakInterrupt] = ConsoleBreakHandler;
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

int RunOnMachine(HostRun run, const std::function<void()>& body) {
  try {
    Boot(run);
    RunBody(body);
    Finish(0);
  } catch (const ProgramExit& exit) {
    SetDisplayToWake(nullptr);
    // A request that came while the run was ending still decides how the
    // process ends; it is spent with the run.
    const int requested = end_request.exchange(0);
    return requested != 0 ? requested : exit.code;
  }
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

void HostCloseRequested() { machine->close_requested = true; }

void HostRequestEnd(int code) {
  int none = 0;
  end_request.compare_exchange_strong(none, code);
  std::lock_guard<std::mutex> lock(wake_lock);
  if (display_to_wake) display_to_wake->wake();
}

bool HostEndRequested() { return end_request.load() != 0; }

const std::string& ProgramName() { return machine->program_name; }
bool HostRunScripted() { return machine->options.run_scripted(); }

std::string PathFromDirectory(std::string_view directory, std::string_view path) {
  if (path.empty() || path.front() == '/' || directory.empty()) return std::string(path);
  std::string full(directory);
  if (full.back() != '/') full.push_back('/');
  full.append(path);
  return full;
}

size_t ScriptKeysLeft() {
  const Machine& m = *machine;
  size_t left = 0;
  for (size_t k = m.next_key; k < m.options.keys.size(); ++k) left += m.options.keys[k].presses ? 1 : 0;
  return left;
}
