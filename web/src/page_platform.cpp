// The page's platform: the page as the display and Web Audio as the sound.
// The page writes no --snapshot, --dump or --audio-out (its picture is the
// canvas, its sound Web Audio) and records nothing; those options are read
// and have no effect here.
#include "page_audio.h"
#include "page_display.h"
#include "runtime_platform.h"

namespace {

std::function<HostDevices()> PrepareDevices(const HostOptions&, const char*, int, std::string&) {
  return [] {
    HostDevices devices;
    devices.display = CreatePageDisplay();
    devices.audio = CreatePageAudioDevice();
    return devices;
  };
}

}  // namespace

const RuntimePlatform& ThisPlatform() {
  static const RuntimePlatform kPlatform{nullptr, nullptr, PrepareDevices, nullptr};
  return kPlatform;
}
