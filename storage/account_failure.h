// Answers of the storage service that no other request of the same account can
// escape: the token is refused or expired, the bucket does not exist, the key
// is outside what the token allows, or the computer's clock is too far from
// the service's. A job that meets one stops instead of failing the same way
// for every file left. Read from the result's status and "error" member only.
// Plain code, callable from any thread.

#ifndef TESSELLON_STORAGE_ACCOUNT_FAILURE_H_
#define TESSELLON_STORAGE_ACCOUNT_FAILURE_H_

#include "storage/service_result.h"

namespace tessellon {

enum class AccountFailure {
  kNone,          // not an account failure: the next file may fare better
  kBadToken,      // 401: the signature or the access key is refused
  kExpiredToken,  // 401 "expired token" / "token out of date"
  kNoSuchBucket,  // 631 "no such bucket"
  kOutsideScope,  // 403 "key doesn't match with scope"
  kClockSkewed,   // 403 "request time too skewed"
  kForbidden,     // any other 403: the account may not do this
};

// What `result` says about the account; kNone for a result that is done, a
// failure without an answer, and every other status.
AccountFailure AccountFailureOf(const ServiceResult& result);

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_ACCOUNT_FAILURE_H_
