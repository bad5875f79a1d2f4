// --tall-snapshot: the rows the scrollback kept and the screen below them
// as one picture, each row drawn as the renderer draws a row of the screen.
//
// A long piece of art keeps tens of thousands of rows, a picture of
// hundreds of megabytes as RGB: the picture is written as an indexed PNG
// whose scan lines are packed as the rows are drawn; the packed lines of
// most art are compressed whole, those of a picture too large for that in
// bands as they come, so that it never lies whole in memory.  Its palette
// holds only the colours the rows show, so that a piece in two colours
// takes one bit a dot and one in four two bits; most art uses more and
// takes four.
#include <libdeflate.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "band_deflate.h"
#include "host_displays.h"
#include "output_file.h"
#include "png_writer.h"
#include "tall_picture.h"
#include "vga_render.h"

namespace {

constexpr int kWidth = kTextFrameWidth;
constexpr int kScreenLines = kTextFrameHeight;

// No filter: every filter makes art larger (its dots repeat along the
// line and from a row of cells to the next, which deflate finds
// unfiltered).  A picture whose lines fit in memory comfortably (most art:
// the largest piece of real art measured takes 14 MB) is compressed whole
// by libdeflate at level 6, a larger one by zlib at level 8 in bands side
// by side as it is drawn, so that it never lies whole in memory.  Measured
// on the corpus art, libdeflate's level 6 takes an eighth of the time of
// zlib's level 8 for pictures about 15% larger, and its levels 8 and 9 a
// half and two thirds for 6% and 1% larger: a render of an archive spends
// most of its time here, and only level 6 draws one in under a third of
// ansilove's time.  Its levels 10 to 12 make pictures up to 9% smaller
// than zlib's best, for 3 to 10 times its time.
constexpr int kWholeLevel = 6;
constexpr int kBandedLevel = 8;
// The IDAT chunks of a picture compressed whole.
constexpr size_t kIdatBytes = size_t{256} << 10;

// The line-drawing characters, whose ninth dot repeats the eighth.
bool JoinsNinthDot(uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

// What each glyph shows over the lines of a cell: a lit dot somewhere
// (its foreground shows), an unlit one somewhere (its background shows).
struct GlyphShows {
  bool ink[256] = {};
  bool ground[256] = {};
  GlyphShows(const VideoState& video, int cell_height) {
    for (int code = 0; code < 256; ++code) {
      for (int line = 0; line < cell_height; ++line) {
        const uint8_t bits = video.font[code * 32 + line];
        ink[code] = ink[code] || bits != 0;
        // The ninth dot is background unless it repeats a lit eighth.
        ground[code] = ground[code] || bits != 0xFF || !JoinsNinthDot(static_cast<uint8_t>(code));
      }
    }
  }
};

// The attribute colours (bits 0-15) a row of cells shows, the cursor aside.
uint32_t ColoursShown(const GlyphShows& shows, const uint8_t* cells) {
  uint32_t colours = 0;
  for (int column = 0; column < kTextColumns; ++column) {
    const uint8_t code = cells[column * 2];
    const uint8_t attribute = cells[column * 2 + 1];
    if (shows.ground[code]) colours |= 1u << ((attribute >> 4) & 0x07);
    if (shows.ink[code]) colours |= 1u << (attribute & 0x0F);
  }
  return colours;
}

// The attribute colours whose colour is black.
uint32_t BlackColours(const uint8_t rgb[16][3]) {
  uint32_t black = 0;
  for (int i = 0; i < 16; ++i) {
    if ((rgb[i][0] | rgb[i][1] | rgb[i][2]) == 0) black |= 1u << i;
  }
  return black;
}

// The picture's palette: each distinct colour the written rows show once,
// in the order of the attribute colours, black for the lines below the
// screen's rows when there are any; and the smallest bit depth that holds it.
struct Palette {
  png_color colours[17] = {};
  int size = 0;
  uint8_t of_attribute[16] = {};  // palette index of each attribute colour shown
  uint8_t black = 0;              // palette index of the lines below the rows
  int depth = 8;

  Palette(const uint8_t rgb[16][3], uint32_t shown, bool black_lines) {
    for (int i = 0; i < 16; ++i) {
      if (shown & (1u << i)) of_attribute[i] = Entry(rgb[i][0], rgb[i][1], rgb[i][2]);
    }
    if (black_lines) black = Entry(0, 0, 0);
    // A picture must have a colour: rows that show none are not written.
    if (size == 0) Entry(0, 0, 0);
    depth = size <= 2 ? 1 : size <= 4 ? 2 : size <= 16 ? 4 : 8;
  }

  uint8_t Entry(uint8_t r, uint8_t g, uint8_t b) {
    for (int i = 0; i < size; ++i) {
      if (colours[i].red == r && colours[i].green == g && colours[i].blue == b)
        return static_cast<uint8_t>(i);
    }
    colours[size] = png_color{r, g, b};
    return static_cast<uint8_t>(size++);
  }
};

// Scan lines of text rows packed at the palette's depth, leftmost dot in
// the high bits.  Below eight bits a cell's line is one number of nine
// fields of `depth` bits: the background's index in every field, the
// foreground's where the dot is lit, from a table of the 512 dot patterns.
class LinePacker {
 public:
  LinePacker(const VideoState& video, const Palette& palette)
      : video_(video), palette_(palette), line_(static_cast<size_t>(kWidth) * palette.depth / 8) {
    const int depth = palette.depth;
    if (depth == 8) {
      dots_.resize(kWidth);
      return;
    }
    const uint64_t field = (uint64_t{1} << depth) - 1;
    uint64_t every_field = 0;
    for (int dot = 0; dot < kCellDots; ++dot) every_field |= uint64_t{1} << (dot * depth);
    for (int i = 0; i < 16; ++i) repeated_[i] = palette.of_attribute[i] * every_field;
    // Bit 8 of a pattern is the leftmost dot, the highest field.
    for (int pattern = 0; pattern < 512; ++pattern) {
      uint64_t mask = 0;
      for (int dot = 0; dot < kCellDots; ++dot) {
        if (pattern & (1 << dot)) mask |= field << (dot * depth);
      }
      lit_[pattern] = mask;
    }
  }

  // Scan line `line` of the row `cells`, the cursor in `cursor_column`
  // (-1: none).
  const uint8_t* Line(const uint8_t* cells, int line, int cursor_column) {
    if (palette_.depth == 8) {
      RenderTextLineIndexed(video_, cells, line, true, cursor_column, dots_.data());
      for (int i = 0; i < kWidth; ++i) line_[i] = palette_.of_attribute[dots_[i]];
      return line_.data();
    }
    const int cell_bits = kCellDots * palette_.depth;
    uint8_t* out = line_.data();
    uint64_t pending = 0;
    int pending_bits = 0;
    for (int column = 0; column < kTextColumns; ++column) {
      const uint8_t code = cells[column * 2];
      const uint8_t attribute = cells[column * 2 + 1];
      const uint8_t bits = video_.font[code * 32 + line];
      int pattern = bits << 1 | (JoinsNinthDot(code) ? bits & 1 : 0);
      if (column == cursor_column) pattern = 0x1FF;
      const uint64_t bg = repeated_[(attribute >> 4) & 0x07];
      const uint64_t fg = repeated_[attribute & 0x0F];
      pending = pending << cell_bits | (bg ^ ((bg ^ fg) & lit_[pattern]));
      pending_bits += cell_bits;
      while (pending_bits >= 8) {
        pending_bits -= 8;
        *out++ = static_cast<uint8_t>(pending >> pending_bits);
      }
    }
    return line_.data();
  }

  // A line of the lines below the screen's rows.
  const uint8_t* BlackLine() {
    const int depth = palette_.depth;
    uint8_t byte = 0;
    for (int i = 0; i < 8; i += depth) byte = static_cast<uint8_t>(byte << depth | palette_.black);
    std::fill(line_.begin(), line_.end(), byte);
    return line_.data();
  }

 private:
  const VideoState& video_;
  const Palette& palette_;
  std::vector<uint8_t> line_;
  std::vector<uint8_t> dots_;  // one byte a dot, at eight bits
  uint64_t repeated_[16] = {};
  uint64_t lit_[512] = {};
};

// The rows of a picture: the kept rows, then the screen's.
struct Rows {
  const VideoState& video;
  const TallRows& rows;
  const uint8_t* Cells(size_t r) const {
    return r < rows.kept ? rows.kept_row(r) : video.text + (r - rows.kept) * kTextRowBytes;
  }
  // The cursor's column on scan line `line` of row `r`: the kept rows
  // never have it.
  int Cursor(size_t r, int line) const {
    return r < rows.kept ? -1 : CursorColumnOnLine(video, true, static_cast<int>(r - rows.kept), line);
  }
};

// The signature, the header and the palette, through libpng; false when
// the write fails.
bool WriteHeader(png_structp png, png_infop info, png_uint_32 height, const Palette& palette,
                 const PictureTexts& texts) {
  if (setjmp(png_jmpbuf(png))) return false;
  // libpng refuses pictures taller than a million lines unless told.
  png_set_user_limits(png, kWidth, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, kWidth, height, palette.depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.colours, palette.size);
  SetPictureTexts(png, info, texts);
  png_write_info(png, info);
  return true;
}

// One chunk through libpng; false when the write fails.
bool WriteChunk(png_structp png, const char* name, const uint8_t* data, size_t size) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), data, size);
  return true;
}

// Memory for a picture's lines, its pages mapped in one call rather than
// faulted in one at a time as the lines are written: the run drawing the
// largest piece measured takes 850 page faults in all instead of 4,200.
class Lines {
 public:
  Lines() = default;
  explicit Lines(size_t bytes) : size_(bytes) {
    if (bytes == 0) return;
    void* at =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(at);
  }
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;
  Lines& operator=(Lines&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~Lines() {
    if (data_) munmap(data_, size_);
  }
  uint8_t* data() const { return data_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// The compressed lines as IDAT chunks: gathered whole and compressed by
// libdeflate when the picture is at most `whole_limit` bytes of lines,
// else compressed in bands as they come, each band's share of the stream
// one chunk.
class PictureStream {
 public:
  PictureStream(png_structp png, size_t bytes, size_t whole_limit) : png_(png), whole_(bytes <= whole_limit) {
    if (whole_) {
      lines_ = Lines(bytes);
    } else {
      bands_ = std::make_unique<BandDeflate>(kBandedLevel, [png](const uint8_t* data, size_t size) {
        return WriteChunk(png, "IDAT", data, size);
      });
    }
  }

  bool Add(const uint8_t* data, size_t size) {
    if (!whole_) return bands_->Add(data, size);
    std::copy(data, data + size, lines_.data() + lines_size_);
    lines_size_ += size;
    return true;
  }

  bool Finish() {
    if (!whole_) return bands_->Finish();
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kWholeLevel);
    if (!compressor) return false;
    const size_t room = libdeflate_zlib_compress_bound(compressor, lines_size_);
    const auto out = std::make_unique_for_overwrite<uint8_t[]>(room);
    const size_t size = libdeflate_zlib_compress(compressor, lines_.data(), lines_size_, out.get(), room);
    libdeflate_free_compressor(compressor);
    lines_ = Lines();
    bool ok = size > 0;
    for (size_t at = 0; ok && at < size; at += kIdatBytes) {
      ok = WriteChunk(png_, "IDAT", out.get() + at, std::min(kIdatBytes, size - at));
    }
    return ok;
  }

 private:
  png_structp png_;
  bool whole_;
  Lines lines_;
  size_t lines_size_ = 0;
  std::unique_ptr<BandDeflate> bands_;
};

// Writes the first `written` rows and `black_lines` lines below them, each
// line after its filter byte (none).
bool Encode(FILE* file, const Rows& rows, size_t written, int black_lines, const Palette& palette,
            size_t whole_limit, std::string& error) {
  const int cell_height = TextCellHeight(rows.video);
  const auto height = static_cast<png_uint_32>(written * cell_height + black_lines);
  PngStream stream;
  stream.file = file;
  png_structp png = CreatePngWriter(stream);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  bool ok = WriteHeader(png, info, height, palette, RunPictureTexts());
  if (ok) {
    LinePacker packer(rows.video, palette);
    const size_t line_bytes = 1 + static_cast<size_t>(kWidth) * palette.depth / 8;  // filter byte 0: none
    PictureStream compressed(png, static_cast<size_t>(height) * line_bytes, whole_limit);
    // The lines of the row last drawn, each after its filter byte, and
    // the glyph dots and cursor each was drawn from.
    std::vector<uint8_t> band(static_cast<size_t>(cell_height) * line_bytes);
    std::vector<uint8_t> glyph_lines(static_cast<size_t>(cell_height) * kTextColumns);
    std::vector<int> cursors(static_cast<size_t>(cell_height), -1);
    std::vector<int> last_cursors(cursors);
    std::vector<uint8_t> last_cells;  // a copy: a kept row's cells may not outlive the next
    for (size_t r = 0; r < written && ok; ++r) {
      const uint8_t* cells = rows.Cells(r);
      for (int l = 0; l < cell_height; ++l) cursors[l] = rows.Cursor(r, l);
      // A row of the same cells as the row above (a run of blank rows, a
      // repeated border) has the same lines.
      if (!last_cells.empty() && std::equal(cells, cells + kTextRowBytes, last_cells.begin()) &&
          cursors == last_cursors) {
        ok = compressed.Add(band.data(), band.size());
        continue;
      }
      for (int l = 0; l < cell_height; ++l) {
        uint8_t* line = band.data() + l * line_bytes;
        uint8_t* glyphs = glyph_lines.data() + static_cast<size_t>(l) * kTextColumns;
        for (int column = 0; column < kTextColumns; ++column) {
          glyphs[column] = rows.video.font[cells[column * 2] * 32 + l];
        }
        // Below eight bits a line is its cells' glyph dots in their
        // colours alone: where every glyph shows the same dots on one of
        // the two lines above (blocks, shades, blanks), that line is the
        // same.
        int same = -1;
        for (int e = l - 1; palette.depth < 8 && e >= 0 && e >= l - 2 && same < 0; --e) {
          if (cursors[e] == cursors[l] &&
              std::equal(glyphs, glyphs + kTextColumns,
                         glyph_lines.data() + static_cast<size_t>(e) * kTextColumns)) {
            same = e;
          }
        }
        line[0] = 0;
        const uint8_t* dots =
            same >= 0 ? band.data() + same * line_bytes + 1 : packer.Line(cells, l, cursors[l]);
        std::copy(dots, dots + line_bytes - 1, line + 1);
      }
      last_cells.assign(cells, cells + kTextRowBytes);
      last_cursors = cursors;
      ok = compressed.Add(band.data(), band.size());
    }
    std::vector<uint8_t> line(line_bytes);
    for (int l = 0; l < black_lines && ok; ++l) {
      const uint8_t* dots = packer.BlackLine();
      std::copy(dots, dots + line_bytes - 1, line.begin() + 1);
      ok = compressed.Add(line.data(), line.size());
    }
    ok = ok && compressed.Finish() && WriteChunk(png, "IEND", nullptr, 0);
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) error = stream.error.empty() ? "out of memory" : stream.error;
  return ok;
}

}  // namespace

bool TallRowIsBlank(const VideoState& video, const uint8_t* cells) {
  uint8_t rgb[16][3];
  TextPalette(video, rgb);
  const GlyphShows shows(video, TextCellHeight(video));
  return (ColoursShown(shows, cells) & ~BlackColours(rgb)) == 0;
}

bool WriteTallPicture(FILE* file, const VideoState& video, const TallRows& rows, bool trim,
                      std::string& error, size_t whole_limit) {
  const int cell_height = TextCellHeight(video);
  const int screen_rows = TextRowsShown(video);
  const size_t total = rows.kept + static_cast<size_t>(screen_rows);
  uint8_t rgb[16][3];
  TextPalette(video, rgb);
  const GlyphShows shows(video, cell_height);
  const Rows all{video, rows};

  // The colours each row shows; with `trim`, the rows below the last that
  // shows more than black are left out.
  std::vector<uint32_t> row_colours(total);
  for (size_t r = 0; r < total; ++r) row_colours[r] = ColoursShown(shows, all.Cells(r));
  size_t written = total;
  if (trim) {
    const uint32_t black = BlackColours(rgb);
    while (written > 1 && (row_colours[written - 1] & ~black) == 0) --written;
  }
  // Lines below the screen's rows (none in the modes the BIOS sets) are
  // black, as on the screen.
  const int black_lines = trim ? 0 : kScreenLines - screen_rows * cell_height;
  if (static_cast<uint64_t>(written) * cell_height + black_lines > PNG_UINT_31_MAX) {
    error = "the picture would be too tall for a PNG";
    return false;
  }
  uint32_t shown = 0;
  for (size_t r = 0; r < written; ++r) shown |= row_colours[r];
  // The cursor shows in its cell's foreground.
  const size_t cursor_row = rows.kept + static_cast<size_t>(video.cursor_row);
  if (video.cursor_row < screen_rows && cursor_row < written) {
    for (int l = 0; l < cell_height; ++l) {
      if (CursorColumnOnLine(video, true, video.cursor_row, l) >= 0) {
        shown |= 1u << (all.Cells(cursor_row)[video.cursor_column * 2 + 1] & 0x0F);
        break;
      }
    }
  }
  const Palette palette(rgb, shown, black_lines > 0);
  return Encode(file, all, written, black_lines, palette, whole_limit, error);
}

void WriteTallSnapshot(const std::string& path, bool trim) {
  const VideoState video = CurrentVideo();
  // Nothing is kept in the picture mode: the screen is the whole of it.
  if (video.mode == kGraphicsMode) {
    WriteSnapshot(path);
    return;
  }
  std::string error;
  OutputFile file;
  const TallRows rows{CurrentScrollback().rows, ScrollbackRow};
  if (!file.Open(path, error) || !WriteTallPicture(file.Stream(), video, rows, trim, error) ||
      !file.Commit(error)) {
    std::fprintf(stderr, "%s: cannot write the tall snapshot %s: %s\n", ProgramName().c_str(),
                 QuoteForMessage(path).c_str(), error.c_str());
  }
}
