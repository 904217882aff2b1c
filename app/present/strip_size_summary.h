// The line that tells the size of the strips a publish made, for the output
// box and `tessellon-cli publish`: "共 41 张，12.3 MB", and with a format other
// than PNG how it compares with PNG, estimated from the one strip the slicer
// also encoded as PNG (see StripSample): "共 41 张 WebP，2.3 MB，约为 PNG 的
// 11%（按第 21 张估算）". Stateless; any thread.

#ifndef TESSELLON_APP_PRESENT_STRIP_SIZE_SUMMARY_H_
#define TESSELLON_APP_PRESENT_STRIP_SIZE_SUMMARY_H_

#include <cstdint>
#include <optional>
#include <string>

#include "app/outcome/publish_note.h"
#include "imaging/picture_slicing.h"
#include "imaging/strip_format.h"

namespace tessellon {

// A size as shown: "850 KB" below a megabyte (1,000,000 bytes), else "12.3 MB".
std::string ShownSize(std::int64_t bytes);

// Megabytes (1,000,000 bytes) with one decimal and no unit: "12.3", "0.0".
std::string Megabytes(std::int64_t bytes);

// The line (UTF-8, ending in "\r\n") for `count` strips of `bytes` in all,
// encoded in `format` (none: PNG, the program's default), with `sample` as the
// slicer measured it; the comparison is left out when no strip was measured.
std::string StripSizeSummary(int count, std::int64_t bytes,
                             const std::optional<StripFormat>& format, const StripSample& sample);

// The same for the sizes a publish reported.
inline std::string StripSizeSummary(const StripSizes& sizes) {
  return StripSizeSummary(sizes.count, sizes.bytes, sizes.format, sizes.sample);
}

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_STRIP_SIZE_SUMMARY_H_
