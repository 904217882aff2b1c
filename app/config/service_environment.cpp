#include "app/config/service_environment.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tessellon {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The whole value as a finite number of at least 0, else none; read the same
// whatever the C locale says a decimal point is.
std::optional<double> Factor(const char* name) {
  const std::string value = Variable(name);
  double factor = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), factor);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
      !std::isfinite(factor) || factor < 0) {
    return std::nullopt;
  }
  return factor;
}

}  // namespace

ServiceEnvironment ReadServiceEnvironment() {
  ServiceEnvironment environment;
  environment.uploadHost = Variable(kUploadHostVariable);
  environment.ucHost = Variable(kUcHostVariable);
  environment.rsHost = Variable(kRsHostVariable);
  environment.rsfHost = Variable(kRsfHostVariable);
  environment.fusionHost = Variable(kFusionHostVariable);
  environment.caFile = Variable(kCaFileVariable);
  environment.retryPauseScale = Factor(kTestRetryPauseScaleVariable);
  return environment;
}

}  // namespace tessellon
