// ombrisk's render mode in its pure parts: the output names, the DOS
// patterns, the SAUCE reader and the index page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "render_files.h"
#include "render_names.h"
#include "sauce.h"

namespace {

// Judged by the cases, an input is taken from /home/ann and its empty, "." and ".." parts are
// resolved. What lies below that folder keeps its path from there. Anything else goes under _root
// with its full path, so /srv/art/piece.ans and art/piece.ans stay apart. The current folder and
// the root itself give an empty name.
TEST(RenderNames, FollowTheInputsPathInsideTheFolder) {
  struct Case {
    const char* input;
    const char* name;
  };
  // ../../../../piece.ans climbs past the root: two steps reach it and the other two stay there,
  // which gives _root/piece.ans. art/../../ann/x.ans leaves the folder and comes back, so only the
  // resolved path counts.
  const Case cases[] = {
      {"piece.ans", "piece.ans"},
      {"art/sub/piece.ans", "art/sub/piece.ans"},
      {"./art//piece.ans", "art/piece.ans"},
      {"art/../piece.ans", "piece.ans"},
      {"/home/ann/art/piece.ans", "art/piece.ans"},  // below the current folder
      {"/srv/art/piece.ans", "_root/srv/art/piece.ans"},
      {"../piece.ans", "_root/home/piece.ans"},
      {"../../../../piece.ans", "_root/piece.ans"},
      {"art/../../ann/x.ans", "x.ans"},
      {"a b/\"q\" <i>.ans", "a b/\"q\" <i>.ans"},
      {"/", ""},
      {"art/..", ""},
      {"..", "_root/home"},
  };
  for (const Case& c : cases) {
    const std::string name = RenderRelativeName(c.input, "/home/ann");
    EXPECT_EQ(name, c.name) << c.input;
    // No name leads out of the folder.
    EXPECT_EQ(name.find(".."), std::string::npos) << c.input;
    // The empty name goes first because it has no first character to compare.
    EXPECT_TRUE(name.empty() || name[0] != '/') << c.input;
  }
}

TEST(RenderNames, DosPatternsMatchAsTheViewerMatches) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // Case is ignored, and * runs over the first dot of a.b.ans. A ? may stand for nothing before
  // the dot, so a?.ans takes a.ans and ab.ans but not abc.ans. p* names no extension and so
  // refuses piece.ans, while *.* takes piece, which has no dot.
  const Case cases[] = {
      {"PIECE.ANS", "*.ans", true},     {"piece.ans", "*.ANS", true}, {"piece.asc", "*.ANS", false},
      {"piece", "*.*", true},           {"a.b.ans", "*.ANS", true},   {"ab.ans", "a?.ans", true},
      {"a.ans", "a?.ans", true},        {"abc.ans", "a?.ans", false}, {"piece.ans", "p*", false},
      {"piece.ans", "PIECE.ANS", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchDosPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

// A file's bytes ending with a SAUCE record of these fields.
struct Record {
  std::string title = "Title", author = "Author", group = "Group", date = "19960229";
  uint32_t file_size = 0;  // 0: the art's own size
  int comments = 0;        // the count the record gives
  int comment_lines = 0;   // the lines written before it
  std::string after;       // bytes after the record
};

// The order is the art, the 0x1A that ends a DOS text, the comment block if there is one, the
// 128-byte record and then r.after. The count in the record and the lines written come from
// separate fields, so a case can make them disagree.
std::vector<uint8_t> FileWith(const std::string& art, const Record& r) {
  std::vector<uint8_t> file(art.begin(), art.end());
  file.push_back(0x1A);
  if (r.comment_lines > 0) {
    const std::string comnt = "COMNT";
    file.insert(file.end(), comnt.begin(), comnt.end());
    for (int i = 0; i < r.comment_lines; ++i) {
      std::string line = "line " + std::to_string(i);
      // Lines have no terminator: each fills exactly 64 bytes, so a reader finds the block 5 + 64
      // * count bytes before the record.
      line.resize(64, ' ');
      file.insert(file.end(), line.begin(), line.end());
    }
  }
  // Zeroed first, so that bytes no field sets are 0, among them the one that ends the font name.
  uint8_t record[128] = {};
  // Copies as much text as it is given, so longer values must be cut to their field before the
  // call.
  auto put = [&](int at, std::string_view text) { std::copy(text.begin(), text.end(), record + at); };
  put(0, "SAUCE00");
  auto field = [&](int at, size_t size, const std::string& text) {
    // Short text is padded with spaces, which the reader has to strip for "Title" to come back
    // unchanged.
    std::fill(record + at, record + at + size, ' ');
    put(at, std::string_view(text).substr(0, size));
  };
  field(7, 35, r.title);
  field(42, 20, r.author);
  field(62, 20, r.group);
  put(82, std::string_view(r.date).substr(0, 8));
  // The art's size leaves out the 0x1A and the comment block.
  const uint32_t size = r.file_size ? r.file_size : static_cast<uint32_t>(art.size());
  // Lowest byte first: an art of 9 bytes is stored as 9, 0, 0, 0.
  for (int i = 0; i < 4; ++i) record[90 + i] = static_cast<uint8_t>(size >> (8 * i));
  record[94] = 1;
  record[95] = 1;
  record[96] = 80;
  record[104] = static_cast<uint8_t>(r.comments);
  record[105] = 1;
  put(106, "IBM VGA");
  file.insert(file.end(), record, record + 128);
  file.insert(file.end(), r.after.begin(), r.after.end());
  return file;
}

// A bad date, size or comment count spoils only its own field, and the record still counts as
// found. Of these cases only foreign bytes after the record hide it.
TEST(Sauce, ReadsTheRecordAsFarAsItIsSound) {
  struct Case {
    const char* what;
    Record record;
    bool found;
    const char* title;
    const char* date;
    bool size_sound;
    size_t comments;
  };
  Record plain;
  Record leap_bad;
  leap_bad.date = "19970229";
  Record no_date;
  no_date.date = "199905 8";
  Record month13;
  month13.date = "19981301";
  Record lying_size;
  lying_size.file_size = 0xFFFFFFFF;
  Record comments;
  comments.comments = 2;
  comments.comment_lines = 2;
  Record too_many_comments;  // the count says 255, the block is not there
  // 255 lines would need 5 + 255 * 64 = 16325 bytes before the record, where this file has 10.
  too_many_comments.comments = 255;
  Record controls;
  // "b" is a literal of its own because \x9bb would be read as one longer hex escape. The controls
  // must come back as visible text, and 0x9B as the UTF-8 cent sign, its character in code page
  // 437.
  controls.title = std::string("a\x1b]0;x\x07") + "\x9b" + "b";
  Record trailing;
  trailing.after = "\r\n";
  Record garbage_after;
  garbage_after.after = "xyz";
  Record nul_title;
  // The length is given because the constructor without it would stop at the NUL.
  nul_title.title = std::string("cut\0here", 8);
  const Case cases[] = {
      {"plain", plain, true, "Title", "1996-02-29", true, 0},
      {"29 February of no leap year", leap_bad, true, "Title", "", true, 0},
      {"a date with a space", no_date, true, "Title", "", true, 0},
      {"month 13", month13, true, "Title", "", true, 0},
      {"a size that lies", lying_size, true, "Title", "1996-02-29", false, 0},
      {"two comment lines", comments, true, "Title", "1996-02-29", true, 2},
      {"a comment count that lies", too_many_comments, true, "Title", "1996-02-29", true, 0},
      {"control bytes", controls, true,
       "a\\x1B]0;x\\x07\xc2\xa2"
       "b",
       "1996-02-29", true, 0},
      {"a line end after the record", trailing, true, "Title", "1996-02-29", true, 0},
      {"other bytes after the record", garbage_after, false, "", "", false, 0},
      {"a NUL in the title", nul_title, true, "cut", "1996-02-29", true, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = FileWith("\x1b[1mART\r\n", c.record);
    Sauce sauce;
    EXPECT_EQ(ReadSauce(file.data(), file.size(), file.size(), sauce), c.found) << c.what;
    if (!c.found) continue;
    EXPECT_EQ(sauce.title, c.title) << c.what;
    EXPECT_EQ(sauce.author, "Author") << c.what;
    EXPECT_EQ(sauce.date, c.date) << c.what;
    EXPECT_EQ(sauce.file_size_sound, c.size_sound) << c.what;
    EXPECT_EQ(sauce.comments.size(), c.comments) << c.what;
    EXPECT_EQ(sauce.font, "IBM VGA") << c.what;
    EXPECT_EQ(sauce.info[0], 80) << c.what;
  }
}

TEST(Sauce, ReadsOnlyTheBytesGiven) {
  // Every cut of a record with comments: short ones have no record, and
  // none reads before its first byte (AddressSanitizer watches the copy).
  const std::vector<uint8_t> file = FileWith("art", [] {
    Record r;
    r.comments = 3;
    r.comment_lines = 3;
    return r;
  }());
  for (size_t cut = 0; cut <= file.size(); ++cut) {
    // A vector of exactly the cut's size puts the first byte at the start of its allocation, where
    // a read before it can be noticed.
    const std::vector<uint8_t> tail(file.end() - static_cast<long>(cut), file.end());
    Sauce sauce;
    // The whole file's size goes in even though only its tail is given, as for a reader that loads
    // just the end of a file.
    const bool found = ReadSauce(tail.data(), tail.size(), file.size(), sauce);
    EXPECT_EQ(found, cut >= 128) << cut;
    if (found) {
      // Three comments need 128 + 5 + 192 = 325 bytes. Cuts of 128 to 324 bytes still find the
      // record but give no comments, not a part of them.
      EXPECT_EQ(sauce.comments.size(), cut >= 128 + 5 + 3 * 64 ? 3u : 0u) << cut;
    }
  }
  Sauce sauce;
  EXPECT_FALSE(ReadSauce(file.data(), file.size(), file.size() - 1, sauce));  // more bytes than the file
}

// The same Sauce is filled step by step, so each line adds to the fields set above it. Without a
// title the caption starts at "by", with no space before it.
TEST(Sauce, CaptionNamesWhatTheRecordHas) {
  Sauce s;
  EXPECT_EQ(SauceCaption(s), "");
  s.title = "T";
  EXPECT_EQ(SauceCaption(s), "T");
  s.group = "G";
  EXPECT_EQ(SauceCaption(s), "T of G");
  s.author = "A";
  EXPECT_EQ(SauceCaption(s), "T by A of G");
  s.title.clear();
  EXPECT_EQ(SauceCaption(s), "by A of G");
}

TEST(RenderIndex, EscapesEveryNameAndField) {
  IndexEntry e;
  e.name = "<script>alert(1)</script>&\"'.ans";
  e.picture = e.name + ".png";
  e.thumbnail = e.name + ".thumb.png";
  e.title = "<b>bold</b>";
  e.author = "a&b";
  e.comments = {"<i>"};
  IndexEntry failed;
  // As a bare link target this would be read as a scheme with code to run, which is why the page
  // must not have it straight after href=".
  failed.name = "javascript:x";
  failed.failure = "<img src=x>";
  const std::string page = IndexPage({e, failed});
  for (const char* raw : {"<script>", "<b>", "<i>", "<img src=x>", "a&b", "href=\"javascript"}) {
    EXPECT_EQ(page.find(raw), std::string::npos) << raw;
  }
  // The searches above would also pass on a page that dropped the names, so this one and the next
  // demand the escaped forms.
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;&amp;&quot;&#39;.ans"), std::string::npos);
  // In a link the name is percent-encoded instead, with its slash kept as a path separator. The
  // leading ./ makes the target a relative path whatever the name begins with.
  EXPECT_NE(page.find("href=\"./%3Cscript%3Ealert%281%29%3C/script%3E%26%22%27.ans.png\""),
            std::string::npos);
}

}  // namespace
