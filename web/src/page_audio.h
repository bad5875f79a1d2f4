// The page's audio device (Web Audio).
#pragma once

#include <memory>

#include "host.h"

std::unique_ptr<AudioDevice> CreatePageAudioDevice();
