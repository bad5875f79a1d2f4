// The names of a render's outputs: where each input's picture goes inside
// the output folder.  Pure functions of the names, so that they can be
// tested with tables.
#pragma once

#include <string>
#include <string_view>

// The path of `input` relative to the output folder, before the output's
// own extension is added: the input's path relative to `cwd` (an absolute
// directory) when it lies below it, else the input's absolute path under
// "_root/".  Lexically normalised: "." and empty components are dropped
// and ".." takes the component before it, so no name ever leads outside
// the output folder.  Empty when nothing names a file (such as "/" or
// "a/..").
std::string RenderRelativeName(std::string_view input, std::string_view cwd);

// Whether `name` matches the DOS pattern `pattern` as the art viewer's DOS
// layer matches it: case-insensitively, the name before its last dot and
// the extension each matched on their own, `*` any run and `?` any one
// character.
bool MatchDosPattern(std::string_view name, std::string_view pattern);
