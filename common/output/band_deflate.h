// One zlib stream compressed in bands side by side, for pictures too large
// to compress at a good level in the time one core takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <vector>

// The stream is cut into bands of kBandBytes, each compressed on a thread
// of its own with the 32 KiB before it as its dictionary and ended on a
// byte boundary by a sync flush (the last one finishes the stream), so that
// the bands' outputs joined in order are the one zlib stream a single
// deflate of the whole would be, a few bytes larger, with the Adler-32 of
// the whole at its end.  At most a few bands are held at a time.
class BandDeflate {
 public:
  static constexpr size_t kBandBytes = size_t{256} << 10;

  // `write` takes the compressed stream in order, a piece at a time; when
  // it returns false the stream stops there.
  BandDeflate(int level, std::function<bool(const uint8_t* data, size_t size)> write);
  // Waits for the bands still being compressed.
  ~BandDeflate();
  BandDeflate(const BandDeflate&) = delete;
  BandDeflate& operator=(const BandDeflate&) = delete;

  // Appends bytes to the stream; false once the stream has stopped.
  bool Add(const uint8_t* data, size_t size);
  // Ends the stream and writes what is left; false when zlib or a write
  // failed (then the output is incomplete).
  bool Finish();

 private:
  struct Band;
  void Submit(bool last);
  void WriteOldest();

  int level_;
  std::function<bool(const uint8_t*, size_t)> write_;
  size_t most_in_flight_;
  std::vector<uint8_t> current_;
  std::vector<uint8_t> history_;  // the last 32 KiB handed to a band
  size_t bands_ = 0;
  unsigned long adler_ = 1;
  bool ok_ = true;
  std::deque<std::unique_ptr<Band>> in_flight_;
};
