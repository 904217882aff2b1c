#include "app/config/trusted_certificates.h"

#include <memory>

#include "http/certificate_bundle.h"
#include "platform/utf8_path.h"

namespace tessellon {
namespace {

// Why `file` cannot be used, as a reason naming it.
Reason CertificateFileReason(const std::filesystem::path& file, const BundleFault& fault) {
  Reason reason;
  reason.subject = Utf8FromPath(file);
  switch (fault.problem) {
    case BundleProblem::kMissing:
      reason.code = ReasonCode::kNotAFile;
      reason.fileType = std::filesystem::file_type::not_found;
      return reason;
    case BundleProblem::kUnreadable:
      reason.code = ReasonCode::kDisk;
      return reason;
    case BundleProblem::kDamagedBlock:
      reason.code = ReasonCode::kDamaged;
      reason.part = fault.block;
      return reason;
    case BundleProblem::kNoCertificate:
    case BundleProblem::kNone:
      break;
  }
  reason.code = ReasonCode::kNoCertificate;
  return reason;
}

}  // namespace

bool TrustCertificateFile(QiniuClient& client, const std::filesystem::path& file, Reason* refusal) {
  BundleFault fault;
  std::optional<Bytes> bundle = BundleWithSystemCertificates(file, &fault);
  if (!bundle) {
    if (refusal) *refusal = CertificateFileReason(file, fault);
    return false;
  }
  ConnectionOptions options = client.connection();
  options.caBundle = std::make_shared<const Bytes>(std::move(*bundle));
  client.SetConnectionOptions(options);
  return true;
}

}  // namespace tessellon
