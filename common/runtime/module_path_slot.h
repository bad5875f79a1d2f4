// Where a program keeps the path of the recorder module it loads.
//
// The path is fixed when the program is built (the build tree's module)
// and again when it is installed (the installed module), never looked for
// at run time.  The program holds it in a slot of fixed size that begins
// with a marker, so that the installation can find the slot in the
// installed file and write the installed path into it, as it rewrites
// other paths of an installed program (tools/module_path.cpp).
#pragma once

#include <cstddef>

// The marker the slot begins with; the path follows it, ended by a zero.
// A macro, so that the slot's initializer can join it to the build's path.
#define ZOVAR_MODULE_PATH_MARKER "zovar recorder module path:"
inline constexpr size_t kModulePathMarkerSize = sizeof ZOVAR_MODULE_PATH_MARKER - 1;
// The whole slot: the marker, the path and its ending zero.
inline constexpr size_t kModulePathSlotSize = 4096;
