/*
 * Turns the render's arguments into a RenderOptions, then derives two strings from it: the
 * settings text recorded in pictures and the keys that choose the same settings in a child.
 * Parsing must come first, since it leaves the resolution and speed as valid indexes, which the
 * settings text uses to look up names without a check.
 */
#include "render_options.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "host.h"

namespace {

// The order of the resolutions and speeds matters: KeyScript presses {Right} once for each place
// before the chosen one. The counts passed to IndexOf must follow the lengths of these tables.
constexpr const char* kResolutions[] = {"80x25", "80x50", "320x200"};
constexpr const char* kSpeeds[] = {"presto", "allegro", "moderato", "andante", "grave"};
constexpr const char* kVideoFormats[] = {"mp4", "webm", "gif"};

// The most rows --scrollback keeps.
constexpr int64_t kMostScrollbackRows = 1000000;

int IndexOf(const char* const* names, int count, std::string_view value) {
  for (int i = 0; i < count; ++i) {
    if (value == names[i]) return i;
  }
  return -1;
}

// Twelve digits at most keep `v` far below the int64_t limit, so the sum cannot overflow before it
// is compared with `most`. Leading zeros count towards the twelve, and `value` is left alone on
// failure.
bool ParseCount(std::string_view text, int64_t most, int64_t& value) {
  if (text.empty() || text.size() > 12) return false;
  int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > most) return false;
  value = v;
  return true;
}

}  // namespace

int CoresAvailable() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

bool ParseRenderOptions(int argc, char** argv, RenderOptions& o, std::string& error) {
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A single dash does not make an option: "-x" is taken as an input, as is everything after a
    // bare "--".
    if (options_end || arg.size() < 2 || arg.substr(0, 2) != "--") {
      o.inputs.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    const size_t eq = arg.find('=');
    const std::string_view key = arg.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : arg.substr(eq + 1);
    // Kept apart from `value` because "--force=" has an empty value too, yet a flag given with "="
    // is refused.
    const bool has_value = eq != std::string_view::npos;
    auto bad = [&](const char* why) {
      error = "bad option " + QuoteForMessage(arg) + ": " + why;
      return false;
    };
    if (key == "--render") {
      if (value.empty()) return bad("the output folder is missing");
      o.folder = value;
    } else if (key == "--resolution") {
      o.resolution = IndexOf(kResolutions, 3, value);
      if (o.resolution < 0) return bad("80x25, 80x50 or 320x200");
    } else if (key == "--speed") {
      o.speed = IndexOf(kSpeeds, 5, value);
      if (o.speed < 0) return bad("presto, allegro, moderato, andante or grave");
    } else if (key == "--render-video") {
      if (IndexOf(kVideoFormats, 3, value) < 0) return bad("mp4, webm or gif");
      o.video = value;
    } else if (key == "--record-size") {
      if (value.empty()) return bad("WxH");
      o.record_size = value;
    } else if (key == "--scrollback") {
      if (!ParseCount(value, kMostScrollbackRows, o.scrollback)) {
        return bad("a number of rows from 0 to 1000000");
      }
    } else if (key == "--jobs") {
      int64_t jobs = 0;
      // Zero is refused here because it marks the option as not given, which becomes the core
      // count below.
      if (!ParseCount(value, 1024, jobs) || jobs == 0) return bad("a number of jobs from 1 to 1024");
      o.jobs = static_cast<int>(jobs);
    } else if (!has_value && key == "--render-index") {
      o.index = true;
    } else if (!has_value && key == "--force") {
      o.force = true;
    } else if (!has_value && key == "--quiet") {
      o.quiet = true;
    } else {
      return bad("not an option of the render (see ombrisk --help)");
    }
  }
  if (o.inputs.empty()) {
    error = "nothing to render: give files, folders or patterns after --render=DIR";
    return false;
  }
  if (o.jobs == 0) o.jobs = CoresAvailable();
  return true;
}

// Jobs, force and quiet are left out, and the record size counts only with a video. The defaults
// give "resolution=80x25 speed=presto scrollback=whole trim".
std::string SettingsText(const RenderOptions& o) {
  std::string text = std::string("resolution=") + kResolutions[o.resolution] + " speed=" + kSpeeds[o.speed];
  text += " scrollback=" + (o.scrollback < 0 ? std::string("whole") : std::to_string(o.scrollback));
  text += " trim";
  if (!o.video.empty()) text += " video=" + o.video + (o.record_size.empty() ? "" : " size=" + o.record_size);
  if (o.index) text += " index";
  return text;
}

// Index 0 needs no keys. Speed 2 with resolution 1 gives
// "{F2}{Right}{Right}{Enter}{F3}{Right}{Enter}{Enter}", the last {Enter} opening the piece.
std::string KeyScript(const RenderOptions& o) {
  std::string keys;
  if (o.speed > 0) {
    keys += "{F2}";
    for (int i = 0; i < o.speed; ++i) keys += "{Right}";
    keys += "{Enter}";
  }
  if (o.resolution > 0) {
    keys += "{F3}";
    for (int i = 0; i < o.resolution; ++i) keys += "{Right}";
    keys += "{Enter}";
  }
  return keys + "{Enter}";
}
