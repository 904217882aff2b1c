// Whole numbers read from text, in the two ways the program needs.
//
// TypedInteger reads a field the user typed in the window leniently, the way the
// window always has: it takes what it can and never refuses. ParseWholeNumber
// reads a command-line value strictly: the whole text must be the number, or
// there is none. Both are pure functions of their arguments, callable from any
// thread; no Qt here.

#ifndef TESSELLON_APP_WORKSPACE_TYPED_NUMBER_H_
#define TESSELLON_APP_WORKSPACE_TYPED_NUMBER_H_

#include <cstdint>
#include <optional>
#include <string>

namespace tessellon {

// The integer value of a typed text: leading blanks, an optional sign and the
// digits that follow; whatever comes after them is ignored. 0 when there are no
// digits. Values past 32 bits are clamped to the 32-bit bounds.
std::int32_t TypedInteger(const std::string& text);

// The value of `text` when it is nothing but decimal digits (no sign, no blanks)
// and its value lies in [minimum, maximum]; nothing otherwise, also for the empty
// text. Requires 0 <= minimum <= maximum.
std::optional<std::int64_t> ParseWholeNumber(const std::string& text, std::int64_t minimum,
                                             std::int64_t maximum);

}  // namespace tessellon

#endif  // TESSELLON_APP_WORKSPACE_TYPED_NUMBER_H_
