// Trusting a user's certificate file (a private or test certificate authority)
// besides the system's certificates, for every https request of a client. The
// window takes the file from TESSELLON_CA_FILE, tessellon-cli from --ca-file or
// that variable; both report an unusable file with the same words
// (app/present/config_text.h).
//
// A plain function; call it on the thread that owns the client.

#ifndef TESSELLON_APP_CONFIG_TRUSTED_CERTIFICATES_H_
#define TESSELLON_APP_CONFIG_TRUSTED_CERTIFICATES_H_

#include <filesystem>

#include "app/outcome/reason.h"
#include "storage/qiniu_client.h"

namespace tessellon {

// Makes `client`'s https requests trust the PEM certificates of `file` as well
// as the system's (its other connection options stay). Returns false, leaving
// the client as it was, when the file is missing, cannot be read, holds no
// PEM certificate or holds a PEM block that is cut short or damaged; then
// `*refusal`, when given, says which, with the file as its subject: kNotAFile
// (file_type::not_found) for a missing file, kDisk for one that cannot be
// read, kNoCertificate, or kDamaged with the damaged block's number as `part`.
bool TrustCertificateFile(QiniuClient& client, const std::filesystem::path& file,
                          Reason* refusal = nullptr);

}  // namespace tessellon

#endif  // TESSELLON_APP_CONFIG_TRUSTED_CERTIFICATES_H_
