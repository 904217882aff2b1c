#include "app/config/service_environment.h"

#include <cstdlib>

namespace tessellon {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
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
  return environment;
}

}  // namespace tessellon
