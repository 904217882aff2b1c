#include "http/certificate_bundle.h"

#include <curl/curl.h>

#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace tessellon {
namespace {

// The whole content of `path`, or nothing when it cannot be read.
std::optional<Bytes> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The CA file libcurl verifies against when it is told none (empty when it was
// built without one).
std::filesystem::path DefaultCaFile() {
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return {};
  char* file = nullptr;
  std::filesystem::path path;
  if (curl_easy_getinfo(handle, CURLINFO_CAINFO, &file) == CURLE_OK && file != nullptr) {
    path = file;
  }
  curl_easy_cleanup(handle);
  return path;
}

bool HoldsCertificate(const Bytes& pem) {
  static constexpr char kMarker[] = "-----BEGIN CERTIFICATE-----";
  const std::string_view text(reinterpret_cast<const char*>(pem.data()), pem.size());
  return text.find(kMarker) != std::string_view::npos;
}

}  // namespace

std::optional<Bytes> BundleWithSystemCertificates(const std::filesystem::path& extraFile,
                                                  BundleProblem* problem) {
  BundleProblem found = BundleProblem::kNone;
  std::optional<Bytes> extra;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(extraFile, ec)) {
    found = std::filesystem::exists(extraFile, ec) ? BundleProblem::kUnreadable
                                                   : BundleProblem::kMissing;
  } else if (!(extra = ReadAll(extraFile))) {
    found = BundleProblem::kUnreadable;
  } else if (!HoldsCertificate(*extra)) {
    found = BundleProblem::kNoCertificate;
  }
  if (problem != nullptr) *problem = found;
  if (found != BundleProblem::kNone) return std::nullopt;

  Bytes bundle;
  const std::filesystem::path system = DefaultCaFile();
  if (!system.empty()) {
    if (std::optional<Bytes> own = ReadAll(system)) bundle = std::move(*own);
  }
  // A file that does not end its last line would glue its last marker to the
  // next file's first.
  if (!bundle.empty() && bundle.back() != '\n') bundle.push_back('\n');
  bundle.insert(bundle.end(), extra->begin(), extra->end());
  return bundle;
}

}  // namespace tessellon
