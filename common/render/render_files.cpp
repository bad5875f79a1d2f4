// The settings chunk of a rendered picture, the thumbnails and the index.
#include "render_files.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "output_file.h"
#include "vga_render.h"

namespace {

// The width of a thumbnail: a quarter of a text picture's 720 dots.
constexpr int kThumbnailWidth = 180;

// The handler libpng calls on a fatal error. It stores the message in the string given to
// png_create_read_struct, keeping the first one if several come, then jumps to the setjmp of the
// function that is reading. libpng does not allow an error handler to return, hence the jump.
[[noreturn]] void ReadError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error && error->empty()) *error = message;
  png_longjmp(png, 1);
}

// Takes the place of libpng's default handler, which would print each warning on the error output.
void NoWarning(png_structp, png_const_charp) {}

// A PNG opened for reading, its header read.
struct PngReader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // libpng holds the address of this string as its error pointer, so the reader has to stay where
  // it is while `png` lives.
  std::string error;

  // Runs on every return of the function holding the reader, the return after an error jump
  // included, so the early returns need no cleanup. Either pointer may still be null when opening
  // stopped halfway.
  ~PngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

// Escapes for both element text and quoted attribute values, which is why both kinds of quote are
// replaced. Other bytes pass unchanged.
void AppendEscaped(std::string& out, const std::string& text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

// A name as the href of a link: every byte but the unreserved ones and
// the slash percent-encoded, so that no name reads as markup or a scheme.
std::string Href(const std::string& name) {
  std::string out;
  // The bytes are taken as unsigned because isalnum is undefined for negative values, and a
  // negative char would print as more than two digits.
  for (const unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      // Room for the percent sign, two digits and the closing NUL: a space becomes %20.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  // A name that begins with a colon-bearing part is kept a relative path.
  return "./" + out;
}

}  // namespace

// The text stored in the picture under kSettingsKeyword, the first if there are several. Every
// failure also gives an empty string, so a caller cannot tell an unreadable file from a picture
// without settings.
std::string PictureSettings(const std::string& path) {
  PngReader r;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) return "";
  uint8_t signature[8];
  if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return "";
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.error, ReadError, NoWarning);
  if (!r.png) return "";
  r.info = png_create_info_struct(r.png);
  if (!r.info) return "";
  if (setjmp(png_jmpbuf(r.png))) return "";
  // Lifts libpng's default limit of a million lines, which a tall picture can pass.
  png_set_user_limits(r.png, 0x7fffffff, 0x7fffffff);
  png_init_io(r.png, r.file);
  // The signature check above has already consumed eight bytes; libpng must know this or it would
  // look for the signature again.
  png_set_sig_bytes(r.png, 8);
  // Reads the chunks up to the image data and stops there, so no dots are decoded, and only texts
  // stored ahead of them are found.
  png_read_info(r.png, r.info);
  png_textp text = nullptr;
  int count = 0;
  png_get_text(r.png, r.info, &text, &count);
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(text[i].key, kSettingsKeyword) == 0)
      return std::string(text[i].text, text[i].text_length);
  }
  return "";
}

// Shrinks the top of `picture` by averaging blocks of dots and writes the result as a PNG. Only
// the rows used are decoded, so the cost does not grow with the full height of a tall picture.
bool WriteThumbnail(const std::string& picture, const std::string& thumbnail, std::string& error) {
  PngReader r;
  r.file = std::fopen(picture.c_str(), "rb");
  if (!r.file) {
    error = std::strerror(errno);
    return false;
  }
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.error, ReadError, NoWarning);
  r.info = r.png ? png_create_info_struct(r.png) : nullptr;
  if (!r.info) {
    error = "out of memory";
    return false;
  }
  std::vector<uint8_t> rgb;
  int width = 0;
  int height = 0;
  int rows = 0;
  if (setjmp(png_jmpbuf(r.png))) {
    error = r.error;
    return false;
  }
  png_set_user_limits(r.png, 0x7fffffff, 0x7fffffff);
  png_init_io(r.png, r.file);
  png_read_info(r.png, r.info);
  width = static_cast<int>(png_get_image_width(r.png, r.info));
  height = static_cast<int>(png_get_image_height(r.png, r.info));
  // These four turn palette, grey, 16-bit and transparent pictures alike into three bytes a dot,
  // the layout the averaging below indexes.
  png_set_expand(r.png);
  png_set_strip_16(r.png);
  png_set_strip_alpha(r.png);
  png_set_gray_to_rgb(r.png);
  // Brings `info` up to date with the conversions, so that the row size checked next is that of
  // the converted rows.
  png_read_update_info(r.png, r.info);
  if (width <= 0 || height <= 0 || png_get_rowbytes(r.png, r.info) != static_cast<size_t>(width) * 3) {
    error = "not a picture of the render";
    return false;
  }
  // The top of the picture, a screen's shape (9:5), a quarter across.
  rows = std::min(height, width * 5 / 9);
  // A 720 by 16000 picture gives 720 * 5 / 9 = 400 rows, or 864,000 bytes here.
  rgb.resize(static_cast<size_t>(width) * rows * 3);
  for (int y = 0; y < rows; ++y)
    png_read_row(r.png, rgb.data() + static_cast<size_t>(y) * width * 3, nullptr);
  // A picture narrower than a thumbnail keeps its own width and is never enlarged.
  const int tw = std::min(kThumbnailWidth, width);
  // 400 rows at 720 across become 400 * 180 / 720 = 100. A picture of 3 rows would come to 0, so
  // one row is the least.
  const int th = std::max(1, rows * tw / width);
  // Allocated after the last row is read, so no error jump can pass over this vector.
  std::vector<uint8_t> small(static_cast<size_t>(tw) * th * 3);
  for (int y = 0; y < th; ++y) {
    // Each thumbnail dot averages the source block from (x0, y0) up to but not including (x1, y1).
    // From 720 by 400 to 180 by 100, dot (10, 5) covers columns 40 to 43 and rows 20 to 23.
    const int y0 = y * rows / th;
    const int y1 = std::max(y0 + 1, (y + 1) * rows / th);
    for (int x = 0; x < tw; ++x) {
      const int x0 = x * width / tw;
      const int x1 = std::max(x0 + 1, (x + 1) * width / tw);
      for (int c = 0; c < 3; ++c) {
        // Each colour channel is averaged by itself, and the division rounds down.
        unsigned sum = 0;
        for (int sy = y0; sy < y1; ++sy) {
          for (int sx = x0; sx < x1; ++sx) sum += rgb[(static_cast<size_t>(sy) * width + sx) * 3 + c];
        }
        small[(static_cast<size_t>(y) * tw + x) * 3 + c] =
            static_cast<uint8_t>(sum / static_cast<unsigned>((y1 - y0) * (x1 - x0)));
      }
    }
  }
  Frame frame;
  frame.width = tw;
  frame.height = th;
  frame.rgb = std::move(small);
  return WritePng(frame, thumbnail, error);
}

// Builds the whole page in memory, one table row an entry in the order given. An entry with a
// failure shows that text in place of its thumbnail, and its name without links.
std::string IndexPage(const std::vector<IndexEntry>& entries) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>ombrisk render</title>\n"
      "<style>body{font-family:sans-serif;background:#111;color:#ddd}"
      "a{color:#8cf}table{border-collapse:collapse}td{padding:6px;vertical-align:top;"
      "border-bottom:1px solid #333}img{image-rendering:pixelated}.failed{color:#f88}</style>\n"
      "</head>\n<body>\n<h1>ombrisk render</h1>\n<table>\n"
      "<tr><th>Picture</th><th>File</th><th>Title</th><th>Author</th><th>Group</th><th>Date</th></tr>\n";
  for (const IndexEntry& e : entries) {
    page += "<tr><td>";
    if (!e.failure.empty()) {
      page += "<span class=\"failed\">";
      AppendEscaped(page, e.failure);
      page += "</span>";
    } else {
      page += "<a href=\"";
      AppendEscaped(page, Href(e.picture));
      page += "\"><img src=\"";
      AppendEscaped(page, Href(e.thumbnail));
      page += "\" alt=\"";
      AppendEscaped(page, e.name);
      page += "\" loading=\"lazy\"></a>";
    }
    page += "</td><td>";
    if (e.failure.empty()) {
      page += "<a href=\"";
      AppendEscaped(page, Href(e.picture));
      page += "\">";
      AppendEscaped(page, e.name);
      page += "</a>";
      if (!e.video.empty()) {
        page += "<br><a href=\"";
        AppendEscaped(page, Href(e.video));
        page += "\">video</a>";
      }
    } else {
      AppendEscaped(page, e.name);
    }
    // Each pass closes the cell before it and opens the next, which leaves the date's cell open
    // after the loop; the comments therefore land under the date.
    for (const std::string* field : {&e.title, &e.author, &e.group, &e.date}) {
      page += "</td><td>";
      AppendEscaped(page, *field);
    }
    if (!e.comments.empty()) {
      page += "<br>";
      for (const std::string& line : e.comments) {
        page += "<br>";
        AppendEscaped(page, line);
      }
    }
    page += "</td></tr>\n";
  }
  page += "</table>\n</body>\n</html>\n";
  return page;
}

// The steps run in order and stop at the first failure, so the file is committed only once the
// whole page has been accepted by the stream. The comma expression sets `error` and yields false.
bool WriteIndex(const std::string& folder, const std::vector<IndexEntry>& entries, std::string& error) {
  const std::string page = IndexPage(entries);
  OutputFile out;
  return out.Open(folder + "/index.html", error) &&
         (std::fwrite(page.data(), 1, page.size(), out.Stream()) == page.size() ||
          (error = "the write failed", false)) &&
         out.Commit(error);
}
