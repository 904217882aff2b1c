#include "imaging/png_filters.h"

#include <cstdlib>
#include <cstring>

namespace tessellon {

namespace {

inline std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

}  // namespace

std::uint64_t PngRowCost(const std::uint8_t* filtered, std::size_t n) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += static_cast<std::uint8_t>(std::abs(static_cast<std::int8_t>(filtered[i])));
  }
  return sum;
}

void FilterPngRow(int type, const std::uint8_t* row, const std::uint8_t* up, std::size_t n,
                  std::size_t step, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(type);
  std::uint8_t* o = out + 1;
  const std::size_t lead = step < n ? step : n;
  switch (type) {
    case 0:
      std::memcpy(o, row, n);
      break;
    case 1:
      for (std::size_t i = 0; i < lead; ++i) o[i] = row[i];
      for (std::size_t i = step; i < n; ++i)
        o[i] = static_cast<std::uint8_t>(row[i] - row[i - step]);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(row[i] - up[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < lead; ++i) o[i] = static_cast<std::uint8_t>(row[i] - up[i] / 2);
      for (std::size_t i = step; i < n; ++i) {
        o[i] = static_cast<std::uint8_t>(row[i] - (row[i - step] + up[i]) / 2);
      }
      break;
    case 4:
      for (std::size_t i = 0; i < lead; ++i) o[i] = static_cast<std::uint8_t>(row[i] - up[i]);
      for (std::size_t i = step; i < n; ++i) {
        o[i] = static_cast<std::uint8_t>(row[i] - Paeth(row[i - step], up[i], up[i - step]));
      }
      break;
  }
}

void FilterPngRowAdaptive(const std::uint8_t* row, const std::uint8_t* up, std::size_t n,
                          std::size_t step, std::uint8_t* out, std::uint8_t* trial) {
  std::uint64_t best = ~std::uint64_t{0};
  for (int type = 0; type < kPngFilterTypes; ++type) {
    FilterPngRow(type, row, up, n, step, trial);
    const std::uint64_t cost = PngRowCost(trial + 1, n);
    if (cost < best) {
      best = cost;
      std::memcpy(out, trial, n + 1);
    }
  }
}

}  // namespace tessellon
