// ombrisk's render mode: whole folders of art written as pictures (and
// videos) in one command, each piece drawn by a fresh ombrisk of its own.
#pragma once

// The front of the ombrisk executable: a command line with a --render
// option is run here, any other goes to `entry`, the program's own entry,
// unchanged.
int RenderFront(int argc, char** argv, int (*entry)(int, char**));
