// The user's pictures folder, where the window's screenshots go when the
// directory the program was started in takes no files.
//
// It is found as `xdg-user-dir PICTURES` finds it: the XDG_PICTURES_DIR
// that ~/.config/user-dirs.dirs (in $XDG_CONFIG_HOME when that is set)
// assigns, "$HOME" at its start standing for the home folder, or the
// home folder itself when the file assigns none.
#pragma once

#include <string>
#include <string_view>

// The folder that the text of a user-dirs.dirs file (`dirs`) names for
// pictures, with `home` for $HOME; `fallback` when it assigns none.  The
// file is a list of shell assignments, VARIABLE="VALUE" a line, of which
// the last to XDG_PICTURES_DIR counts; an empty value is `home`, as the
// shell's ${XDG_PICTURES_DIR:-$HOME} gives, and so is a relative one,
// which the file may not hold.
std::string PicturesFolderFrom(std::string_view dirs, const std::string& home, const std::string& fallback);

// The pictures folder of the user running the program, from the file and
// the environment (an XDG_PICTURES_DIR set there counts when the file
// assigns none, as it does for the shell); empty without $HOME.
std::string UserPicturesFolder();
