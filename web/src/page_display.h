// The page display: the canvas and the browser's keys.
#pragma once

#include <memory>

#include "host.h"

std::unique_ptr<Display> CreatePageDisplay();
