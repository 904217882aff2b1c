// Help for the large pixel buffers of the imaging module.
//
// A long picture's buffers run to tens or hundreds of megabytes, and touching
// fresh memory page by page costs more than the pixel work itself. Where the
// system offers huge pages on request (Linux, transparent huge pages in "madvise"
// mode), asking for them before a buffer is first written cuts that cost by a large
// factor. Elsewhere these routines do nothing.

#ifndef TESSELLON_IMAGING_LARGE_BUFFERS_H_
#define TESSELLON_IMAGING_LARGE_BUFFERS_H_

#include <cstddef>

namespace tessellon {

// Asks for huge pages over the whole 2 MB-aligned part of [data, data + bytes).
// Call it after allocating and before the first write; buffers below a few
// megabytes are left alone. Never fails.
void AdviseHugePages(void* data, std::size_t bytes);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_LARGE_BUFFERS_H_
