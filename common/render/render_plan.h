// The render's plan: the pieces the inputs name (files, folders and DOS
// patterns), each with its outputs named inside the output folder, and
// whether it is to be drawn or its outputs are up to date.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "render_options.h"

struct Piece {
  std::string input;  // as found
  std::string name;   // relative to the output folder
  std::string picture, video, thumbnail;
  off_t size = 0;
  bool render = true;
  bool failed = false;
  std::string failure;
};

// The pieces of `o.inputs`: every regular file named, below a folder named
// (hidden names and the output folder left out, links to folders not
// followed), or matched by a DOS pattern, each file once, with names
// relative to `cwd`.  An input that names nothing is a failed piece.
std::vector<Piece> GatherPieces(const RenderOptions& o, const std::string& cwd);

// Sorts the pieces by output name, names each piece's outputs, refuses the
// names that two inputs would share or that are inputs themselves, and
// marks the pieces whose outputs are up to date: each newer than its
// input, the picture made with the same settings, and none of them one
// that a run cut short may have left unfinished (see render_sync.h).
void PlanOutputs(const RenderOptions& o, std::vector<Piece>& pieces);
