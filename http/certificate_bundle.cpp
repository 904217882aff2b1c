#include "http/certificate_bundle.h"

#include <curl/curl.h>
#ifdef _WIN32
#include <wincrypt.h>
#include <windows.h>
#else
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_io.h"

namespace tessellon {
namespace {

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

// One PEM block of a file: from its "-----BEGIN LABEL-----" line to its
// "-----END LABEL-----" line (both included), or, for a block cut short, to
// the next block's first line or the end of the file.
struct PemBlock {
  std::string_view text;
  std::string_view label;
  bool ended = false;  // its END line came before the next BEGIN line
};

// The file's blocks in order. A marker counts only at the start of a line, as
// OpenSSL reads them; text between blocks is left alone.
std::vector<PemBlock> PemBlocks(std::string_view text) {
  static constexpr std::string_view kBegin = "-----BEGIN ";
  static constexpr std::string_view kEnd = "-----END ";
  static constexpr std::string_view kDashes = "-----";
  std::vector<PemBlock> blocks;
  size_t blockStart = 0;
  bool open = false;
  for (size_t lineStart = 0; lineStart < text.size();) {
    size_t next = text.find('\n', lineStart);
    next = next == std::string_view::npos ? text.size() : next + 1;
    const std::string_view line = text.substr(lineStart, next - lineStart);
    if (line.starts_with(kBegin)) {
      if (open) blocks.back().text = text.substr(blockStart, lineStart - blockStart);
      std::string_view label = line.substr(kBegin.size());
      label = label.substr(0, label.find(kDashes));
      blocks.push_back(PemBlock{{}, label, false});
      blockStart = lineStart;
      open = true;
    } else if (open && line.starts_with(kEnd) &&
               line.substr(kEnd.size()).starts_with(blocks.back().label) &&
               line.substr(kEnd.size() + blocks.back().label.size()).starts_with(kDashes)) {
      blocks.back().text = text.substr(blockStart, next - blockStart);
      blocks.back().ended = true;
      open = false;
    }
    lineStart = next;
  }
  if (open) blocks.back().text = text.substr(blockStart);
  return blocks;
}

// True for the labels OpenSSL reads as a certificate (libcurl takes all three
// from a bundle).
bool IsCertificateLabel(std::string_view label) {
  return label == "CERTIFICATE" || label == "X509 CERTIFICATE" || label == "TRUSTED CERTIFICATE";
}

#ifdef _WIN32
// True when the system's PEM reader decodes the whole block: its base64 under
// the header, and a certificate block as a certificate.
bool Decodes(const PemBlock& block) {
  if (!block.ended || block.text.size() > static_cast<size_t>(INT_MAX)) return false;
  const DWORD textLength = static_cast<DWORD>(block.text.size());
  DWORD size = 0;
  if (!::CryptStringToBinaryA(block.text.data(), textLength, CRYPT_STRING_BASE64HEADER, nullptr,
                              &size, nullptr, nullptr) ||
      size == 0) {
    return false;
  }
  std::vector<BYTE> der(size);
  if (!::CryptStringToBinaryA(block.text.data(), textLength, CRYPT_STRING_BASE64HEADER, der.data(),
                              &size, nullptr, nullptr)) {
    return false;
  }
  if (!IsCertificateLabel(block.label)) return true;
  PCCERT_CONTEXT certificate =
      ::CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(), size);
  if (certificate == nullptr) return false;
  ::CertFreeCertificateContext(certificate);
  return true;
}
#else
// True when OpenSSL's PEM reader decodes the whole block: a certificate block
// as a certificate, any other block as base64 under its header.
bool Decodes(const PemBlock& block) {
  if (!block.ended || block.text.size() > static_cast<size_t>(INT_MAX)) return false;
  BIO* bio = BIO_new_mem_buf(block.text.data(), static_cast<int>(block.text.size()));
  if (bio == nullptr) return false;
  bool decoded = false;
  if (IsCertificateLabel(block.label)) {
    X509* certificate = PEM_read_bio_X509_AUX(bio, nullptr, nullptr, nullptr);
    decoded = certificate != nullptr;
    X509_free(certificate);
  } else {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    decoded = PEM_read_bio(bio, &name, &header, &data, &length) == 1;
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  BIO_free(bio);
  // What OpenSSL queued about a block that did not decode must not be taken
  // for the cause of a later failure on this thread.
  ERR_clear_error();
  return decoded;
}
#endif

// The certificate blocks of `pem`, each ending its last line, or the fault
// that keeps the file from being used.
std::optional<Bytes> CertificateBlocks(const Bytes& pem, BundleFault& fault) {
  const std::string_view text(reinterpret_cast<const char*>(pem.data()), pem.size());
  const std::vector<PemBlock> blocks = PemBlocks(text);
  // A file with no certificate at all (a key named by mistake) is named for
  // that rather than for the state of its other blocks.
  if (std::none_of(blocks.begin(), blocks.end(),
                   [](const PemBlock& b) { return IsCertificateLabel(b.label); })) {
    fault = BundleFault{BundleProblem::kNoCertificate, 0};
    return std::nullopt;
  }
  Bytes certificates;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (!Decodes(blocks[i])) {
      fault = BundleFault{BundleProblem::kDamagedBlock, static_cast<int>(i) + 1};
      return std::nullopt;
    }
    if (!IsCertificateLabel(blocks[i].label)) continue;
    certificates.insert(certificates.end(), blocks[i].text.begin(), blocks[i].text.end());
    if (certificates.back() != '\n') certificates.push_back('\n');
  }
  return certificates;
}

}  // namespace

std::filesystem::path SystemCertificateFile() {
  const char* named = std::getenv(kCertificateFileVariable);
  if (named != nullptr && named[0] != '\0') return named;
  return DefaultCaFile();
}

bool SystemCertificatesPresent() {
  const std::filesystem::path file = SystemCertificateFile();
  if (file.empty()) return true;
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0 &&
         !ec;
}

std::optional<Bytes> BundleWithSystemCertificates(const std::filesystem::path& extraFile,
                                                  BundleFault* fault) {
  BundleFault found;
  std::optional<Bytes> extra;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(extraFile, ec)) {
    found.problem = std::filesystem::exists(extraFile, ec) ? BundleProblem::kUnreadable
                                                           : BundleProblem::kMissing;
  } else if (std::optional<Bytes> content = ReadFile(extraFile); !content) {
    found.problem = BundleProblem::kUnreadable;
  } else {
    extra = CertificateBlocks(*content, found);
  }
  if (fault != nullptr) *fault = found;
  if (found.problem != BundleProblem::kNone) return std::nullopt;

  Bytes bundle;
  const std::filesystem::path system = SystemCertificateFile();
  if (!system.empty()) {
    if (std::optional<Bytes> own = ReadFile(system)) bundle = std::move(*own);
  }
  // A file that does not end its last line would glue its last marker to the
  // next file's first.
  if (!bundle.empty() && bundle.back() != '\n') bundle.push_back('\n');
  bundle.insert(bundle.end(), extra->begin(), extra->end());
  return bundle;
}

}  // namespace tessellon
