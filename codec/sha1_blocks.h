// SHA-1's compression function over whole 64-byte blocks, the part of the hash
// that costs: portable code, and x86's SHA instructions where the build and the
// processor have them. Used by codec/sha1.cpp only.
//
// Each routine takes the five state words H0..H4 and `count` blocks read in
// place (big-endian words, as the standard reads them), and leaves the state
// after the last block. Any thread may call them, each on its own state.

#ifndef TESSELLON_CODEC_SHA1_BLOCKS_H_
#define TESSELLON_CODEC_SHA1_BLOCKS_H_

#include <cstddef>
#include <cstdint>

namespace tessellon {

void Sha1BlocksPortable(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);

// True when this processor runs Sha1BlocksShaInstructions: it is x86 with the
// SHA extensions, SSSE3 and SSE4.1, and the build is for x86. Asked of the
// processor once.
bool Sha1ShaInstructionsPresent();

// Only where Sha1ShaInstructionsPresent() is true; elsewhere the portable code
// runs.
void Sha1BlocksShaInstructions(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);

}  // namespace tessellon

#endif  // TESSELLON_CODEC_SHA1_BLOCKS_H_
