#include "storage/account_failure.h"

namespace tessellon {
namespace {

bool Says(const ServiceResult& result, const char* words) {
  return result.error.find(words) != Text::npos;
}

}  // namespace

AccountFailure AccountFailureOf(const ServiceResult& result) {
  if (result.done) return AccountFailure::kNone;
  switch (result.status) {
    case 401:
      // The service words an expired token either way.
      if (Says(result, "expired") || Says(result, "out of date")) {
        return AccountFailure::kExpiredToken;
      }
      return AccountFailure::kBadToken;
    case 403:
      if (Says(result, "skew")) return AccountFailure::kClockSkewed;
      if (Says(result, "scope")) return AccountFailure::kOutsideScope;
      return AccountFailure::kForbidden;
    case 631:
      return AccountFailure::kNoSuchBucket;
    default:
      return AccountFailure::kNone;
  }
}

}  // namespace tessellon
