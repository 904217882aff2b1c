#include "app/outcome/reason.h"

#include "storage/account_failure.h"

namespace tessellon {

Reason PictureReason(DecodeFailure failure) {
  Reason reason;
  switch (failure) {
    case DecodeFailure::kNone:
      break;
    case DecodeFailure::kDamaged:
      reason.code = ReasonCode::kDamaged;
      break;
    case DecodeFailure::kTooLarge:
      reason.code = ReasonCode::kTooLarge;
      break;
    case DecodeFailure::kNoMemory:
      reason.code = ReasonCode::kNoMemory;
      break;
    case DecodeFailure::kNotAPicture:
      reason.code = ReasonCode::kNotAPicture;
      break;
  }
  return reason;
}

Reason ServiceReason(const ServiceResult& result) {
  Reason reason;
  reason.service = result;
  if (AccountFailureOf(result) != AccountFailure::kNone) {
    reason.code = ReasonCode::kAccount;
  } else if (result.status == 0 && result.stopped == ClientStop::kNone) {
    reason.code = result.transportError == TransportError::kCancelled ? ReasonCode::kStopped
                                                                      : ReasonCode::kTransport;
  } else {
    reason.code = ReasonCode::kService;
  }
  return reason;
}

}  // namespace tessellon
