// Where to cut a picture so that the cuts spare text: each cut of the equal
// layout (StripLayout) moved to the quietest row (column) near it, and the
// count of strips that keeps every strip under a given height.
//
// Cut i of the equal layout lies at e = i * step (step = length / count). With
// smart cuts it may move by up to d = 15 % of step, to the row whose score in
// the CutProfile is lowest (the one nearest e among equals), provided that row
// is clearly quiet: no busier than kQuietScorePerPixel per pixel across the
// picture, and at most half the median score of its window. A window with no
// such row (a photo running through the cut) keeps the cut at e. Each cut is
// also kept within d of one step below the cut before it, so every strip stays
// within 15 % of its equal length, and the strips keep their count and hold
// every row (column) exactly once, as StripsTilePicture checks.
//
// Pure arithmetic on the profile; safe to call from any thread.

#ifndef TESSELLON_IMAGING_SMART_CUTS_H_
#define TESSELLON_IMAGING_SMART_CUTS_H_

#include <cstdint>
#include <vector>

#include "imaging/cut_profile.h"
#include "imaging/strip_layout.h"

namespace tessellon {

// How far a cut may move, in hundredths of the equal strip length.
inline constexpr int kCutWindowPercent = 15;

// A row (column) may take a cut only when its score is at most this many per
// pixel across it (and at most half its window's median). Measured on pictures
// drawn in the tests: a plain background scores 0 to 2 per pixel, and in a JPEG
// the background rows that share 8 x 8 blocks with a line of text 35 to 50
// (compression ringing, invisible, and the only gap a tight window may hold);
// rows through text score 130 to 300, a noisy photo 95 to 110 (46 to 78 once
// JPEG has smoothed it, which the median test then keeps in place).
inline constexpr std::uint64_t kQuietScorePerPixel = 48;

// The `count` strips of the picture `profile` was computed from, cut along
// `direction` with the cuts moved as described above. When `maxLength` is above
// 0, no strip is longer than it: the windows are narrowed so that every strip
// and what remains after it can still be cut within that length (a count from
// CountForMaxLength leaves room for that).
//
// Empty when StripLayout would be (a count below 1 or above the length, a bad
// direction or size); the equal layout when the profile was not computed from a
// picture of that size. Never a layout StripsTilePicture refuses.
std::vector<StripRect> SmartStripLayout(const CutProfile& profile, int count, int direction,
                                        std::int32_t maxLength = 0);

// The smallest count whose equal strips (StripLayout: the last one also taking
// the rows left over) are each at most `maxLength` rows (columns) long, for a
// picture `length` long. 1 when the picture already fits; 0 when `length` or
// `maxLength` is below 1.
int CountForMaxLength(std::int32_t length, std::int32_t maxLength);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_SMART_CUTS_H_
