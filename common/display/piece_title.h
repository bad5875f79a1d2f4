// The title the window and the terminal show while the program shows a
// file that carries a SAUCE record: "ombrisk: TITLE by AUTHOR of GROUP".
#pragma once

#include <string>

class PieceTitle {
 public:
  // Looks at the file the program has open for reading; true when the
  // title changed since the last call.  Cheap while the file stays.
  bool Update();
  // "NAME: CAPTION" while such a file is open, else "".
  const std::string& text() const { return text_; }

 private:
  std::string path_;
  std::string text_;
};

// `text` for a terminal's title sequence: control bytes, DEL and the C1
// characters (U+0080 to U+009F, in UTF-8 or as single bytes) written as
// \xNN, so that nothing in it can end the sequence or begin another.
std::string TerminalTitleText(const std::string& text);
