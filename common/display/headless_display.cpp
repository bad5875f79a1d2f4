// The headless display: shows nothing and has no keyboard of its own; the
// key script is its only input and the run's clock is emulated.
#include "host_displays.h"

namespace {

class HeadlessDisplay : public Display {
 public:
  bool real_time() const override { return false; }
  void present() override {}
  void poll() override {}
  void wait(int) override {}
  void shutdown() override {}
};

}  // namespace

std::unique_ptr<Display> CreateHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }
