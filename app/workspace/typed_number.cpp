#include "app/workspace/typed_number.h"

#include <limits>

namespace tessellon {

std::int32_t TypedInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) {
      value = std::numeric_limits<std::int32_t>::max();
      break;
    }
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<std::int64_t> ParseWholeNumber(const std::string& text, std::int64_t minimum,
                                             std::int64_t maximum) {
  if (text.empty()) return std::nullopt;
  // Unsigned: with value <= maximum / 10 beforehand, value * 10 + 9 cannot wrap.
  const auto bound = static_cast<std::uint64_t>(maximum);
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || value > bound / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > bound) return std::nullopt;
  }
  if (value < static_cast<std::uint64_t>(minimum)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace tessellon
