// The certificates an https exchange trusts when the user names a bundle of
// their own (a private or test certificate authority): the system's default
// bundle followed by the user's certificates, as one block of PEM text that
// WebRequestParams::caBundle hands to libcurl. libcurl's CURLOPT_CAINFO would
// replace the system's bundle with the user's file; a block that holds both adds
// to it instead. The system's certificate folder, when libcurl was built with
// one, is still consulted as well.
//
// Plain functions over files; callable from any thread.

#ifndef TESSELLON_HTTP_CERTIFICATE_BUNDLE_H_
#define TESSELLON_HTTP_CERTIFICATE_BUNDLE_H_

#include <filesystem>
#include <optional>
#include <string>

#include "codec/text.h"

namespace tessellon {

// Why a bundle file cannot be used.
enum class BundleProblem {
  kNone,
  kMissing,        // no regular file under that name
  kUnreadable,     // it exists but cannot be read
  kNoCertificate,  // it holds no PEM certificate ("-----BEGIN CERTIFICATE-----")
};

// The system's default bundle (libcurl's built-in CA file, when it names one
// that can be read) followed by the PEM certificates of `extraFile`. Returns
// nothing and sets `*problem` (when given) when `extraFile` cannot be used.
std::optional<Bytes> BundleWithSystemCertificates(const std::filesystem::path& extraFile,
                                                  BundleProblem* problem = nullptr);

}  // namespace tessellon

#endif  // TESSELLON_HTTP_CERTIFICATE_BUNDLE_H_
