/*
 * Picks a PngCoding for one picture. It filters a sample of rows with each candidate filter, ranks
 * the filters by entropy estimate, then deflates the sample after the best filter, after no filter
 * and after the per-row choice. SampleBlocks decides which rows form the sample, and DeflatedSize
 * turns each libdeflate trial into a byte count. PngCodingMemo carries one strip's result to the
 * others: the reference calls Keep and then Close, and every other strip's Find waits for Close
 * before comparing its statistics with the kept ones.
 */
#include "imaging/png_coding_choice.h"

#include <algorithm>
#include <vector>

#include "imaging/png_deflate.h"
#include "imaging/png_filters.h"

namespace tessellon {

namespace {

constexpr std::size_t kSampleBytes = std::size_t{64} << 10;
constexpr int kMaxSampleRows = 32;
constexpr int kBlockRows = 8;

struct RowBlock {
  int first = 0;
  int count = 0;
};

// Blocks of consecutive rows spread evenly over `height` rows.
std::vector<RowBlock> SampleBlocks(int height, std::size_t rowBytes) {
  // Rows needed to reach kSampleBytes, rounded up; an RGB row 790 pixels wide is 2370 bytes, so 28
  // rows.
  const std::size_t wanted = (kSampleBytes + rowBytes - 1) / rowBytes;
  const int rows = static_cast<int>(std::clamp<std::size_t>(wanted, 2, kMaxSampleRows));
  // A picture no taller than the sample is sampled whole, as one block.
  if (rows >= height) return {{0, height}};
  // Blocks of at most kBlockRows rows, each `length` long: 28 rows of a 487-row picture make 4
  // blocks of 7, centred at rows 60, 182, 304 and 426, so starting at 57, 179, 301 and 423.
  const int blocks = (rows + kBlockRows - 1) / kBlockRows;
  const int length = (rows + blocks - 1) / blocks;
  std::vector<RowBlock> result;
  for (int b = 0; b < blocks; ++b) {
    // Block centres at (2b + 1) / (2 blocks) of the height.
    const std::int64_t centre = static_cast<std::int64_t>(height) * (2 * b + 1) / (2 * blocks);
    // The block is clamped so that all of its rows lie inside the picture.
    const int first =
        static_cast<int>(std::clamp<std::int64_t>(centre - length / 2, 0, height - length));
    // A block that would start inside the one before is dropped, so no row is sampled twice.
    if (!result.empty() && first < result.back().first + result.back().count) continue;
    result.push_back({first, length});
  }
  return result;
}

std::size_t DeflatedSize(LibdeflateCompressor& compressor, const std::vector<std::uint8_t>& data,
                         int level) {
  std::vector<std::uint8_t> out;
  // A failed compression counts as the largest size, so it never wins a trial.
  return compressor.Deflate(data.data(), data.size(), level, out) ? out.size() : ~std::size_t{0};
}

}  // namespace

void PngCodingMemo::Keep(const Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  reference_ = entry;
}

void PngCodingMemo::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag is set under the lock so that a Find waiting on the condition sees it; the notify
    // follows the unlock.
    isClosed_ = true;
  }
  closed_.notify_all();
}

std::optional<PngCoding> PngCodingMemo::Find(const Entry& sample) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate returns at once when already closed; false means kWait passed unclosed, and the
  // strip is then tried in full.
  if (!closed_.wait_for(lock, kWait, [this] { return isClosed_; })) return std::nullopt;
  // No kept entry (the reference closed without Keep), another layout or another estimated filter:
  // no match.
  if (!reference_ || reference_->type != sample.type || reference_->bitDepth != sample.bitDepth ||
      reference_->estimatedFilter != sample.estimatedFilter) {
    return std::nullopt;
  }
  // The tolerance is relative to the kept estimate: with 4.0 bits a byte kept, 0.2 either way is
  // allowed, so 4.15 matches and 4.25 does not.
  const double apart = sample.bitsPerByte - reference_->bitsPerByte;
  const double allowed = kTolerance * reference_->bitsPerByte;
  if (apart > allowed || -apart > allowed) return std::nullopt;
  return reference_->coding;
}

PngCoding ChoosePngCoding(const ArgbPixels& picture, const PngColourPlan& plan,
                          const PaletteIndex* index, const PngOptions& options,
                          LibdeflateCompressor& compressor, const PngCodingShare& share) {
  const bool measureFilter = options.filter == PngFilter::kMeasured;
  const bool measureCompressor = options.compressor == PngCompressor::kMeasured;
  PngCoding coding;
  coding.filter = measureFilter ? 0 : static_cast<int>(options.filter);
  coding.huffmanOnly = options.compressor == PngCompressor::kHuffmanOnly;
  // Both fixed by the options: nothing is sampled.
  if (!measureFilter && !measureCompressor) return coding;

  // The sample, filtered by each candidate, and with the per-row adaptive choice
  // among them (when the filter is measured).
  const std::size_t rowBytes = plan.RowBytes(picture.width);
  const std::size_t step = plan.FilterStep();
  std::vector<int> candidates;
  // A measured filter tries every fixed type; a fixed one is the only candidate, and it may be the
  // adaptive choice.
  if (measureFilter) {
    for (int type = 0; type < kPngFilterTypes; ++type) candidates.push_back(type);
  } else {
    candidates.push_back(coding.filter);
  }
  // One growing buffer per candidate, each row in it a filter-type byte followed by rowBytes
  // bytes.
  std::vector<std::vector<std::uint8_t>> filtered(candidates.size());
  std::vector<std::uint8_t> adaptive;
  std::vector<std::uint8_t> up(rowBytes), row(rowBytes);
  for (const RowBlock& block : SampleBlocks(picture.height, rowBytes)) {
    // The row above a block is packed so its first row filters against real data; at the top it is
    // zeros, as PNG treats the row above the first.
    if (block.first > 0) {
      PackPngRow(plan, index, picture.Row(block.first - 1), picture.width, up.data());
    } else {
      std::fill(up.begin(), up.end(), std::uint8_t{0});
    }
    for (int y = block.first; y < block.first + block.count; ++y) {
      PackPngRow(plan, index, picture.Row(y), picture.width, row.data());
      std::uint64_t bestCost = ~std::uint64_t{0};
      std::size_t bestRow = 0;
      for (std::size_t c = 0; c < candidates.size(); ++c) {
        std::vector<std::uint8_t>& out = filtered[c];
        out.resize(out.size() + rowBytes + 1);
        std::uint8_t* at = out.data() + out.size() - (rowBytes + 1);
        if (candidates[c] == static_cast<int>(PngFilter::kAdaptive)) {
          FilterPngRowAdaptive(row.data(), up.data(), rowBytes, step, at);
        } else {
          FilterPngRow(candidates[c], row.data(), up.data(), rowBytes, step, at);
        }
        // The filter byte is left out of the cost; the strict less-than keeps the lower candidate
        // on ties.
        const std::uint64_t cost = PngRowCost(at + 1, rowBytes);
        if (cost < bestCost) bestCost = cost, bestRow = c;
      }
      // The cheapest candidate's row, filter byte included, is appended to the per-row sample.
      if (measureFilter) {
        const std::vector<std::uint8_t>& chosen = filtered[bestRow];
        adaptive.insert(adaptive.end(), chosen.end() - static_cast<std::ptrdiff_t>(rowBytes + 1),
                        chosen.end());
      }
      // The current row becomes the next row's row above; the old buffer is overwritten by the
      // next PackPngRow.
      std::swap(up, row);
    }
  }

  // The fixed filter whose bytes a Huffman code packs tightest: the entropy of
  // its bytes is within a percent or so of what Huffman-only compression writes.
  std::size_t best = 0, bestEstimate = ~std::size_t{0};
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    std::uint64_t counts[256] = {};
    // The counts include the filter-type bytes, which are compressed with the rest.
    for (std::uint8_t b : filtered[c]) ++counts[b];
    const std::size_t estimate = HuffmanEstimate(counts);
    if (estimate < bestEstimate) best = c, bestEstimate = estimate;
  }
  coding.filter = candidates[best];
  // True for kHuffmanOnly and for a measured compressor, which keeps Huffman-only unless a deflate
  // trial beats its estimate.
  coding.huffmanOnly = options.compressor != PngCompressor::kDeflate;
  if (options.compressor == PngCompressor::kHuffmanOnly) return coding;

  // A strip alike the reference takes its coding untried.
  PngCodingMemo::Entry statistics;
  if (share.memo != nullptr) {
    statistics.type = plan.type;
    statistics.bitDepth = plan.bitDepth;
    statistics.estimatedFilter = coding.filter;
    const std::size_t sampleBytes = filtered[best].size();
    // An estimate of 2000 bytes for a 4000-byte sample gives 4.0 bits a byte; an empty sample
    // gives 0.
    statistics.bitsPerByte =
        sampleBytes == 0 ? 0 : 8.0 * static_cast<double>(bestEstimate) / sampleBytes;
    // The reference never looks itself up; another strip may block in Find until the reference
    // closes.
    if (!share.reference) {
      if (std::optional<PngCoding> alike = share.memo->Find(statistics)) return *alike;
    }
  }

  // String matching after that filter, after none (flat areas and text) and
  // after the per-row choice (pages that mix them); the smallest wins.
  std::size_t smallest =
      options.compressor == PngCompressor::kDeflate ? ~std::size_t{0} : bestEstimate;
  // `smallest` starts at the largest size for kDeflate, so the first successful trial wins, and at
  // the Huffman estimate for a measured compressor. Trials run best filter, then filter none, then
  // the per-row choice, and the strict less-than keeps the earlier on ties.
  auto consider = [&](const std::vector<std::uint8_t>& sample, int filter) {
    const std::size_t size = DeflatedSize(compressor, sample, options.level);
    if (size < smallest) {
      smallest = size;
      coding.filter = filter;
      coding.huffmanOnly = false;
    }
  };
  consider(filtered[best], candidates[best]);
  if (measureFilter) {
    // Filter none gets its own trial only when it did not already win the entropy ranking.
    if (best != 0) consider(filtered[0], 0);
    consider(adaptive, static_cast<int>(PngFilter::kAdaptive));
  }
  // Only the reference keeps an entry, after its full trials: the statistics of the entropy step
  // with the final coding.
  if (share.memo != nullptr && share.reference) {
    statistics.coding = coding;
    share.memo->Keep(statistics);
  }
  return coding;
}

}  // namespace tessellon
