// The window's screenshots.
#include "window_screenshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host.h"
#include "output_file.h"
#include "user_pictures.h"

namespace {

// The folder for screenshots when the start directory takes none: the
// user's pictures folder where it is one the program may write in, else
// the home folder.  Ends with a slash; empty without a home folder.
std::string ScreenshotFolder() {
  std::string folder = UserPicturesFolder();
  if (folder.empty()) return folder;
  struct stat st;
  const bool usable =
      stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(folder.c_str(), W_OK | X_OK) == 0;
  if (!usable) folder = std::getenv("HOME");
  if (folder.back() != '/') folder.push_back('/');
  return folder;
}

// Writes `shot` under the first free PROGRAM-NNN.png in `folder` and returns the name taken, or "" with
// `error` set.  `begun` says whether a file could be begun there at all.
std::string SaveNumbered(const Frame& shot, const std::string& folder, bool& begun, std::string& error) {
  OutputFile file;
  for (int number = 1; number <= 9999; ++number) {
    char candidate[64];
    std::snprintf(candidate, sizeof candidate, "%s-%03d.png", ProgramName().c_str(), number);
    const std::string path = PathFromDirectory(folder, candidate);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 || errno != ENOENT) continue;
    if (!begun) {
      if (!file.Open(path, error)) return "";
      begun = true;
      if (!WritePng(shot, file.Stream(), error)) return "";
    }
    bool taken = false;
    if (file.CommitNew(path, taken, error)) return candidate;
    if (!taken) return "";
  }
  return "";
}

}  // namespace

void ScaleForScreenshot(const Frame& frame, const PictureArea& area, Frame& shot) {
  std::vector<uint32_t> pixels(static_cast<size_t>(area.width) * area.height);
  PictureScaler scaler;
  scaler.Scale(frame, area.width, area.height, 0, area.height - 1, pixels.data(), area.width * 4,
               PixelLayout{16, 8, 0});
  shot.width = area.width;
  shot.height = area.height;
  shot.rgb.resize(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    shot.rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
    shot.rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    shot.rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
}

std::string SaveScreenshot(const Frame& shot, const std::string& start_directory) {
  std::string error = "no free name";
  bool begun = false;
  const std::string start = start_directory.empty() ? std::string(".") : start_directory;
  std::string folder, name;
  if (access(start.c_str(), W_OK | X_OK) == 0) {
    name = SaveNumbered(shot, start_directory, begun, error);
  }
  // Where nothing could even be begun, the pictures folder serves, and
  // the title names it.
  if (name.empty() && !begun) {
    folder = ScreenshotFolder();
    if (folder.empty()) {
      error = "the start directory takes no files and there is no home folder";
    } else {
      name = SaveNumbered(shot, folder, begun, error);
    }
  }
  return name.empty() ? ProgramName() + " (no screenshot: " + error + ")"
                      : ProgramName() + " (screenshot " + folder + name + ")";
}
