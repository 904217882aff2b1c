// The PNG encoder's choice of row filter and compressor for one picture, made by
// trying them on a sample of its rows: a few blocks of consecutive rows spread
// over the picture (so that string matches with the row above are seen), at most
// 64 KB (28 of the 487 rows of a 790-pixel-wide RGB strip).
//
// Each fixed filter is applied to the sample, and the one whose bytes have the
// least entropy (what a Huffman code needs) is kept. Then the sample is compressed
// with libdeflate after that filter, after no filter (string matching likes
// unfiltered flat areas and text) and after the per-row choice among the five
// (pages that mix text and pictures); zlib's Huffman-only mode after the kept
// filter is judged by its entropy estimate instead (compressing would cost most
// on the very pages where it loses). The smallest wins. Callable from any thread.
//
// The strips of one picture are alike more often than not, and the compression
// trials are most of the choice's cost (a fifth of a photo page's slicing). The
// strips of a picture share a PngCodingMemo: the first strip (the reference) is
// tried in full and its choice kept with the statistics it was made on (the
// pixel layout, the fixed filter the entropy estimate picked, and that estimate
// per sample byte); a later strip whose statistics match takes that choice
// without the compression trials, and one whose differ is tried in full. Each
// strip is compared with the reference alone, never with whichever strip ended
// last, so a picture's strips come out the same bytes however the encoding
// threads interleave (content names depend on it).
#ifndef TESSELLON_IMAGING_PNG_CODING_CHOICE_H_
#define TESSELLON_IMAGING_PNG_CODING_CHOICE_H_

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "imaging/argb_pixels.h"
#include "imaging/png_colours.h"
#include "imaging/png_deflate.h"
#include "imaging/png_encoder.h"

namespace tessellon {

struct PngCoding {
  int filter = 0;  // a PNG filter type 0-4, or 5 for the per-row adaptive choice
  bool huffmanOnly = false;
};

// The reference strip's choice, shared by the strips of one picture; any
// thread may use it (it has a lock of its own). See above.
class PngCodingMemo {
 public:
  // What a sample's statistics were, and the coding chosen for them.
  struct Entry {
    PngColourType type = PngColourType::kRgba;
    int bitDepth = 8;
    int estimatedFilter = 0;  // the fixed filter of the least entropy
    double bitsPerByte = 0;   // that filter's entropy estimate per sample byte
    PngCoding coding;
  };
  // Kept by the reference strip once tried in full.
  void Keep(const Entry& entry);
  // Called once the reference strip is encoded, whether it kept an entry or
  // not (a coding fixed by the options, a failure): Find waits for it.
  void Close();
  // The reference's coding when its statistics match `sample`'s: the same
  // layout and estimated filter, and an estimate within kTolerance of it.
  // Waits until the reference is closed (at most kWait; then nothing).
  std::optional<PngCoding> Find(const Entry& sample) const;

  // How far apart two estimates per byte may be, as a share of the kept one,
  // for the strips to count as alike.
  static constexpr double kTolerance = 0.05;
  static constexpr std::chrono::seconds kWait{30};

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable closed_;
  bool isClosed_ = false;
  std::optional<Entry> reference_;
};

// A strip's part in its picture's memo: none (no memo), the reference, or a
// strip that compares with the reference.
struct PngCodingShare {
  PngCodingMemo* memo = nullptr;
  bool reference = false;
};

// The coding for `picture` in the layout `plan` (`index` for palettes). A fixed
// filter or compressor in `options` is kept; only what is kMeasured is tried.
// With a `share`, the reference keeps its choice and another strip alike it
// takes that choice without the compression trials, which run on `compressor`.
PngCoding ChoosePngCoding(const ArgbPixels& picture, const PngColourPlan& plan,
                          const PaletteIndex* index, const PngOptions& options,
                          LibdeflateCompressor& compressor, const PngCodingShare& share = {});

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PNG_CODING_CHOICE_H_
