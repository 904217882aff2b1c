#include "app/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "app/file_io.h"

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

Settings LoadSettingsFile(const fs::path& path) {
  std::optional<Bytes> content = ReadFile(path);
  if (!content) return Settings{};
  return ParseSettings(std::string(content->begin(), content->end()));
}

namespace {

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

std::string LineBreakInFieldMessage(const char* caption) {
  return std::string("设置中的 ") + caption + " 含有换行符，不能使用";
}

bool SaveSettingsFile(const fs::path& path, const Settings& settings, std::string* error) {
  const std::string content = FormatSettings(settings);
  // A settings file that is a symbolic link stays one: its target is replaced.
  const std::optional<fs::path> linkTarget = LinkTarget(path);
  if (!linkTarget) {
    if (error) *error = "无法写入设置文件 " + path.string() + "：" + std::strerror(errno);
    return false;
  }
  const fs::path& target = *linkTarget;
  fs::path temp = target;
  temp += ".tmp-" + std::to_string(::getpid());

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = "无法写入设置文件 " + path.string() + "：" + std::strerror(errno);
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
    if (error) *error = "无法写入设置文件 " + path.string() + "：" + std::strerror(savedErrno);
  }
  return ok;
}

}  // namespace tessellon
