#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>
#include <string>

namespace tessellon {
namespace fs = std::filesystem;

std::optional<std::vector<std::uint8_t>> ReadFile(const fs::path& path, std::uintmax_t maxBytes,
                                                  std::stop_token stop) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > maxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The size the file has now, into memory of that size, in large pieces: a
  // picture of a gigabyte is read in about the time the disk takes, held once,
  // and a stop is seen between pieces.
  constexpr std::size_t kPiece = std::size_t{16} << 20;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t read = 0;
  while (read < bytes.size()) {
    if (stop.stop_requested()) return std::nullopt;
    const std::size_t want = std::min(kPiece, bytes.size() - read);
    in.read(reinterpret_cast<char*>(bytes.data() + read), static_cast<std::streamsize>(want));
    read += static_cast<std::size_t>(in.gcount());
    if (!in) break;
  }
  bytes.resize(read);  // it shrank meanwhile
  // It grew meanwhile, or tells no size (a file of the kernel's): the rest in
  // pieces, within the bound.
  char piece[64 * 1024];
  while (in && !in.eof()) {
    if (stop.stop_requested()) return std::nullopt;
    in.read(piece, sizeof piece);
    bytes.insert(bytes.end(), piece, piece + in.gcount());
    if (bytes.size() > maxBytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::vector<std::uint8_t> ReadWholeFile(const fs::path& path) {
  return ReadFile(path).value_or(std::vector<std::uint8_t>());
}

bool WriteWholeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code error;
  return WriteWholeFile(path, bytes, error);
}

bool WriteWholeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes,
                    std::error_code& error) {
  error.clear();
  // The stream keeps the C library's errno of the call that failed; it is read
  // right after each step, before anything else can change it.
  auto failed = [&error] {
    const int code = errno;
    error = code != 0 ? std::error_code(code, std::generic_category())
                      : std::make_error_code(std::errc::io_error);
    return false;
  };
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return failed();
  errno = 0;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out.fail()) return failed();
  return true;
}

fs::path TemporaryPathBeside(const fs::path& path) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string name = "~";
  for (int i = 0; i < 4; ++i) {
    const unsigned v = random();
    for (int j = 0; j < 4; ++j) name += kHex[(v >> (4 * j)) & 15];
  }
  name += ".tmp";
  return path.parent_path() / name;
}

bool ReplaceWholeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code error;
  return ReplaceWholeFile(path, bytes, error);
}

bool ReplaceWholeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes,
                      std::error_code& error) {
  const fs::path temporary = TemporaryPathBeside(path);
  if (WriteWholeFile(temporary, bytes, error)) {
    fs::rename(temporary, path, error);
    if (!error) return true;
  }
  std::error_code ignored;  // a file partly written, or one that could not be renamed
  fs::remove(temporary, ignored);
  return false;
}

}  // namespace tessellon
