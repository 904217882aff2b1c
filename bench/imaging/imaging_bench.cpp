// Imaging benchmark worker: one workload per process, so that its peak memory is
// its own. Run by imaging_bench.py, which compares it with Pillow doing the same.
//
//   tessellon-imaging-bench slice PICTURE COUNT OUTDIR [THREADS]
//   tessellon-imaging-bench resize PICTURE WIDTH HEIGHT OUT.bmp
//   tessellon-imaging-bench copy PICTURE WIDTH HEIGHT OUT.png via-bmp|direct
//   tessellon-imaging-bench png-variants PICTURE COUNT
//   tessellon-imaging-bench cuts PICTURE COUNT
//   tessellon-imaging-bench preview PICTURE WIDTH HEIGHT exact|reduced
//
// Each prints one line "seconds=S bytes=B peak_kb=K" (png-variants: one line per
// variant), timed from reading the encoded file to the encoded results written.
// slice writes each strip as soon as it is encoded, as tessellon-cli slice does.
// copy makes the window's resized copy: the PNG written to OUT.png and kept in
// memory, either through the 24-bit BMP (decoded again, encoded, the file read
// back: the way of earlier versions) or with the rows going straight to the PNG.
// cuts prints "profile=S choose=S slice=S seconds=S moved=N": the smart cuts'
// profile pass over the picture, their choice, and the slicing of the cuts
// chosen, each on its own, then the three together. preview makes the window's
// preview copy as the window does (reduced: a JPEG decoded at a fraction of its
// size) or by the exact resize, in memory.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "imaging/bmp_sinks.h"
#include "imaging/cut_profile.h"
#include "imaging/image_object.h"
#include "imaging/picture_slicing.h"
#include "imaging/png_encoder.h"
#include "imaging/png_resize_sink.h"
#include "imaging/resize_pipeline.h"
#include "imaging/smart_cuts.h"
#include "platform/file_io.h"

using namespace tessellon;
using Clock = std::chrono::steady_clock;

namespace {

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The peak resident memory of this process's own address space (getrusage would
// also count what the parent held before it started us).
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// As `tessellon-cli slice` does: each strip written as soon as it is encoded,
// none kept until the end.
int Slice(const std::string& picture, int count, const std::string& folder, int threads) {
  auto start = Clock::now();
  Bytes bytes = ReadFile(picture);
  const PictureSize size = MeasurePicture(bytes);
  std::atomic<std::size_t> total{0};
  const StripSink write = [&](int index, Bytes&& strip) {
    WriteFile(folder + "/" + std::to_string(index + 1) + ".png", strip);
    total += strip.size();
    return true;
  };
  if (!SlicePictureTo(bytes, StripLayout(size.width, size.height, count, kSliceRows), kSliceRows,
                      write, threads)) {
    return 1;
  }
  std::printf("seconds=%.4f bytes=%zu peak_kb=%ld\n", Since(start), total.load(), PeakKb());
  return 0;
}

// The window measures a picture when it is dropped, before any resize, so the
// size in proportion is given here rather than measured.
int Resize(const std::string& picture, int width, int height, const std::string& out) {
  auto start = Clock::now();
  Bytes bytes = ReadFile(picture);
  Bytes bmp = ResizePicture(bytes, width, height, kResizeAverage);
  WriteFile(out, bmp);
  std::printf("seconds=%.4f bytes=%zu peak_kb=%ld\n", Since(start), bmp.size(), PeakKb());
  return 0;
}

int Preview(const std::string& picture, int width, int height, bool reduced) {
  auto start = Clock::now();
  Bytes bytes = ReadFile(picture);
  BmpBytesSink sink;
  if (!ResizePictureToSink(bytes, width, height, kResizeAverage, sink, nullptr, reduced)) return 1;
  const Bytes bmp = sink.Take();
  std::printf("seconds=%.4f bytes=%zu peak_kb=%ld\n", Since(start), bmp.size(), PeakKb());
  return 0;
}

int Copy(const std::string& picture, int width, int height, const std::string& out, bool viaBmp) {
  auto start = Clock::now();
  Bytes bytes = ReadFile(picture);
  Bytes kept;
  if (viaBmp) {
    std::optional<Bytes> bmp = ResizePictureChecked(bytes, width, height, kResizeAverage);
    ImageObject resized;
    if (!bmp || !resized.LoadFromBytes(*bmp)) return 1;
    if (!WriteWholeFile(out, resized.EncodeToBytes(kEncodePng))) return 1;
    kept = ReadWholeFile(out);
  } else {
    std::optional<Bytes> png = ResizePictureToPng(bytes, width, height, kResizeAverage);
    if (!png || !ReplaceWholeFile(out, *png)) return 1;
    kept = std::move(*png);
  }
  std::printf("seconds=%.4f bytes=%zu peak_kb=%ld\n", Since(start), kept.size(), PeakKb());
  return 0;
}

// The PNG choices, on the strips of one decoded picture (decoding not counted).
int PngVariants(const std::string& picture, int count) {
  ImageObject source;
  if (!source.LoadFromBytes(ReadFile(picture))) return 1;
  int stripHeight = source.Height() / count;
  struct Variant {
    const char* name;
    PngOptions options;
  } variants[] = {
      {"measured level 5 (the default)", {}},
      {"measured level 6", {PngBackend::kLibdeflate, PngFilter::kMeasured, 6}},
      {"measured level 7", {PngBackend::kLibdeflate, PngFilter::kMeasured, 7}},
      {"measured level 8", {PngBackend::kLibdeflate, PngFilter::kMeasured, 8}},
      {"measured level 10", {PngBackend::kLibdeflate, PngFilter::kMeasured, 10}},
      {"measured level 12", {PngBackend::kLibdeflate, PngFilter::kMeasured, 12}},
      {"measured filter, libdeflate level 5",
       {PngBackend::kLibdeflate, PngFilter::kMeasured, 5, PngCompressor::kDeflate}},
      {"measured filter, Huffman-only",
       {PngBackend::kLibdeflate, PngFilter::kMeasured, 5, PngCompressor::kHuffmanOnly}},
      {"none, libdeflate level 5",
       {PngBackend::kLibdeflate, PngFilter::kNone, 5, PngCompressor::kDeflate}},
      {"up, libdeflate level 5",
       {PngBackend::kLibdeflate, PngFilter::kUp, 5, PngCompressor::kDeflate}},
      {"paeth, libdeflate level 5",
       {PngBackend::kLibdeflate, PngFilter::kPaeth, 5, PngCompressor::kDeflate}},
      {"adaptive, libdeflate level 5",
       {PngBackend::kLibdeflate, PngFilter::kAdaptive, 5, PngCompressor::kDeflate}},
      {"none, libdeflate level 10",
       {PngBackend::kLibdeflate, PngFilter::kNone, 10, PngCompressor::kDeflate}},
      {"RGBA, average, libdeflate level 5 (earlier versions)",
       {PngBackend::kLibdeflate, PngFilter::kAverage, 5, PngCompressor::kDeflate, false}},
      {"libpng adaptive level 6", {PngBackend::kLibpng, PngFilter::kAdaptive, 6}},
      {"libpng up level 3", {PngBackend::kLibpng, PngFilter::kUp, 3}},
      {"libdeflate up level 1", {PngBackend::kLibdeflate, PngFilter::kUp, 1}},
      {"libdeflate up level 3", {PngBackend::kLibdeflate, PngFilter::kUp, 3}},
      {"libdeflate up level 5", {PngBackend::kLibdeflate, PngFilter::kUp, 5}},
      {"libdeflate up level 6", {PngBackend::kLibdeflate, PngFilter::kUp, 6}},
      {"libdeflate sub level 5", {PngBackend::kLibdeflate, PngFilter::kSub, 5}},
      {"libdeflate paeth level 3", {PngBackend::kLibdeflate, PngFilter::kPaeth, 3}},
      {"libdeflate paeth level 5", {PngBackend::kLibdeflate, PngFilter::kPaeth, 5}},
      {"libdeflate average level 5", {PngBackend::kLibdeflate, PngFilter::kAverage, 5}},
      {"libdeflate adaptive level 5", {PngBackend::kLibdeflate, PngFilter::kAdaptive, 5}},
      {"libdeflate adaptive level 6", {PngBackend::kLibdeflate, PngFilter::kAdaptive, 6}},
      {"libdeflate adaptive level 8", {PngBackend::kLibdeflate, PngFilter::kAdaptive, 8}},
      {"libdeflate adaptive level 10", {PngBackend::kLibdeflate, PngFilter::kAdaptive, 10}},
      {"libdeflate average level 8", {PngBackend::kLibdeflate, PngFilter::kAverage, 8}},
  };
  for (const Variant& v : variants) {
    for (int threads : {1}) {
      auto start = Clock::now();
      std::atomic<int> next{0};
      std::atomic<std::size_t> total{0};
      auto work = [&] {
        ImageObject strip;
        for (int i = next++; i < count; i = next++) {
          int h = i == count - 1 ? source.Height() - i * stripHeight : stripHeight;
          strip.CreateBlank(source.Width(), h);
          source.DrawTo(strip, 0, 0, 0, i * stripHeight, source.Width(), h);
          total += EncodePng(strip.Pixels(), v.options).size();
        }
      };
      std::vector<std::thread> helpers;
      for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
      work();
      for (auto& t : helpers) t.join();
      std::printf("variant=\"%s\" threads=%d seconds=%.4f bytes=%zu\n", v.name, threads,
                  Since(start), total.load());
      std::fflush(stdout);
    }
  }
  return 0;
}

// What smart cuts add to a slice: the profile (one more decode of the picture
// and a pass over its pixels) and the choice of the cuts, beside the slicing
// itself; the strips are encoded and let go.
int Cuts(const std::string& picture, int count) {
  Bytes bytes = ReadFile(picture);
  auto start = Clock::now();
  CutProfile profile;
  if (!ComputeCutProfile(bytes, profile)) return 1;
  const double profiled = Since(start);
  auto chosen = Clock::now();
  const std::vector<StripRect> layout = SmartStripLayout(profile, count, kSliceRows);
  const double choice = Since(chosen);
  const std::vector<StripRect> equal =
      StripLayout(profile.width, profile.height, count, kSliceRows);
  int moved = 0;
  for (std::size_t i = 0; i < layout.size(); ++i) moved += layout[i] == equal[i] ? 0 : 1;
  auto sliced = Clock::now();
  std::vector<Bytes> strips;
  if (!SlicePicture(bytes, strips, layout, kSliceRows)) return 1;
  const double slicing = Since(sliced);
  std::printf("profile=%.4f choose=%.6f slice=%.4f seconds=%.4f moved=%d peak_kb=%ld\n", profiled,
              choice, slicing, Since(start), moved, PeakKb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() >= 4 && a[0] == "slice") {
    return Slice(a[1], std::stoi(a[2]), a[3], a.size() > 4 ? std::stoi(a[4]) : 0);
  }
  if (a.size() == 5 && a[0] == "resize") {
    return Resize(a[1], std::stoi(a[2]), std::stoi(a[3]), a[4]);
  }
  if (a.size() == 6 && a[0] == "copy" && (a[5] == "via-bmp" || a[5] == "direct")) {
    return Copy(a[1], std::stoi(a[2]), std::stoi(a[3]), a[4], a[5] == "via-bmp");
  }
  if (a.size() == 5 && a[0] == "preview" && (a[4] == "exact" || a[4] == "reduced")) {
    return Preview(a[1], std::stoi(a[2]), std::stoi(a[3]), a[4] == "reduced");
  }
  if (a.size() == 3 && a[0] == "png-variants") return PngVariants(a[1], std::stoi(a[2]));
  if (a.size() == 3 && a[0] == "cuts") return Cuts(a[1], std::stoi(a[2]));
  std::fprintf(stderr, "usage: see the comment at the top of imaging_bench.cpp\n");
  return 2;
}
