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
                          std::size_t step, std::uint8_t* out) {
  // A row equal to the one above (the background between lines of text, flat
  // areas) filters to zeros with Up: nothing is smaller.
  if (std::memcmp(row, up, n) == 0) {
    FilterPngRow(2, row, up, n, step, out);
    return;
  }
  // The five costs in one pass, then only the cheapest filter is written.
  std::uint64_t cost[kPngFilterTypes] = {};
  auto add = [&cost](int type, int value) {
    cost[type] += static_cast<std::uint64_t>(std::abs(static_cast<std::int8_t>(value)));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const int x = row[i], b = up[i];
    const int a = i >= step ? row[i - step] : 0;
    const int c = i >= step ? up[i - step] : 0;
    add(0, x);
    add(1, x - a);
    add(2, x - b);
    add(3, x - (a + b) / 2);
    add(4, x - Paeth(a, b, c));
  }
  int best = 0;
  for (int type = 1; type < kPngFilterTypes; ++type) {
    if (cost[type] < cost[best]) best = type;
  }
  FilterPngRow(best, row, up, n, step, out);
}

}  // namespace tessellon
