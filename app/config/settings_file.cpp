#include "app/config/settings_file.h"

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/utf8_path.h"

namespace tessellon {
namespace fs = std::filesystem;
namespace {

constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

Settings ParseSettings(const std::string& content) {
  std::string text;
  text.reserve(content.size());
  for (char c : content) {
    // A zero byte is never part of a field (no code page 936 character holds
    // one), so it is skipped rather than taken as the end of the text.
    if (c != '\0') text += c;
  }
  if (text.rfind(kUtf8ByteOrderMark, 0) == 0) text.erase(0, sizeof(kUtf8ByteOrderMark) - 1);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::vector<Text> fields;
  size_t start = 0;
  while (start < text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) {
      fields.push_back(text.substr(start));
      break;
    }
    fields.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  fields.resize(4);
  return Settings{fields[0], fields[1], fields[2], fields[3]};
}

std::string FormatSettings(const Settings& s) {
  return s.accessKey + "|" + s.secretKey + "|" + s.bucket + "|" + s.site;
}

namespace {

// The reason for a file at `path` that cannot be read or written: the
// system's `error`.
Reason FileFailure(const fs::path& path, int error) {
  Reason reason;
  reason.code = ReasonCode::kDisk;
  reason.subject = Utf8FromPath(path);
  reason.systemError = error;
  return reason;
}

// The reason for `path` naming something other than a regular file.
Reason NotAFile(const fs::path& path, fs::file_type type) {
  Reason reason;
  reason.code = ReasonCode::kNotAFile;
  reason.subject = Utf8FromPath(path);
  reason.fileType = type;
  return reason;
}

#ifndef _WIN32
fs::file_type TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return fs::file_type::regular;
  if (S_ISDIR(mode)) return fs::file_type::directory;
  if (S_ISFIFO(mode)) return fs::file_type::fifo;
  if (S_ISSOCK(mode)) return fs::file_type::socket;
  if (S_ISBLK(mode)) return fs::file_type::block;
  if (S_ISCHR(mode)) return fs::file_type::character;
  return fs::file_type::unknown;
}
#endif

Reason TooLarge(const fs::path& path, std::uintmax_t size) {
  Reason reason;
  reason.code = ReasonCode::kTooLarge;
  reason.subject = Utf8FromPath(path);
  reason.size = static_cast<std::int64_t>(size);
  reason.limit = static_cast<std::int64_t>(kSettingsFileLimit);
  return reason;
}

// The Unicode encoding whose byte-order mark starts `content`, or null. Code
// page 936 text never starts so: 0xFF is no byte of it, and 0xFE 0xFF no
// character. UTF-32 is looked for first, as its little-endian mark starts
// with UTF-16's.
const char* UnicodeEncodingOf(const std::string& content) {
  const struct {
    std::string_view mark;
    const char* name;
  } marks[] = {{std::string_view("\xFF\xFE\0\0", 4), "UTF-32LE"},
               {std::string_view("\0\0\xFE\xFF", 4), "UTF-32BE"},
               {"\xFF\xFE", "UTF-16LE"},
               {"\xFE\xFF", "UTF-16BE"}};
  for (const auto& m : marks) {
    if (content.starts_with(m.mark)) return m.name;
  }
  return nullptr;
}

#ifdef _WIN32
// Reads at most kSettingsFileLimit + 1 bytes of `in` into `content`. False
// when a read fails.
bool ReadBounded(std::ifstream& in, std::string& content) {
  char buffer[4096];
  while (content.size() <= kSettingsFileLimit) {
    const size_t want = std::min(sizeof buffer, kSettingsFileLimit + 1 - content.size());
    in.read(buffer, static_cast<std::streamsize>(want));
    content.append(buffer, static_cast<size_t>(in.gcount()));
    if (in.bad()) return false;
    if (!in) break;
  }
  return true;
}
#else
// Reads at most kSettingsFileLimit + 1 bytes of the open file `fd` into
// `content`. False, with errno set, when a read fails.
bool ReadBounded(int fd, std::string& content) {
  char buffer[4096];
  while (content.size() <= kSettingsFileLimit) {
    const size_t want = std::min(sizeof buffer, kSettingsFileLimit + 1 - content.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  return true;
}
#endif

}  // namespace

LoadedSettings ReadSettingsFile(const fs::path& path) {
  LoadedSettings loaded;
  // The type first: opening a named pipe would wait for a writer, and a
  // device may do anything when opened.
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return loaded;
  if (status.type() == fs::file_type::none) {
    loaded.refusal = FileFailure(path, ec.value());
    return loaded;
  }
  if (status.type() != fs::file_type::regular) {
    loaded.refusal = NotAFile(path, status.type());
    return loaded;
  }
#ifdef _WIN32
  // No named pipes or devices live among Windows' files: the type above holds.
  std::ifstream in(path, std::ios::binary);
  std::string content;
  if (!in.is_open()) {
    loaded.refusal = FileFailure(path, errno != 0 ? errno : EACCES);
    return loaded;
  }
  if (!ReadBounded(in, content)) loaded.refusal = FileFailure(path, EIO);
#else
  // Opened without waiting, in case something else was put there meanwhile;
  // what was opened is looked at again before anything is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    loaded.refusal = FileFailure(path, errno);
    return loaded;
  }
  struct stat opened {};
  std::string content;
  if (::fstat(fd, &opened) != 0) {
    loaded.refusal = FileFailure(path, errno);
  } else if (TypeOf(opened.st_mode) != fs::file_type::regular) {
    loaded.refusal = NotAFile(path, TypeOf(opened.st_mode));
  } else if (static_cast<std::uintmax_t>(opened.st_size) > kSettingsFileLimit) {
    loaded.refusal = TooLarge(path, static_cast<std::uintmax_t>(opened.st_size));
  } else if (!ReadBounded(fd, content)) {
    loaded.refusal = FileFailure(path, errno);
  }
  ::close(fd);
#endif
  if (!loaded.refusal.ok()) return loaded;
  if (content.size() > kSettingsFileLimit) {
    // It grew while it was read (or, on Windows, was never measured first).
    loaded.refusal = TooLarge(path, content.size());
    return loaded;
  }
  if (const char* encoding = UnicodeEncodingOf(content)) {
    loaded.refusal.code = ReasonCode::kEncoding;
    loaded.refusal.subject = Utf8FromPath(path);
    loaded.refusal.detail = encoding;
    return loaded;
  }
  loaded.found = true;
  loaded.settings = ParseSettings(content);
  return loaded;
}

namespace {

#ifndef _WIN32
bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
#endif

// The file `path` names in the end: `path` itself unless it is a symbolic link,
// else the target of the link, followed through further links (relative targets
// are read from the link's folder). Nothing, with errno set, for a loop of links
// or one that cannot be read.
std::optional<fs::path> LinkTarget(const fs::path& path) {
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) {
      errno = ec.value();
      return std::nullopt;
    }
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  errno = ELOOP;
  return std::nullopt;
}

}  // namespace

const char* FieldWithLineBreak(const Settings& settings) {
  const struct {
    const Text* text;
    const char* caption;
  } fields[] = {{&settings.accessKey, "ID"},
                {&settings.secretKey, "Secret"},
                {&settings.bucket, "Bucket"},
                {&settings.site, "Site"}};
  for (const auto& field : fields) {
    if (field.text->find_first_of("\r\n") != Text::npos) return field.caption;
  }
  return nullptr;
}

bool SaveSettingsFile(const fs::path& path, const Settings& settings, Reason* error) {
  const std::string content = FormatSettings(settings);
  // A settings file that is a symbolic link stays one: its target is replaced.
  const std::optional<fs::path> linkTarget = LinkTarget(path);
  if (!linkTarget) {
    if (error) *error = FileFailure(path, errno);
    return false;
  }
  const fs::path& target = *linkTarget;
  fs::path temp = target;
#ifdef _WIN32
  temp += ".tmp-" + std::to_string(::_getpid());
  bool ok = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    ok = out.is_open() && out.write(content.data(), static_cast<std::streamsize>(content.size())) &&
         out.flush();
  }
  std::error_code ec;
  if (ok) fs::rename(temp, target, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    if (error) *error = FileFailure(path, ec ? ec.value() : EIO);
    return false;
  }
  return true;
#else
  temp += ".tmp-" + std::to_string(::getpid());

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = FileFailure(path, errno);
    return false;
  }
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  int savedErrno = errno;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    savedErrno = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    if (error) *error = FileFailure(path, savedErrno);
  }
  return ok;
#endif
}

}  // namespace tessellon
