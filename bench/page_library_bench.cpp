// What recording a page costs the publish job that records it: the page of a
// 121-strip publish (790 x 48400 picture cut every 400 rows) built from the
// job's outcome and written to the page library, as the window does on the
// job's thread once the job has ended. The library is a file of its own in a
// temporary folder, on the disk the folder is on, written with SQLite's
// default durability (each page one transaction, synced).
//
// It prints, for each round, the time to make the page and add it to a
// library already holding the pages of the rounds before, and apart from it
// the SHA-1 of the picture's bytes (a 20 MB picture here), which the page
// records: the job computes it on a worker beside its uploads
// (app/pages/picture_digest.h), so it costs the job's end nothing. Then the
// median of each. The goal: under 50 ms for the page. Last, the thumbnail
// the page keeps of its first strip, made beside the uploads too: its time
// for a 790 x 48400 PNG against decoding that picture whole, as a thumbnail
// made from a decoded picture would need.
//
// Usage: page_library_bench [ROUNDS] [PICTURE_MB]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/pages/page_of_publish.h"
#include "app/pages/page_thumbnail.h"
#include "app/pages/picture_digest.h"
#include "imaging/picture_codecs.h"
#include "imaging/png_encoder.h"
#include "platform/temporary_folder.h"

namespace tessellon {
namespace {

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Run(int rounds, int pictureMegabytes) {
  constexpr int kStrips = 121;
  constexpr int kWidth = 790;
  constexpr int kRows = 400;
  TemporaryFolder folder("tessellon-page-bench");
  const std::filesystem::path library = folder.path() / "tessellon-pages.sqlite";

  WorkingPicture picture;
  picture.pictureName = "long-page";
  picture.pictureExtension = ".jpg";
  picture.width = kWidth;
  picture.height = kStrips * kRows;
  PublishPlan plan;
  plan.width = picture.width;
  plan.height = picture.height;
  PublishOutcome outcome;
  for (int i = 1; i <= kStrips; ++i) {
    StoredObject object;
    object.key = "long-page_" + std::to_string(i) + ".jpg";
    object.etag = "FmZ2Y2M4NjE0ZTM1NGQ4NWI4ZWQ3ZjA5YjA5YzA5YjA5";
    object.bytes = 160000 + i;
    object.mimeType = "image/jpeg";
    object.index = i;
    object.source = {0, (i - 1) * kRows, kWidth, kRows};
    object.link = "https://cdn.example.com/" + object.key;
    object.line = "<img src=\"" + object.link +
                  "\" width=\"700\" border=\"0\" vspace=\"0\" hspace=\"0\" "
                  "style=\"display:block;max-width:100%;height:auto\"/>\r\n";
    outcome.storedObjects.push_back(object);
    plan.items.push_back({i, object.source, object.key, object.link, object.line});
  }
  const Bytes bytes(static_cast<std::size_t>(pictureMegabytes) * 1000000, 0x5A);

  std::vector<double> writes;
  std::vector<double> hashes;
  for (int round = 1; round <= rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    PictureMarks marks;
    marks.sha1 = PictureSha1(bytes);
    // A thumbnail as large as a photo's first strip gives (a few kilobytes).
    marks.thumbnail.assign(6000, 0x3C);
    hashes.push_back(Milliseconds(std::chrono::steady_clock::now() - start));

    start = std::chrono::steady_clock::now();
    PageRecord page = PageOfPublish(picture, plan, {}, "shop", "https://cdn.example.com", outcome,
                                    1700000000 + round, &marks);
    std::int64_t id = 0;
    const LibraryStatus status = RecordPublishedPage(library, page, &id);
    writes.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    if (!status.ok() || marks.sha1.empty()) {
      std::fprintf(stderr, "page_library_bench: the page was not recorded (%s)\n",
                   status.detail.c_str());
      return 1;
    }
    std::printf("round %d: page of %d objects recorded in %.1f ms; SHA-1 of %d MB %.1f ms\n", round,
                kStrips, writes.back(), pictureMegabytes, hashes.back());
  }
  std::printf("median: page of %d objects %.1f ms (goal < 50 ms); picture's SHA-1 %.1f ms\n",
              kStrips, Median(writes), Median(hashes));

  ArgbPixels pixels;
  if (!AllocateArgb(pixels, kWidth, kStrips * kRows)) return 1;
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t v = static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u);
      pixels.Row(y)[x] = 0xFF000000u | (v >> 8 & 0xFFFFFFu);
    }
  }
  const Bytes png = EncodePng(pixels);
  pixels = ArgbPixels();
  std::vector<double> thumbnails;
  std::vector<double> decodes;
  for (int round = 1; round <= std::min(rounds, 3); ++round) {
    auto start = std::chrono::steady_clock::now();
    const Bytes thumbnail = PageThumbnail(png, {0, 0, kWidth, kRows});
    thumbnails.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    start = std::chrono::steady_clock::now();
    ArgbPixels whole;
    const bool decoded = DecodePicture(png.data(), png.size(), whole);
    decodes.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    if (thumbnail.empty() || !decoded) return 1;
  }
  std::printf(
      "thumbnail of the first strip of a %d x %d PNG (%.1f MB): %.1f ms; the whole "
      "picture decoded: %.1f ms (ratio %.3f)\n",
      kWidth, kStrips * kRows, png.size() / 1e6, Median(thumbnails), Median(decodes),
      Median(thumbnails) / Median(decodes));
  return 0;
}

}  // namespace
}  // namespace tessellon

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const int megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  return tessellon::Run(rounds, megabytes);
}
