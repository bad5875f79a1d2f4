// The machine's life: boot, the display it runs on, and the end of the
// program.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "pc.h"
#include "testing.h"

namespace pc {

Machine* machine = nullptr;

namespace {

Machine the_machine;

// The display a test hands in for its next boot (RunTestProgramOn).
std::unique_ptr<Display> test_display;

// What Ctrl-Break did before the program ran: DOS notes the break for its
// own next console call, which no longer comes once the program has ended.
void DosBreakHandler() {}

// The console's own Ctrl-Break handler: the break acts at the next output
// or key read (ConsoleBreakCheck).
void ConsoleBreakHandler() { machine->break_pending = true; }

std::unique_ptr<Display> OpenDisplay(const std::string& wanted) {
  std::string error;
  if (wanted == "headless") return CreateHeadlessDisplay();
  if (wanted == "window" || wanted == "terminal") {
    // The window's message says all (no desktop, or SDL's reason); the
    // terminal's says what is wrong with the terminal.
    auto display = wanted == "window" ? CreateWindowDisplay(error) : CreateTerminalDisplay(error);
    if (!display) {
      if (wanted == "terminal") error = "cannot open the terminal display: " + error;
      std::fprintf(stderr, "%s: %s\n", machine->program_name.c_str(), error.c_str());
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
  if (!m.options.snapshot.empty()) WriteSnapshot(m.options.snapshot);
  if (!m.options.dump.empty()) WriteDump(m.options.dump, code);
  if (m.display) m.display->shutdown();
  if (m.standard_output_used > 0) {
    std::fwrite(m.standard_output, 1, m.standard_output_used, stdout);
    std::fflush(stdout);
  }
  if (!m.exit_message.empty()) std::fprintf(stderr, "%s: %s\n", m.program_name.c_str(), m.exit_message.c_str());
  throw ProgramExit{code};
}

void Boot(Options&& run_options, const char* name, bool for_test) {
  the_machine.~Machine();
  new (&the_machine) Machine();
  machine = &the_machine;
  Machine& m = the_machine;
  // Moved, not copied: a long key script is held once.
  m.options = std::move(run_options);
  const Options& options = m.options;
  m.program_name = name;
  m.end_reserve.reset(new (std::nothrow) char[kEndReserveBytes]);
  if (!m.end_reserve) {
    std::fprintf(stderr, "%s: not enough memory to start\n", name);
    throw ProgramExit{2};
  }
  std::memset(m.bios_data, 0, sizeof m.bios_data);
  std::memset(m.vectors, 0, sizeof m.vectors);
  m.vectors[kCtrlBreakInterrupt] = DosBreakHandler;
  if (for_test) {
    m.display = test_display ? std::move(test_display) : CreateHeadlessDisplay();
  } else {
    m.display = OpenDisplay(options.display);
  }
  m.real_time = m.display->real_time();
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
  IgnoreWriteSignals();
  try {
    Boot(std::move(options), name, false);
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
    Boot(std::move(options), "test", true);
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

void HostCloseRequested() { machine->close_requested = true; }

const std::string& ProgramName() { return machine->program_name; }
const std::string& AudioOutputPath() { return machine->options.audio_out; }
bool HostRunScripted() {
  const Options& o = machine->options;
  return o.scripted || o.stop_at_ms >= 0;
}

