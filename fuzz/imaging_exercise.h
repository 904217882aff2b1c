// One pass of every imaging entry point that takes outside bytes: decoding,
// measuring, the profile for smart cuts, slicing and resizing. The fuzzer calls
// it for each input it makes, and the tests replay the inputs that once crashed
// it.

#ifndef TESSELLON_FUZZ_IMAGING_EXERCISE_H_
#define TESSELLON_FUZZ_IMAGING_EXERCISE_H_

#include <cstddef>
#include <cstdint>

namespace tessellon {

// Runs the input through the imaging module. Any crash, leak or undefined
// behaviour the sanitizers see is a fault; the results themselves are not checked
// beyond their own consistency.
void ExerciseImaging(const std::uint8_t* data, std::size_t size);

}  // namespace tessellon

#endif  // TESSELLON_FUZZ_IMAGING_EXERCISE_H_
