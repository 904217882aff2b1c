#include "app/config/trusted_certificates.h"

#include <memory>
#include <string>

#include "http/certificate_bundle.h"

namespace tessellon {
namespace {

// Why `file` cannot be used, naming it.
std::string CertificateFileProblem(const std::filesystem::path& file, const BundleFault& fault) {
  switch (fault.problem) {
    case BundleProblem::kMissing:
      return "找不到证书文件 " + file.string();
    case BundleProblem::kUnreadable:
      return "无法读取证书文件 " + file.string();
    case BundleProblem::kDamagedBlock:
      return "证书文件 " + file.string() + " 中第 " + std::to_string(fault.block) +
             " 段 PEM 内容不完整或已损坏";
    case BundleProblem::kNoCertificate:
    case BundleProblem::kNone:
      break;
  }
  return "文件中没有 PEM 格式的证书：" + file.string();
}

}  // namespace

bool TrustCertificateFile(QiniuClient& client, const std::filesystem::path& file,
                          std::string* error) {
  BundleFault fault;
  std::optional<Bytes> bundle = BundleWithSystemCertificates(file, &fault);
  if (!bundle) {
    if (error) *error = CertificateFileProblem(file, fault);
    return false;
  }
  ConnectionOptions options = client.connection();
  options.caBundle = std::make_shared<const Bytes>(std::move(*bundle));
  client.SetConnectionOptions(options);
  return true;
}

}  // namespace tessellon
