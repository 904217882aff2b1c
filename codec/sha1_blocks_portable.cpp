// SHA-1's compression in plain C++: the 80 rounds written out (through
// templates the compiler expands) on five working words, the message schedule
// kept in a ring of 16 words and every word read big-endian straight from the
// block. Written out, the rounds need no branch, no shuffling of the working
// words and no 80-word table, which makes it several times as fast as a loop
// over the rounds.

#include <utility>

#include "codec/sha1_blocks.h"

namespace tessellon {
namespace {

using Word = std::uint32_t;

#if defined(__GNUC__)
#define TESSELLON_SHA1_INLINE inline __attribute__((always_inline))
#else
#define TESSELLON_SHA1_INLINE inline
#endif

TESSELLON_SHA1_INLINE Word Rotl(Word x, int n) { return (x << n) | (x >> (32 - n)); }

TESSELLON_SHA1_INLINE Word LoadBigEndian(const std::uint8_t* p) {
  return (static_cast<Word>(p[0]) << 24) | (static_cast<Word>(p[1]) << 16) |
         (static_cast<Word>(p[2]) << 8) | static_cast<Word>(p[3]);
}

// Message word `t` of the block: the block's own for the first 16 rounds, then
// the schedule's, which overwrites the word of round t - 16 in the ring.
template <int t>
TESSELLON_SHA1_INLINE Word MessageWord(const std::uint8_t* block, Word* w) {
  if constexpr (t < 16) {
    return w[t] = LoadBigEndian(block + 4 * t);
  } else {
    return w[t & 15] = Rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
  }
}

// Round `t` on the working words in their places for this round: `e` takes the
// new value of a, and `b` is rotated; the caller names the words one place on
// for the next round instead of moving them.
template <int t>
TESSELLON_SHA1_INLINE void Round(Word a, Word& b, Word c, Word d, Word& e,
                                 const std::uint8_t* block, Word* w) {
  Word f, k;
  if constexpr (t < 20) {
    f = d ^ (b & (c ^ d));  // choose c or d by b
    k = 0x5A827999;
  } else if constexpr (t < 40) {
    f = b ^ c ^ d;
    k = 0x6ED9EBA1;
  } else if constexpr (t < 60) {
    f = (b & c) | (d & (b | c));  // majority
    k = 0x8F1BBCDC;
  } else {
    f = b ^ c ^ d;
    k = 0xCA62C1D6;
  }
  e += Rotl(a, 5) + f + k + MessageWord<t>(block, w);
  b = Rotl(b, 30);
}

// Rounds t to t + 4, after which the words are back in their places.
template <int t>
TESSELLON_SHA1_INLINE void FiveRounds(Word& a, Word& b, Word& c, Word& d, Word& e,
                                      const std::uint8_t* block, Word* w) {
  Round<t>(a, b, c, d, e, block, w);
  Round<t + 1>(e, a, b, c, d, block, w);
  Round<t + 2>(d, e, a, b, c, block, w);
  Round<t + 3>(c, d, e, a, b, block, w);
  Round<t + 4>(b, c, d, e, a, block, w);
}

template <std::size_t... group>
TESSELLON_SHA1_INLINE void EightyRounds(Word& a, Word& b, Word& c, Word& d, Word& e,
                                        const std::uint8_t* block, Word* w,
                                        std::index_sequence<group...>) {
  (FiveRounds<static_cast<int>(5 * group)>(a, b, c, d, e, block, w), ...);
}

}  // namespace

void Sha1BlocksPortable(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
  Word a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  Word w[16];
  for (std::size_t i = 0; i < count; ++i, blocks += 64) {
    const Word a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
    EightyRounds(a, b, c, d, e, blocks, w, std::make_index_sequence<16>());
    a += a0;
    b += b0;
    c += c0;
    d += d0;
    e += e0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
  state[4] = e;
}

}  // namespace tessellon
