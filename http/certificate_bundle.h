// The certificates an https exchange trusts when the user names a bundle of
// their own (a private or test certificate authority): the system's default
// bundle followed by the user's certificates, as one block of PEM text that
// WebRequestParams::caBundle hands to libcurl. libcurl's CURLOPT_CAINFO would
// replace the system's bundle with the user's file; a block that holds both adds
// to it instead. The system's certificate folder, when libcurl was built with
// one, is still consulted as well.
//
// The user's file is checked whole before it is used: every PEM block in it
// must decode (a certificate block as a certificate), so that a file cut short
// or damaged is refused at start, naming the block, instead of making every
// later exchange fail as if the server's certificate were at fault.
//
// Plain functions over files; callable from any thread.

#ifndef TESSELLON_HTTP_CERTIFICATE_BUNDLE_H_
#define TESSELLON_HTTP_CERTIFICATE_BUNDLE_H_

#include <filesystem>
#include <optional>
#include <string>

#include "codec/text.h"

namespace tessellon {

// The variable that names the system's certificate bundle in place of the one
// libcurl was built with, as OpenSSL's and curl's own programs read it.
inline constexpr char kCertificateFileVariable[] = "SSL_CERT_FILE";

// The file holding the system's certificates: SSL_CERT_FILE when it is set and
// not empty, else libcurl's built-in CA file (empty when libcurl names none).
// The file may be missing.
std::filesystem::path SystemCertificateFile();

// True unless the system's certificate file is known to be missing or empty
// (see SystemCertificateFile; an unknown file counts as present).
bool SystemCertificatesPresent();

// Why a bundle file cannot be used.
enum class BundleProblem {
  kNone,
  kMissing,        // no regular file under that name
  kUnreadable,     // it exists but cannot be read
  kNoCertificate,  // it holds no PEM certificate ("-----BEGIN CERTIFICATE-----")
  kDamagedBlock,   // a PEM block is cut short or does not decode
};

// What is wrong with a bundle file.
struct BundleFault {
  BundleProblem problem = BundleProblem::kNone;
  // For kDamagedBlock: the first such block's number, counting every
  // "-----BEGIN " line of the file from 1.
  int block = 0;
};

// The system's bundle (SystemCertificateFile, when it can be read) followed by
// the PEM certificates of `extraFile`; the file's other blocks (keys, CRLs)
// are checked but left out. Returns nothing and sets `*fault` (when given)
// when `extraFile` cannot be used.
std::optional<Bytes> BundleWithSystemCertificates(const std::filesystem::path& extraFile,
                                                  BundleFault* fault = nullptr);

}  // namespace tessellon

#endif  // TESSELLON_HTTP_CERTIFICATE_BUNDLE_H_
