// Bands of one zlib stream compressed side by side.  The first band is
// compressed with the zlib header and each later one as raw deflate primed
// with the 32 KiB before it, so that its matches reach back into the band
// before as a single stream's would; every band but the last ends with a
// sync flush, which closes its last block on a byte boundary without
// ending the stream.  The Adler-32 of the whole, combined from the bands'
// own, ends the stream.
#include "band_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>

namespace {

constexpr size_t kWindowBytes = size_t{1} << 15;

}  // namespace

struct BandDeflate::Band {
  std::vector<uint8_t> input;
  std::vector<uint8_t> dictionary;
  std::vector<uint8_t> output;
  bool first = false;
  bool last = false;
  size_t input_size = 0;
  unsigned long adler = 1;  // of the input alone
  bool compressed = false;
  std::future<void> done;

  void Compress(int level) {
    input_size = input.size();
    adler = adler32_z(1, input.data(), input.size());
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, first ? 15 : -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    bool ok = dictionary.empty() ||
              deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size())) == Z_OK;
    // Room for the whole output and the flush's empty block.
    output.resize(deflateBound(&z, input.size()) + 16);
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = output.data();
    z.avail_out = static_cast<uInt>(output.size());
    const int result = ok ? deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
    ok = ok && z.avail_in == 0 && (last ? result == Z_STREAM_END : result == Z_OK);
    output.resize(output.size() - z.avail_out);
    deflateEnd(&z);
    compressed = ok;
    // The input is no longer needed while the band waits to be written.
    std::vector<uint8_t>().swap(input);
  }
};

BandDeflate::BandDeflate(int level, std::function<bool(const uint8_t* data, size_t size)> write)
    : level_(level), write_(std::move(write)) {
  // ombrisk's render, running several pictures at once, sets how many
  // threads each may take (ZOVAR_DEFLATE_THREADS); the bands, and so the
  // stream, are the same however many compress them.
  unsigned threads = std::thread::hardware_concurrency();
  if (const char* limit = std::getenv("ZOVAR_DEFLATE_THREADS")) {
    const long n = std::strtol(limit, nullptr, 10);
    if (n > 0) threads = static_cast<unsigned>(std::min<long>(n, 8));
  }
  most_in_flight_ = std::clamp<size_t>(threads, 1, 8);
  current_.reserve(kBandBytes);
}

BandDeflate::~BandDeflate() {
  for (const auto& band : in_flight_) band->done.wait();
}

bool BandDeflate::Add(const uint8_t* data, size_t size) {
  while (ok_ && size > 0) {
    const size_t take = std::min(size, kBandBytes - current_.size());
    current_.insert(current_.end(), data, data + take);
    data += take;
    size -= take;
    if (current_.size() == kBandBytes) Submit(false);
  }
  return ok_;
}

bool BandDeflate::Finish() {
  if (ok_) Submit(true);
  while (!in_flight_.empty()) WriteOldest();
  return ok_;
}

void BandDeflate::Submit(bool last) {
  auto band = std::make_unique<Band>();
  band->first = bands_++ == 0;
  band->last = last;
  band->dictionary = history_;
  // The next band's dictionary: the last 32 KiB of the stream so far.
  const size_t keep = std::min(kWindowBytes, current_.size());
  if (keep == kWindowBytes) history_.clear();
  history_.insert(history_.end(), current_.end() - static_cast<std::ptrdiff_t>(keep), current_.end());
  if (history_.size() > kWindowBytes) {
    history_.erase(history_.begin(), history_.end() - static_cast<std::ptrdiff_t>(kWindowBytes));
  }
  band->input = std::move(current_);
  current_ = std::vector<uint8_t>();
  if (!last) current_.reserve(kBandBytes);
  Band* job = band.get();
  band->done = std::async(std::launch::async, [job, level = level_] { job->Compress(level); });
  in_flight_.push_back(std::move(band));
  while (in_flight_.size() > most_in_flight_) WriteOldest();
}

void BandDeflate::WriteOldest() {
  std::unique_ptr<Band> band = std::move(in_flight_.front());
  in_flight_.pop_front();
  band->done.wait();
  if (!band->compressed) ok_ = false;
  if (ok_ && !band->first)
    adler_ = adler32_combine(adler_, band->adler, static_cast<z_off_t>(band->input_size));
  if (ok_ && band->first) adler_ = band->adler;
  // A stream of one band is a whole zlib stream, its Adler-32 written by
  // zlib; the last of several ends with the one combined here.
  if (ok_ && band->last && !band->first) {
    for (int shift = 24; shift >= 0; shift -= 8)
      band->output.push_back(static_cast<uint8_t>(adler_ >> shift));
  }
  if (ok_ && !write_(band->output.data(), band->output.size())) ok_ = false;
}
