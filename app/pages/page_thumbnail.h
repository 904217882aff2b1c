// The thumbnail a page keeps for lists of pages: the top of its first object,
// as much of it as makes a square at most, scaled to kThumbnailWidth columns
// (a box average) and encoded as PNG. A few kilobytes whatever the picture.
//
// Only the rows it shows are decoded when the picture streams by rows (a JPEG
// or a PNG not interlaced: picture_rows.h); other pictures are decoded whole.
// A plain function of its arguments; any thread.

#ifndef TESSELLON_APP_PAGES_PAGE_THUMBNAIL_H_
#define TESSELLON_APP_PAGES_PAGE_THUMBNAIL_H_

#include "codec/text.h"
#include "imaging/strip_layout.h"

namespace tessellon {

inline constexpr int kThumbnailWidth = 64;

// The thumbnail of the part `first` of the encoded picture `picture`: at most
// kThumbnailWidth columns (fewer for a narrower part) and as many rows as
// keep the part's proportions, no more than its columns. Empty when the
// picture does not decode or `first` is not inside it.
Bytes PageThumbnail(const Bytes& picture, const StripRect& first);

}  // namespace tessellon

#endif  // TESSELLON_APP_PAGES_PAGE_THUMBNAIL_H_
