/*
 * Converts indexed pictures to and from run-length encoded 256-colour PCX data. EncodePcx first
 * turns the pixels into a list of tokens, because their total size must be known, and perhaps
 * stretched by Pad, before any byte is written. Padding changes how the pixels are cut into tokens
 * but not what they decode to. DecodePcx reads the header, takes the palette from the end and
 * unpacks everything between line by line.
 */
#include "pcx_format.h"

#include <algorithm>
#include <string>

namespace {

// The count shares its byte with the two top bits that mark a run, which leaves six bits for it.
constexpr int kMaxRun = 63;

// One unit of the compressed data: a literal byte (below 0xC0, written as
// itself) or a run (a count byte 0xC0 + count, then the value).
struct PcxToken {
  std::uint8_t value;
  int count;
  bool literal;
};

std::size_t TokenBytes(const PcxToken& token) { return token.literal ? 1 : 2; }

// The plain encoding, line by line, so that no run crosses a line end.
std::vector<PcxToken> EncodeLines(const IndexedImage& image) {
  std::vector<PcxToken> tokens;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* line = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    int x = 0;
    while (x < image.width) {
      int count = 1;
      while (x + count < image.width && count < kMaxRun && line[x + count] == line[x]) ++count;
      // A single pixel of 0xC0 or more would read as a count byte, so it becomes a run of one:
      // 0xC5 is stored as C1 C5.
      tokens.push_back({line[x], count, count == 1 && line[x] < 0xC0});
      x += count;
    }
  }
  return tokens;
}

std::size_t EncodedBytes(const std::vector<PcxToken>& tokens) {
  // The palette part includes its marker byte, so it is 769 bytes long.
  std::size_t bytes = kPcxHeaderBytes + kPcxPaletteBytes;
  for (const PcxToken& token : tokens) bytes += TokenBytes(token);
  return bytes;
}

// Grows the encoding by `extra` bytes: first literals become runs of one
// (one byte each), then runs are split into shorter runs (two bytes per
// split), both from the start of the picture.
void Pad(std::vector<PcxToken>& tokens, std::size_t natural, std::size_t exact, const std::string& file) {
  // The caller has already refused a picture whose natural size is above the exact one; otherwise
  // this would wrap around.
  const std::size_t extra = exact - natural;
  std::size_t literals = 0, splits = 0;
  for (const PcxToken& token : tokens) {
    if (token.literal)
      ++literals;
    else
      splits += static_cast<std::size_t>(token.count - 1);
  }
  std::size_t rewrite = std::min(literals, extra);
  // Splits add two bytes each, so an odd remainder is made even by leaving one literal as it is.
  // With 3 literals and 4 extra bytes, 2 literals are rewritten and 1 run is split.
  if ((extra - rewrite) % 2 != 0 && rewrite > 0) --rewrite;
  std::size_t split = (extra - rewrite) / 2;
  // An odd remainder is left only when there are no literals to adjust with.
  if ((extra - rewrite) % 2 != 0 || split > splits) {
    const std::size_t largest = natural + literals + 2 * splits;
    Fail(file, "cannot be padded to exactly " + std::to_string(exact) + " bytes: its encoding is " +
                   std::to_string(natural) + " bytes and padding reaches at most " + std::to_string(largest) +
                   (extra % 2 != 0 && literals == 0 ? " in steps of 2" : ""));
  }

  std::vector<PcxToken> padded;
  padded.reserve(tokens.size() + rewrite + split);
  for (PcxToken token : tokens) {
    if (token.literal && rewrite > 0) {
      token.literal = false;
      --rewrite;
    }
    // A rewritten literal has a count of 1 and so passes by unsplit.
    if (!token.literal && token.count > 1 && split > 0) {
      // One split makes two pieces, and no piece may be empty, hence both limits.
      const int pieces = static_cast<int>(std::min<std::size_t>(token.count, split + 1));
      split -= static_cast<std::size_t>(pieces - 1);
      for (int piece = 0; piece < pieces; ++piece) {
        // The first pieces take the remainder: 10 pixels in 4 pieces become 3, 3, 2 and 2.
        const int count = token.count / pieces + (piece < token.count % pieces ? 1 : 0);
        padded.push_back({token.value, count, false});
      }
    } else {
      padded.push_back(token);
    }
  }
  tokens = std::move(padded);
}

// Low byte first: 319 (0x013F) is stored as 3F 01.
void PutWord(Bytes& bytes, std::size_t offset, int value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

int Word(const Bytes& bytes, std::size_t offset) { return bytes[offset] | bytes[offset + 1] << 8; }

}  // namespace

// An exact_size of 0 asks for the natural size.
Bytes EncodePcx(const IndexedImage& image, std::size_t exact_size, const std::string& file) {
  if (image.width < 1 || image.height < 1 || image.width > 0xFFFF || image.height > 0xFFFF)
    Fail(file, "size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                   " cannot be stored in a PCX file");
  if (image.width % 2 != 0) {
    Fail(file, "is " + std::to_string(image.width) +
                   " pixels wide; a PCX line must be an even number of bytes, so the width must be even");
  }
  std::vector<PcxToken> tokens = EncodeLines(image);
  const std::size_t natural = EncodedBytes(tokens);
  if (exact_size != 0) {
    if (natural > exact_size) {
      Fail(file, "encodes to " + std::to_string(natural) + " bytes, more than the required " +
                     std::to_string(exact_size));
    }
    Pad(tokens, natural, exact_size, file);
  }

  Bytes pcx(kPcxHeaderBytes, 0);
  pcx[0] = 10;  // ZSoft
  pcx[1] = 5;   // version with a 256-colour palette at the end
  pcx[2] = 1;   // run-length encoding
  pcx[3] = 8;   // bits per pixel
  // The window holds the last column and row, not the size: a width of 320 is stored as 319. Its
  // first column and row, at offsets 4 and 6, stay zero.
  PutWord(pcx, 8, image.width - 1);
  PutWord(pcx, 10, image.height - 1);
  PutWord(pcx, 12, image.width);
  PutWord(pcx, 14, image.height);
  pcx[65] = 1;  // planes
  PutWord(pcx, 66, image.width);
  PutWord(pcx, 68, 1);  // palette type: colour
  for (const PcxToken& token : tokens) {
    if (!token.literal) pcx.push_back(static_cast<std::uint8_t>(0xC0 | token.count));
    pcx.push_back(token.value);
  }
  pcx.push_back(12);
  pcx.insert(pcx.end(), image.palette.begin(), image.palette.end());
  // Fills a short palette with zeros and cuts off a long one, so that the size is the one computed
  // from the tokens, and the marker is found at 769 bytes from the end.
  pcx.resize(EncodedBytes(tokens), 0);
  return pcx;
}

IndexedImage DecodePcx(const Bytes& pcx, const std::string& file) {
  // This also keeps the header reads below within the data and the palette offset from wrapping
  // around.
  if (pcx.size() < kPcxHeaderBytes + kPcxPaletteBytes) Fail(file, "is too short for a 256-colour PCX file");
  if (pcx[0] != 10 || pcx[2] != 1) Fail(file, "is not a run-length encoded PCX file");
  if (pcx[1] != 5 || pcx[3] != 8 || pcx[65] != 1)
    Fail(file, "is not a 256-colour PCX file (version 5, 8 bits per pixel, one plane)");
  const std::size_t palette_at = pcx.size() - kPcxPaletteBytes;
  if (pcx[palette_at] != 12) Fail(file, "has no palette marker 12 before its last 768 bytes");

  IndexedImage image;
  // Both ends belong to the window, hence the + 1. An end before its start gives a size below 1,
  // which is refused below.
  image.width = Word(pcx, 8) - Word(pcx, 4) + 1;
  image.height = Word(pcx, 10) - Word(pcx, 6) + 1;
  const int line_bytes = Word(pcx, 66);
  if (image.width < 1 || image.height < 1 || line_bytes < image.width)
    Fail(file, "has a bad window or bytes per line");
  image.palette.assign(pcx.begin() + static_cast<std::ptrdiff_t>(palette_at) + 1, pcx.end());

  // Holds unpacked bytes across lines, since other encoders may let a run cross a line end. With
  // 320 bytes per line, a run of 5 starting at byte 318 leaves 3 for the next line.
  Bytes line;
  std::size_t at = kPcxHeaderBytes;
  for (int y = 0; y < image.height; ++y) {
    while (line.size() < static_cast<std::size_t>(line_bytes)) {
      // Pixel data must stop at the palette marker, or colours would be read as pixels.
      if (at >= palette_at) Fail(file, "ends in the middle of line " + std::to_string(y));
      const std::uint8_t b = pcx[at++];
      if (b < 0xC0) {
        line.push_back(b);
        continue;
      }
      if (at >= palette_at) Fail(file, "ends in the middle of a run");
      // A count byte of 0xC0 means zero pixels: its value byte is consumed and nothing is added.
      line.insert(line.end(), b & 0x3F, pcx[at++]);
    }
    // Bytes beyond the width are padding of the stored line and are dropped.
    image.pixels.insert(image.pixels.end(), line.begin(), line.begin() + image.width);
    line.erase(line.begin(), line.begin() + line_bytes);
  }
  return image;
}
