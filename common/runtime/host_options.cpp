// The host options, read before the program sees its command line.
#include "host_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The host options' part of --help, made from the table of host options
// (host_options.toml) when the package is built: kHostOptionsHelp.
#include "host_options_help.inc"

// The host keys' part of --help, after the options.
const char kHostKeysHelp[] =
    "\n"
    "Host keys (never seen by the program):\n"
    "  Alt+Enter              window: full screen and back\n"
    "  Ctrl+F5                window: a screenshot of the picture at the size shown,\n"
    "                         PROGRAM-NNN.png in the start directory, or where that\n"
    "                         takes no files in the pictures folder (xdg-user-dir)\n"
    "  Ctrl+Pause             window: Ctrl-Break\n"
    "  wheel, Shift+PgUp/PgDn window, terminal: scroll back through the kept rows; any\n"
    "                         other key returns to the live screen and goes to the\n"
    "                         program (with no rows kept, Shift+PgUp/PgDn reach the\n"
    "                         program as PgUp/PgDn, and so does Shift+PgDn on the\n"
    "                         live screen; Shift+PgUp with rows kept never does);\n"
    "                         of the terminals, tmux passes Shift+PgUp/PgDn, xterm\n"
    "                         and the Linux console keep them; the wheel works in\n"
    "                         any terminal that reports the mouse\n"
    "  Ctrl-\\                 terminal: Ctrl-Break (Ctrl-C is the ordinary key 3)\n";

// A number of decimal digits (milliseconds, rows).
bool ParseMs(const std::string& text, int64_t& value) {
  // Twelve digits stay far below the limit of 64 bits, so strtoll cannot overflow. Signs, spaces
  // and empty text are refused, so a parsed value is never negative, and `value` is left alone on
  // failure.
  if (text.empty() || text.size() > 12) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

// Only these exact lower-case words are taken; any other leaves `scale` as it was.
bool ParseScale(const std::string& text, ScaleMode& scale) {
  if (text == "fit") {
    scale = ScaleMode::kFit;
  } else if (text == "integer") {
    scale = ScaleMode::kInteger;
  } else if (text == "stretch") {
    scale = ScaleMode::kStretch;
  } else {
    return false;
  }
  return true;
}

// As with the scale, `colours` changes only when the word is known.
bool ParseColours(const std::string& text, TerminalColours& colours) {
  if (text == "24bit") {
    colours = TerminalColours::kDirect;
  } else if (text == "256") {
    colours = TerminalColours::k256;
  } else if (text == "16") {
    colours = TerminalColours::k16;
  } else {
    return false;
  }
  return true;
}

// True when a file name ends in ".png", in any case.
bool NamesPng(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  // Folds ASCII letters by hand, so "A.PNG" passes whatever the locale.
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".png";
}

// True when a name reads as a URL (a scheme and a colon before any slash:
// "http://...", "pipe:1"), which FFmpeg would open as such.
bool ReadsAsUrl(const std::string& name) {
  const size_t colon = name.find(':');
  // A slash before the colon makes it a path, so "./a:b" is a file. With no slash at all, find
  // gives npos, which is greater than any colon's place, and the name goes on to the scheme test.
  if (colon == std::string::npos || colon == 0 || name.find('/') < colon) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // A scheme starts with a letter and goes on with letters, digits, plus, minus or dot. "take
    // 2:1.mkv" has a space before its colon and so stays a file name.
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  return true;
}

// A frame size "WxH": even numbers (the video codecs halve the colour
// planes) from 320x200 up to 3840x2160.
bool ParseFrameSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  int64_t w = 0, h = 0;
  // The split is at the first x, so "640x480x2" fails because "480x2" is not all digits.
  if (x == std::string::npos || !ParseMs(text.substr(0, x), w) || !ParseMs(text.substr(x + 1), h))
    return false;
  // Checked while still 64 bits wide, so the casts below cannot cut a huge number down to one that
  // looks valid. "641x480" is refused for its odd width. The caller's size changes only after both
  // numbers pass.
  if (w < 320 || h < 200 || w > 3840 || h > 2160 || w % 2 != 0 || h % 2 != 0) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Looks the name up by exact match; `adapter` keeps its value when no row fits.
bool ParseAdapter(const std::string& text, AdapterSetting& adapter) {
  static const struct {
    const char* name;
    AdapterSetting value;
  } kKinds[] = {{"vga-color", AdapterSetting::kVgaColor},
                {"vga-mono", AdapterSetting::kVgaMono},
                {"ega-color", AdapterSetting::kEgaColor},
                {"ega-mono", AdapterSetting::kEgaMono},
                {"mcga-color", AdapterSetting::kMcgaColor},
                {"mcga-mono", AdapterSetting::kMcgaMono},
                {"cga", AdapterSetting::kCga},
                {"mda", AdapterSetting::kMda},
                {"none", AdapterSetting::kNone}};
  for (const auto& k : kKinds) {
    if (text == k.name) {
      adapter = k.value;
      return true;
    }
  }
  return false;
}

// Gives "" when the directory cannot be told, for instance because it was removed.
std::string CurrentDirectory() {
  std::vector<char> buffer(256);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return buffer.data();
    // Only ERANGE means that the buffer was too small. It doubles from 256 bytes, and the last
    // attempt is made with 2 MiB.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "";
    buffer.resize(buffer.size() * 2);
  }
}

// A key script is typed by hand or made by a script; a megabyte of it is
// more keys than any run needs.
constexpr size_t kMostKeyScriptBytes = 1 << 20;

// Reads a key script file into `text`; on failure returns false with the
// reason in `error`.  Only a regular file or a pipe holds a script: a
// device such as /dev/zero would never end, and a folder holds no text.
bool ReadKeyScriptFile(const std::string& path, std::string& text, std::string& error) {
  struct stat st;
  // Looked at before it is opened, because opening a device can itself have effects.
  if (stat(path.c_str(), &st) != 0) {
    error = std::string("cannot read the file: ") + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    error = "a key script is a regular file or a pipe";
    return false;
  }
  // Refuses a long file without reading it. A pipe has no size to ask for, and a file may still
  // grow, so the count of bytes read is checked again at the end.
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMostKeyScriptBytes) {
    error = "a key script is at most 1 MiB";
    return false;
  }
  // For a named pipe this waits until something opens it for writing.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot read the file: ") + std::strerror(errno);
    return false;
  }
  // The name may have been replaced between the look and the opening.
  if (fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))) {
    close(fd);
    error = "a key script is a regular file or a pipe";
    return false;
  }
  // Read in place into one buffer, one byte past the limit so that a
  // longer pipe shows.
  text.resize(kMostKeyScriptBytes + 1);
  size_t got = 0;
  bool failed = false;
  // A pipe hands over its bytes in pieces, so reading goes on until the end, an error or a full
  // buffer. A read broken off by a signal is simply tried again.
  while (got < text.size()) {
    const ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // Kept before close, which may overwrite errno.
  const int read_errno = errno;
  close(fd);
  text.resize(got);
  if (failed) {
    error = std::string("cannot read the file: ") + std::strerror(read_errno);
    return false;
  }
  // Exactly 1048576 bytes are accepted; the one spare byte of the buffer being filled shows that
  // there was more.
  if (got > kMostKeyScriptBytes) {
    error = "a key script is at most 1 MiB";
    return false;
  }
  return true;
}

}  // namespace

// Splits the command line into host options, which fill `options`, and arguments for the program,
// which go to `rest` in their order. False with an empty `error` means that --help or --version
// has been answered and the program need not run; false with text in `error` is a bad option. In
// both cases `options` and `rest` may already hold what came earlier on the line.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::vector<std::string>& rest,
                      std::string& error, const ProgramUsage& usage) {
  // Taken before the program can change directory: the files the options
  // name are the ones a user meant where the program was started.
  MachineSettings& machine = options.machine;
  options.start_directory = CurrentDirectory();
  const auto from_start = [&](std::string_view path) {
    return PathFromDirectory(options.start_directory, path);
  };
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Arguments that do not begin with two dashes, "-x" included, belong to the program. After a
    // bare "--" everything does, even a second "--".
    if (options_done || arg.rfind("--", 0) != 0) {
      rest.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "--help") {
      if (usage.text) std::fputs(usage.text, stdout);
      std::fputs(kHostOptionsHelp, stdout);
      std::fputs(kHostKeysHelp, stdout);
      error.clear();
      return false;
    }
    if (arg == "--version") {
      std::printf("%s (Zovar)%s%s\n", usage.name ? usage.name : "zovar", usage.version ? " " : "",
                  usage.version ? usage.version : "");
      error.clear();
      return false;
    }
    // Split at the first equals sign only, so "--dump=a=b.txt" names the file "a=b.txt".
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    // Tells "--dump" from "--dump=", which both have an empty value. A branch that does not get
    // the value it needs is passed over, and the option ends in the refusal at the bottom of the
    // chain.
    const bool has_value = eq != std::string::npos;
    if (name == "--display" && has_value) {
      if (value != "window" && value != "terminal" && value != "headless") {
        error = "bad host option " + QuoteForMessage(arg) + ": the display is window, terminal or headless";
        return false;
      }
      options.display = value;
    } else if (name == "--keys" && has_value) {
      // Set by the option itself, however many keys the script turns out to hold.
      machine.scripted = true;
      if (!ParseKeyScript(value, machine.keys, error)) {
        // ParseKeyScript is given only the script, so the option's name is put in front of its
        // message here.
        error.insert(0, "bad host option --keys: ");
        return false;
      }
    } else if (name == "--keys-file" && has_value) {
      machine.scripted = true;
      std::string text, why;
      if (!ReadKeyScriptFile(from_start(value), text, why)) {
        error = "bad host option " + QuoteForMessage(arg) + ": " + why;
        return false;
      }
      if (!ParseKeyScript(text, machine.keys, error)) {
        error.insert(0, "bad host option --keys-file: ");
        return false;
      }
    } else if (name == "--idle-limit" && has_value) {
      // A later --idle-limit overwrites an earlier one.
      if (!ParseMs(value, machine.idle_limit_ms)) {
        error = "bad host option " + QuoteForMessage(arg) + ": give milliseconds";
        return false;
      }
    } else if (name == "--stop-at" && has_value) {
      if (!ParseMs(value, machine.stop_at_ms)) {
        error = "bad host option " + QuoteForMessage(arg) + ": give milliseconds";
        return false;
      }
    } else if (name == "--snapshot" && has_value && !value.empty()) {
      if (!NamesPng(value)) {
        error = "bad host option " + QuoteForMessage(arg) +
                ": a snapshot is a PNG picture, its name ends in .png";
        return false;
      }
      options.outputs.snapshot = from_start(value);
    } else if (name == "--tall-snapshot" && has_value && !value.empty()) {
      if (!NamesPng(value)) {
        error = "bad host option " + QuoteForMessage(arg) +
                ": a tall snapshot is a PNG picture, its name ends in .png";
        return false;
      }
      options.outputs.tall_snapshot = from_start(value);
    } else if (name == "--scrollback" && has_value) {
      // ParseMs gives no negative numbers, so only the upper limit needs a test. The field already
      // holds the number when that test refuses it.
      if (!ParseMs(value, machine.scrollback_rows) ||
          machine.scrollback_rows > MachineSettings::kMostScrollbackRows) {
        error = "bad host option " + QuoteForMessage(arg) + ": give a number of rows from 0 to " +
                std::to_string(MachineSettings::kMostScrollbackRows);
        return false;
      }
    } else if (name == "--dump" && has_value && !value.empty()) {
      options.outputs.dump = from_start(value);
    } else if (name == "--audio-out" && has_value && !value.empty()) {
      options.outputs.audio_out = from_start(value);
    } else if (name == "--record" && has_value && !value.empty()) {
      // Tested as typed, before the start directory is applied: in a full path a slash comes
      // before any colon, and the test would find nothing.
      if (ReadsAsUrl(value)) {
        error = "bad host option " + QuoteForMessage(arg) + ": the recording goes to a local file, not a URL";
        return false;
      }
      options.record.path = from_start(value);
    } else if (name == "--record-size" && has_value) {
      if (!ParseFrameSize(value, options.record.width, options.record.height)) {
        error = "bad host option " + QuoteForMessage(arg) +
                ": give an even WIDTHxHEIGHT from 320x200 to 3840x2160";
        return false;
      }
    } else if (name == "--record-from" && has_value) {
      // Not compared with --record-to here, as the two may come in either order.
      if (!ParseMs(value, options.record.from_ms)) {
        error = "bad host option " + QuoteForMessage(arg) + ": give milliseconds";
        return false;
      }
    } else if (name == "--record-to" && has_value) {
      if (!ParseMs(value, options.record.to_ms)) {
        error = "bad host option " + QuoteForMessage(arg) + ": give milliseconds";
        return false;
      }
    } else if (name == "--scale" && has_value) {
      if (!ParseScale(value, options.scale)) {
        error = "bad host option " + QuoteForMessage(arg) + ": the scale is fit, integer or stretch";
        return false;
      }
    } else if (name == "--colors" && has_value) {
      if (!ParseColours(value, options.colours)) {
        error = "bad host option " + QuoteForMessage(arg) + ": the colours are 24bit, 256 or 16";
        return false;
      }
    } else if (arg == "--tall-snapshot-trim") {
      options.outputs.tall_snapshot_trim = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (name == "--adapter" && has_value) {
      if (!ParseAdapter(value, machine.adapter)) {
        error = "bad host option " + QuoteForMessage(arg) + ": unknown adapter";
        return false;
      }
    } else {
      // Reached by unknown names, missing or empty values and flags given a value. An option meant
      // for the program that begins with two dashes therefore has to follow a bare "--".
      error = "bad host option " + QuoteForMessage(arg) + " (see --help)";
      return false;
    }
  }
  // Checked after the loop because the trim may stand before the picture it applies to.
  if (options.outputs.tall_snapshot_trim && options.outputs.tall_snapshot.empty()) {
    error =
        "bad host option --tall-snapshot-trim: it trims the picture of --tall-snapshot=FILE.png, give that "
        "too";
    return false;
  }
  // A negative end cannot come from the command line, so it leaves the recording without this
  // check. With a start of 2000, an end of 2000 is refused and 2001 accepted.
  if (options.record.to_ms >= 0 && options.record.to_ms <= options.record.from_ms) {
    error = "bad host option --record-to: the recording must end after it starts (--record-from)";
    return false;
  }
  return true;
}
