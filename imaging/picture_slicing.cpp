#include "imaging/picture_slicing.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "codec/encoding.h"
#include "imaging/image_object.h"
#include "imaging/picture_codecs.h"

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

PictureSize MeasurePicture(const Bytes& picture) {
  ImageObject image;
  if (!Decode(picture, image)) return PictureSize();
  return PictureSize{image.Width(), image.Height()};
}

std::int32_t MeasurePictureWidth(const Bytes& picture) { return MeasurePicture(picture).width; }

std::int32_t MeasurePictureHeight(const Bytes& picture) { return MeasurePicture(picture).height; }

Bytes PathToWide(const Text& text, bool dropTerminator) {
  if (text.empty() || text[0] == '\0') return {};
  Bytes wide = MultiByteToUtf16(text, CodePage::kCp936);
  if (dropTerminator && wide.size() >= 2) wide.resize(wide.size() - 2);
  return wide;
}

namespace {

// Strips made in order by one producer and encoded by any number of encoders.
// At most `limit` strips wait, so memory stays bounded however many there are.
class StripQueue {
 public:
  explicit StripQueue(std::size_t limit) : limit_(limit) {}

  // Waits for room; false when the work was abandoned.
  bool Push(int index, ImageObject&& strip) {
    std::unique_lock<std::mutex> lock(mutex_);
    roomFreed_.wait(lock, [&] { return waiting_.size() < limit_ || abandoned_; });
    if (abandoned_) return false;
    waiting_.emplace_back(index, std::move(strip));
    stripReady_.notify_one();
    return true;
  }
  // The next strip; false when there will be no more.
  bool Pop(int& index, ImageObject& strip) {
    std::unique_lock<std::mutex> lock(mutex_);
    stripReady_.wait(lock, [&] { return !waiting_.empty() || finished_ || abandoned_; });
    if (abandoned_ || waiting_.empty()) return false;
    index = waiting_.front().first;
    strip = std::move(waiting_.front().second);
    waiting_.pop_front();
    roomFreed_.notify_one();
    return true;
  }
  void Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    stripReady_.notify_all();
  }
  void Abandon() {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
    stripReady_.notify_all();
    roomFreed_.notify_all();
  }
  bool Abandoned() {
    std::lock_guard<std::mutex> lock(mutex_);
    return abandoned_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable stripReady_, roomFreed_;
  std::deque<std::pair<int, ImageObject>> waiting_;
  std::size_t limit_;
  bool finished_ = false;
  bool abandoned_ = false;
};

// Where the strips' pixels come from: the whole decoded picture, or a JPEG read
// row by row as the strips need them (stacked rows only), which never holds more
// than the strips in flight.
struct StripSource {
  ImageObject whole;
  JpegRowReader rows;
  bool streaming = false;
  int width = 0;
  int height = 0;

  bool Open(const Bytes& picture, int direction) {
    if (direction == kSliceRows && rows.Open(picture.data(), picture.size())) {
      streaming = true;
      width = rows.Width();
      height = rows.Height();
      return true;
    }
    if (!whole.LoadFromBytes(picture)) return false;
    width = whole.Width();
    height = whole.Height();
    return true;
  }

  // The strip at (x, y) of size w x h; strips are asked for in order.
  bool Take(int x, int y, int w, int h, ImageObject& strip) {
    if (!strip.CreateBlank(w, h)) return false;
    if (streaming) return rows.ReadRows(strip.MutablePixels(), h);
    whole.DrawTo(strip, 0, 0, x, y, w, h);
    return true;
  }
};

}  // namespace

bool SlicePicture(const Bytes& picture, std::vector<Bytes>& strips, int count, int direction,
                  int threads) {
  strips.clear();
  if (count < 2 || (direction != kSliceColumns && direction != kSliceRows)) return false;
  StripSource source;
  if (!source.Open(picture, direction)) return false;
  const int width = source.width, height = source.height;
  const bool rows = direction == kSliceRows;
  if (count > (rows ? height : width)) return false;
  const int stripWidth = rows ? width : width / count;
  const int stripHeight = rows ? height / count : height;
  auto stripRect = [&](int i, int& x, int& y, int& w, int& h) {
    bool last = i == count - 1;
    x = rows ? 0 : i * stripWidth;
    y = rows ? i * stripHeight : 0;
    w = rows || !last ? stripWidth : width - x;
    h = !rows || !last ? stripHeight : height - y;
  };

  std::vector<Bytes> result(static_cast<std::size_t>(count));
  int encoders = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  encoders = std::clamp(encoders, 1, std::min(count, 16));

  if (encoders == 1) {
    ImageObject strip;
    for (int i = 0; i < count; ++i) {
      int x, y, w, h;
      stripRect(i, x, y, w, h);
      if (!source.Take(x, y, w, h, strip)) return false;
      result[i] = strip.EncodeToBytes(kEncodePng);
      if (result[i].empty()) return false;
    }
    strips = std::move(result);
    return true;
  }

  // This thread makes the strips; the encoders turn them into PNG files.
  StripQueue queue(static_cast<std::size_t>(encoders));
  auto encode = [&] {
    int index = 0;
    ImageObject strip;
    while (queue.Pop(index, strip)) {
      result[index] = strip.EncodeToBytes(kEncodePng);
      if (result[index].empty()) queue.Abandon();
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (int t = 0; t < encoders; ++t) helpers.emplace_back(encode);
  } catch (...) {
    // Fewer threads than asked for: those started share the work.
  }
  bool made = true;
  if (helpers.empty()) {
    // Not even one thread: work through the strips here.
    queue.Finish();
    made = false;
  }
  for (int i = 0; made && i < count; ++i) {
    int x, y, w, h;
    stripRect(i, x, y, w, h);
    ImageObject strip;
    if (!source.Take(x, y, w, h, strip) || !queue.Push(i, std::move(strip))) made = false;
  }
  if (made) {
    queue.Finish();
  } else {
    queue.Abandon();
  }
  for (std::thread& helper : helpers) helper.join();
  if (helpers.empty()) return SlicePicture(picture, strips, count, direction, 1);
  if (!made || queue.Abandoned()) return false;
  strips = std::move(result);
  return true;
}

}  // namespace tessellon
