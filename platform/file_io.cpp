#include "platform/file_io.h"

#include <fstream>
#include <iterator>

namespace tessellon {
namespace fs = std::filesystem;

std::optional<std::vector<std::uint8_t>> ReadFile(const fs::path& path, std::uintmax_t maxBytes) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > maxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad() || bytes.size() > maxBytes) return std::nullopt;
  return bytes;
}

std::vector<std::uint8_t> ReadWholeFile(const fs::path& path) {
  return ReadFile(path).value_or(std::vector<std::uint8_t>());
}

bool WriteWholeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace tessellon
