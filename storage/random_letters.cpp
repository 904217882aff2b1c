#include "storage/random_letters.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <x86intrin.h>
#define TESSELLON_HAS_RDTSC 1
#endif

namespace tessellon {
namespace {

std::uint32_t TimeStampCounterLow() {
#ifdef TESSELLON_HAS_RDTSC
  return static_cast<std::uint32_t>(__rdtsc());
#else
  return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

}  // namespace

std::uint32_t RandomInRange(std::int32_t low, std::int32_t high) {
  const std::uint32_t t = TimeStampCounterLow();
  const std::uint32_t r = ((t * 214013u + 2531011u) >> 16) & 0x7FFFu;
  const std::uint32_t width =
      static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low) + 1u;
  const std::uint32_t base = static_cast<std::uint32_t>(low);
  return width == 0 ? base + r : base + r % width;
}

Text RandomLetters(std::int32_t count) {
  Text letters;
  for (std::int32_t i = 0; i < count; ++i) {
    letters += static_cast<char>(RandomInRange(97, 122));
  }
  return letters;
}

}  // namespace tessellon
