// SHA-1's compression on x86's SHA extensions: four rounds per instruction
// (sha1rnds4), the message schedule in four registers of four words
// (sha1msg1, sha1msg2), the fifth working word carried by sha1nexte. Only this
// file's functions that carry the target attribute use the instructions, and
// they run only after the processor said it has them; the rest of the program
// is built for any x86 processor. On other processors, and in builds for other
// architectures, the portable code runs.

#include "codec/sha1_blocks.h"

#if defined(__x86_64__) || defined(__i386__)
#define TESSELLON_SHA1_X86 1
#include <cpuid.h>
#include <immintrin.h>

#include <utility>
#endif

namespace tessellon {

#if defined(TESSELLON_SHA1_X86)
namespace {

#define TESSELLON_SHA1_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// Four rounds, numbered `group` (rounds 4 * group to 4 * group + 3), and the
// schedule's steps that this group's message words take part in. m[group % 4]
// holds the group's four message words, the first in the highest lane. `e`
// holds the fifth working word as it was before the previous group (sha1nexte
// derives the word this group adds from it); `abcd` the other four.
//
// Message words of group g >= 4 are made from m[g % 4], which held group g - 4's
// words, in three steps as their inputs become final: sha1msg1 with group
// g - 3's words, an exclusive or with group g - 2's, and sha1msg2 with group
// g - 1's.
template <int group>
TESSELLON_SHA1_TARGET inline __attribute__((always_inline)) void FourRounds(__m128i& abcd,
                                                                            __m128i& e,
                                                                            __m128i* m) {
  constexpr int kThis = group % 4;
  constexpr int kNext = (group + 1) % 4;
  constexpr int kBefore = (group + 3) % 4;
  constexpr int kTwoBefore = (group + 2) % 4;
  // The group's words with the fifth working word added to the first.
  __m128i wordsAndE;
  if constexpr (group == 0) {
    wordsAndE = _mm_add_epi32(e, m[kThis]);
  } else {
    wordsAndE = _mm_sha1nexte_epu32(e, m[kThis]);
  }
  e = abcd;
  if constexpr (group >= 3 && group <= 18) m[kNext] = _mm_sha1msg2_epu32(m[kNext], m[kThis]);
  abcd = _mm_sha1rnds4_epu32(abcd, wordsAndE, group / 5);
  if constexpr (group >= 1 && group <= 16) m[kBefore] = _mm_sha1msg1_epu32(m[kBefore], m[kThis]);
  if constexpr (group >= 2 && group <= 17) m[kTwoBefore] = _mm_xor_si128(m[kTwoBefore], m[kThis]);
}

template <std::size_t... group>
TESSELLON_SHA1_TARGET inline __attribute__((always_inline)) void EightyRounds(
    __m128i& abcd, __m128i& e, __m128i* m, std::index_sequence<group...>) {
  (FourRounds<static_cast<int>(group)>(abcd, e, m), ...);
}

}  // namespace

bool Sha1ShaInstructionsPresent() {
  static const bool present = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    // Leaf 7, subleaf 0: EBX bit 29 tells the SHA extensions.
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    const bool sha = (ebx & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
  }();
  return present;
}

TESSELLON_SHA1_TARGET void Sha1BlocksShaInstructions(std::uint32_t* state,
                                                     const std::uint8_t* blocks,
                                                     std::size_t count) {
  if (!Sha1ShaInstructionsPresent()) {
    Sha1BlocksPortable(state, blocks, count);
    return;
  }
  // Reverses the 16 bytes of a register: the block's big-endian words, first
  // word in the highest lane, as the instructions take them.
  const __m128i reverseBytes = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  // A in the highest lane, D in the lowest; E alone in the highest lane.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (std::size_t i = 0; i < count; ++i, blocks += 64) {
    const __m128i abcdBefore = abcd;
    const __m128i eBefore = e;
    __m128i m[4];
    for (int j = 0; j < 4; ++j) {
      m[j] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * j)),
                              reverseBytes);
    }
    EightyRounds(abcd, e, m, std::make_index_sequence<20>());
    // `e` holds A as it was before the last group: rotated, it is the new E.
    e = _mm_sha1nexte_epu32(e, eBefore);
    abcd = _mm_add_epi32(abcd, abcdBefore);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

#else

bool Sha1ShaInstructionsPresent() { return false; }

void Sha1BlocksShaInstructions(std::uint32_t* state, const std::uint8_t* blocks,
                               std::size_t count) {
  Sha1BlocksPortable(state, blocks, count);
}

#endif

}  // namespace tessellon
