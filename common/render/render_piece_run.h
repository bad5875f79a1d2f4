// One piece drawn by a child ombrisk of its own: headless, the settings
// chosen by keys as a user chooses them, its picture (and video and
// thumbnail) written where the plan names them.
#pragma once

#include <string>

#include "render_options.h"
#include "render_plan.h"

// What every piece of a job is drawn with.
struct PieceRun {
  const RenderOptions& options;
  std::string settings;                 // recorded in the picture
  std::string folder;                   // the job's own folder, where the piece is linked
  int threads = 1;                      // that the picture's compression may take
  int (*entry)(int, char**) = nullptr;  // ombrisk's own entry
  int close_fd = -1;                    // a descriptor the child is not to keep, or -1
};

// Draws `p` in a child forked from this process, which must be as it was
// before any program ran, and waits for it; "" when the piece is done,
// else why it failed.
std::string DrawPiece(const PieceRun& run, const Piece& p);
