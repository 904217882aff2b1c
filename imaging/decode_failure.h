// Why a picture could not be decoded or measured, as a value its callers can act
// on: the app and the command line choose their message from it.
//
// kNotAPicture: no format the decoders read, or a feature of one they do not
// read. kDamaged: a picture of a known format whose data is cut short, corrupt,
// or too small to hold the pixels its header declares. kTooLarge: a picture
// above the bound of picture_limits.h. kNoMemory: memory ran out.

#ifndef TESSELLON_IMAGING_DECODE_FAILURE_H_
#define TESSELLON_IMAGING_DECODE_FAILURE_H_

namespace tessellon {

enum class DecodeFailure { kNone, kNotAPicture, kDamaged, kTooLarge, kNoMemory };

// Stores `why` where `out` points, when it points anywhere; returns false so
// that a decoder can `return Fail(why, ...)`.
inline bool Fail(DecodeFailure* out, DecodeFailure why) {
  if (out != nullptr) *out = why;
  return false;
}

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_DECODE_FAILURE_H_
