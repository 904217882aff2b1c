#include "storage/region_cache.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "json/json_document.h"

namespace tessellon {
namespace fs = std::filesystem;

namespace {

struct Entry {
  Text accessKey;
  Text bucket;
  std::int64_t expires = 0;
  RegionHosts hosts;
};

// Every well-formed entry of the file; an empty list for a missing or broken
// file (an entry that is not well formed makes the whole file broken).
std::vector<Entry> ReadEntries(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return {};
  std::string content;
  if (std::ifstream stream{file, std::ios::binary}) {
    char buffer[4096];
    while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
      content.append(buffer, static_cast<std::size_t>(stream.gcount()));
    }
  }
  JsonDocument document;
  if (!document.Parse(content) || document.TypeOf("regions") != kJsonArray) return {};
  std::vector<Entry> entries;
  const int count = document.Count("regions");
  for (int i = 0; i < count; ++i) {
    const Text at = "regions[" + std::to_string(i) + "]";
    Entry entry;
    if (document.TypeOf(at + ".accessKey") != kJsonString ||
        document.TypeOf(at + ".bucket") != kJsonString ||
        document.TypeOf(at + ".expires") != kJsonNumber ||
        document.TypeOf(at + ".up") != kJsonArray) {
      return {};
    }
    entry.accessKey = document.GetValue(at + ".accessKey");
    entry.bucket = document.GetValue(at + ".bucket");
    entry.expires = static_cast<std::int64_t>(document.GetNumber(at + ".expires"));
    entry.hosts.region = document.GetValue(at + ".region");
    const int up = document.Count(at + ".up");
    for (int j = 0; j < up; ++j) {
      Text host = document.GetValue(at + ".up[" + std::to_string(j) + "]");
      if (!IsPlausibleHost(host)) return {};
      entry.hosts.uploadHosts.push_back(std::move(host));
    }
    entry.hosts.resourceHost = document.GetValue(at + ".rs");
    entry.hosts.listingHost = document.GetValue(at + ".rsf");
    if (entry.hosts.uploadHosts.empty()) return {};
    entries.push_back(std::move(entry));
  }
  return entries;
}

// `text` as a JSON string: quotes, backslashes and control characters escaped,
// every other byte as it is.
std::string Quoted(const Text& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Serialise(const std::vector<Entry>& entries) {
  std::string out = "{\"regions\":[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    out += i == 0 ? "\n" : ",\n";
    out += "{\"accessKey\":" + Quoted(e.accessKey) + ",\"bucket\":" + Quoted(e.bucket) +
           ",\"expires\":" + std::to_string(e.expires) + ",\"region\":" + Quoted(e.hosts.region) +
           ",\"up\":[";
    for (std::size_t j = 0; j < e.hosts.uploadHosts.size(); ++j) {
      out += (j == 0 ? "" : ",") + Quoted(e.hosts.uploadHosts[j]);
    }
    out += "],\"rs\":" + Quoted(e.hosts.resourceHost) + ",\"rsf\":" + Quoted(e.hosts.listingHost) +
           "}";
  }
  return out + "\n]}\n";
}

// Writes `content` to a fresh file beside `file` and renames it over `file`.
bool WriteReplacing(const fs::path& file, const std::string& content) {
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  fs::path temp = file;
  temp += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream stream(temp, std::ios::binary | std::ios::trunc);
    if (!stream || !stream.write(content.data(), static_cast<std::streamsize>(content.size())) ||
        !stream.flush()) {
      stream.close();
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, file, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

std::optional<RegionHosts> LookUpRegion(const fs::path& file, const Text& accessKey,
                                        const Text& bucket, std::int64_t now) {
  for (Entry& entry : ReadEntries(file)) {
    if (entry.accessKey == accessKey && entry.bucket == bucket && entry.expires > now) {
      entry.hosts.ttl = entry.expires - now;
      return std::move(entry.hosts);
    }
  }
  return std::nullopt;
}

bool StoreRegion(const fs::path& file, const Text& accessKey, const Text& bucket,
                 const RegionHosts& hosts, std::int64_t expires, std::int64_t now) {
  std::vector<Entry> kept;
  for (Entry& entry : ReadEntries(file)) {
    if (entry.expires > now && !(entry.accessKey == accessKey && entry.bucket == bucket)) {
      kept.push_back(std::move(entry));
    }
  }
  kept.push_back(Entry{accessKey, bucket, expires, hosts});
  return WriteReplacing(file, Serialise(kept));
}

}  // namespace tessellon
