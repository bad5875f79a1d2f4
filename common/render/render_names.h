// The names of a render's outputs: where each input's picture goes inside
// the output folder.  Pure functions of the names, so that they can be
// tested with tables.
#pragma once

#include <string>
#include <string_view>

// The render picks the files of a DOS-style spec as the directory search
// does, by the machine's own matcher.
#include "dos_pattern.h"

// The path of `input` relative to the output folder, before the output's
// own extension is added: the input's path relative to `cwd` (an absolute
// directory) when it lies below it, else the input's absolute path under
// "_root/".  Lexically normalised: "." and empty components are dropped
// and ".." takes the component before it, so no name ever leads outside
// the output folder.  Empty when nothing names a file (such as "/" or
// "a/..").
std::string RenderRelativeName(std::string_view input, std::string_view cwd);
