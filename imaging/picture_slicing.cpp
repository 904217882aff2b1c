#include "imaging/picture_slicing.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "codec/encoding.h"
#include "imaging/image_object.h"
#include "imaging/picture_limits.h"

namespace tessellon {

namespace {

// Bytes whose text (up to the first zero byte) names an existing file: that file's
// contents. Encoded pictures never name one, since their leading bytes are binary.
bool ReadNamedFile(const Bytes& bytes, Bytes& contents) {
  auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  if (end == bytes.begin() || end - bytes.begin() > 4096) return false;
  Text name(bytes.begin(), end);
  for (unsigned char c : name) {
    if (c < 0x20) return false;
  }
  std::optional<std::string> utf8 = AnsiToUtf8Checked(name);
  if (!utf8) return false;
  std::error_code error;
  std::filesystem::path path(*utf8);
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > (std::uintmax_t{1} << 31)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool Decode(const Bytes& picture, ImageObject& image) {
  Bytes named;
  if (ReadNamedFile(picture, named)) return image.LoadFromBytes(named);
  return image.LoadFromBytes(picture);
}

}  // namespace

std::int32_t MeasurePictureWidth(const Bytes& picture) {
  ImageObject image;
  return Decode(picture, image) ? image.Width() : 0;
}

std::int32_t MeasurePictureHeight(const Bytes& picture) {
  ImageObject image;
  return Decode(picture, image) ? image.Height() : 0;
}

Bytes PathToWide(const Text& text, bool dropTerminator) {
  if (text.empty() || text[0] == '\0') return {};
  Bytes wide = MultiByteToUtf16(text, CodePage::kCp936);
  if (dropTerminator && wide.size() >= 2) wide.resize(wide.size() - 2);
  return wide;
}

bool SlicePicture(const Bytes& picture, std::vector<Bytes>& strips, int count, int direction,
                  int threads) {
  strips.clear();
  if (count < 2 || (direction != kSliceColumns && direction != kSliceRows)) return false;
  ImageObject source;
  if (!source.LoadFromBytes(picture)) return false;
  const int width = source.Width(), height = source.Height();
  const bool rows = direction == kSliceRows;
  if (count > (rows ? height : width)) return false;
  const int stripWidth = rows ? width : width / count;
  const int stripHeight = rows ? height / count : height;

  std::vector<Bytes> result(static_cast<std::size_t>(count));
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    ImageObject strip;
    for (int i = next++; i < count && !failed; i = next++) {
      bool last = i == count - 1;
      int x = rows ? 0 : i * stripWidth;
      int y = rows ? i * stripHeight : 0;
      int w = rows || !last ? stripWidth : width - x;
      int h = !rows || !last ? stripHeight : height - y;
      if (!strip.CreateBlank(w, h)) {
        failed = true;
        break;
      }
      source.DrawTo(strip, 0, 0, x, y, w, h);
      result[i] = strip.EncodeToBytes(kEncodePng);
      if (result[i].empty()) failed = true;
    }
  };

  int workers = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  workers = std::clamp(workers, 1, std::min(count, 16));
  std::vector<std::thread> helpers;
  try {
    for (int t = 1; t < workers; ++t) helpers.emplace_back(work);
  } catch (...) {
    // No more threads to be had: the ones started and this one share the work.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failed) return false;
  strips = std::move(result);
  return true;
}

}  // namespace tessellon
