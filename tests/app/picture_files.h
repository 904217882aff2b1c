// Picture files for the command tests, made in the tests.

#ifndef TESSELLON_TESTS_APP_PICTURE_FILES_H_
#define TESSELLON_TESTS_APP_PICTURE_FILES_H_

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "imaging/image_object.h"
#include "tests/imaging/test_pictures.h"

namespace tessellon::testing {

// A PNG of width x height whose pixels differ from row to row.
inline Bytes MakePng(int width, int height) {
  ImageObject image;
  image.Adopt(MakePicture(width, height, Distinct));
  return image.EncodeToBytes(kEncodePng);
}

// The PNG of MakePng(width, height) with the first pixel of each row of
// `rows` changed: the strips holding those rows differ, the others do not.
inline Bytes MakeChangedPng(int width, int height, const std::vector<int>& rows) {
  ArgbPixels picture = MakePicture(width, height, Distinct);
  for (const int y : rows) picture.Row(y)[0] ^= 0x00FFFFFFu;
  ImageObject image;
  image.Adopt(std::move(picture));
  return image.EncodeToBytes(kEncodePng);
}

inline std::filesystem::path WritePicture(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The size of the picture in `bytes`, as "WxH" ("0x0" when it does not decode).
inline std::string SizeOf(const Bytes& bytes) {
  ImageObject image;
  if (!image.LoadFromBytes(bytes)) return "0x0";
  return std::to_string(image.Width()) + "x" + std::to_string(image.Height());
}

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_APP_PICTURE_FILES_H_
