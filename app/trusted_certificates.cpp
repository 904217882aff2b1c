#include "app/trusted_certificates.h"

#include <memory>

#include "http/certificate_bundle.h"

namespace tessellon {

bool TrustCertificateFile(QiniuClient& client, const std::filesystem::path& file,
                          std::string* error) {
  BundleProblem problem = BundleProblem::kNone;
  std::optional<Bytes> bundle = BundleWithSystemCertificates(file, &problem);
  if (!bundle) {
    if (error) {
      const char* why = problem == BundleProblem::kMissing      ? "找不到证书文件 "
                        : problem == BundleProblem::kUnreadable ? "无法读取证书文件 "
                                                                : "文件中没有 PEM 格式的证书：";
      *error = why + file.string();
    }
    return false;
  }
  ConnectionOptions options = client.connection();
  options.caBundle = std::make_shared<const Bytes>(std::move(*bundle));
  client.SetConnectionOptions(options);
  return true;
}

}  // namespace tessellon
