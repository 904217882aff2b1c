#include "app/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/file_io.h"

namespace tessellon {
namespace fs = std::filesystem;

Settings ParseSettings(const std::string& content) {
  std::string text(content.c_str());  // up to the first zero byte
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

}  // namespace

bool SaveSettingsFile(const fs::path& path, const Settings& settings, std::string* error) {
  const std::string content = FormatSettings(settings);
  fs::path temp = path;
  temp += ".tmp-" + std::to_string(::getpid());

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = "无法写入设置文件 " + path.string() + "：" + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  int savedErrno = errno;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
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
