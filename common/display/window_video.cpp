// Opening SDL's video for the window display, and whether a desktop is
// there to open it on.
#include "window_video.h"

#include <SDL.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host.h"
#include "host_displays.h"
#include "x11_errors.h"

namespace {

constexpr char kNoDesktop[] = "no desktop to open a window on: try --display=terminal";

// SDL's video drivers that show nothing to anybody: they stand in for a
// desktop on servers and in tests.  SDL falls back on one of them when no
// desktop answers (a stale DISPLAY, say), so they count only when
// SDL_VIDEODRIVER names them.
bool ShowsNothing(const char* driver) {
  for (const char* name : {"offscreen", "dummy", "evdev"}) {
    if (strcasecmp(driver, name) == 0) return true;
  }
  return false;
}

// True when SDL_VIDEODRIVER (one name, or several separated by commas)
// names this driver.
bool AskedFor(const char* driver) {
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (!wanted) return false;
  const std::string_view list(wanted);
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string name(list.substr(start, comma - start));
    if (strcasecmp(name.c_str(), driver) == 0) return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace

void CloseVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool OpenVideo(std::string& error) {
  // Signals keep their ordinary effect: SDL would otherwise turn them into
  // a close request that only a polling program would notice.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  IgnoreMessagesToClosedWindows();
  NoticeLostConnections(ProgramName());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = "cannot open a window: " + QuoteForMessage(SDL_GetError());
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (ShowsNothing(driver) && !AskedFor(driver))) {
    CloseVideo();
    error = kNoDesktop;
    return false;
  }
  // On X11 the picture goes straight to the window system through shared
  // memory: a framebuffer kept in a GPU texture would be uploaded whole for
  // every changed line, and costs much more where the GPU is emulated.
  // Other window systems have only the texture framebuffer.
  if (std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return true;
}

bool GraphicalDisplayAvailable() {
  // Without a desktop named in the environment, and no driver asked for,
  // the terminal is the better guess than whatever SDL would find.
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) return false;
  std::string error;
  if (!OpenVideo(error)) return false;
  CloseVideo();
  return true;
}
