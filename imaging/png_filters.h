// PNG's row filters (none, sub, up, average, Paeth) over rows of packed pixels,
// and the per-row adaptive choice among them. Pure functions, callable from any
// thread; only the PNG encoder and its coding choice use them.

#ifndef TESSELLON_IMAGING_PNG_FILTERS_H_
#define TESSELLON_IMAGING_PNG_FILTERS_H_

#include <cstddef>
#include <cstdint>

namespace tessellon {

// The filter types of PNG, numbered as in the file.
inline constexpr int kPngFilterTypes = 5;

// Writes filter type `type` (0-4) of `row` (n bytes; `up` is the row above, zeros
// for the first row; `step` the bytes a pixel, at least 1) into out[0] (the type
// byte) and out[1 ... n]. `out` must not overlap `row` or `up`.
void FilterPngRow(int type, const std::uint8_t* row, const std::uint8_t* up, std::size_t n,
                  std::size_t step, std::uint8_t* out);

// The sum of the filtered bytes taken as signed values, absolute: the usual
// estimate of how well a filtered row compresses (smaller is better).
std::uint64_t PngRowCost(const std::uint8_t* filtered, std::size_t n);

// The filter with the smallest sum of absolute filtered values for this row,
// written as FilterPngRow does.
void FilterPngRowAdaptive(const std::uint8_t* row, const std::uint8_t* up, std::size_t n,
                          std::size_t step, std::uint8_t* out);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PNG_FILTERS_H_
