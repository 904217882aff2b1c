// libFuzzer entry for the imaging module. Built only with
// -DTESSELLON_BUILD_FUZZ=ON and clang; see fuzz/CMakeLists.txt.

#include <cstddef>
#include <cstdint>

#include "fuzz/imaging_exercise.h"
#include "imaging/picture_limits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Keep each run short: with the real bound of 2^27 pixels every input that
  // claims a large picture would take seconds.
  tessellon::LowerMaxPicturePixels(std::int64_t{1} << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tessellon::ExerciseImaging(data, size);
  return 0;
}
