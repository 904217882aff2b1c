// Cheap random texts for multipart boundaries. Not for anything secret: every
// call starts again from the processor's time-stamp counter, so values drawn in
// quick succession differ only as far as the counter has moved between them.

#ifndef TESSELLON_STORAGE_RANDOM_LETTERS_H_
#define TESSELLON_STORAGE_RANDOM_LETTERS_H_

#include <cstdint>

#include "codec/text.h"

namespace tessellon {

// A value in low..high (both inclusive): one step of a linear congruential
// generator seeded with the low 32 bits of the time-stamp counter, reduced to
// 15 bits, taken modulo the width of the range, all in unsigned 32-bit
// arithmetic. A range that wraps to width 0 (high = low - 1) counts as the
// whole 32-bit range instead of dividing by zero.
std::uint32_t RandomInRange(std::int32_t low, std::int32_t high);

// `count` lowercase letters a..z (the empty text for a count of 0 or less).
Text RandomLetters(std::int32_t count);

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_RANDOM_LETTERS_H_
