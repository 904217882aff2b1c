/*
 * Maps the failures other layers report onto Reason values, and decides when two reasons count as
 * one. PictureReason and ServiceReason fill only the code (plus, for the service, the whole
 * result); SameReason compares every field a reason is worded from, so pictures grouped by it
 * print the same words.
 */
#include "app/outcome/reason.h"

#include "storage/account_failure.h"

namespace tessellon {

Reason PictureReason(DecodeFailure failure) {
  Reason reason;
  switch (failure) {
    case DecodeFailure::kNone:
      // kNone leaves the default code, so the reason is ok().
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
  // The account check comes first: an account refusal is kAccount whatever status the answer
  // carried.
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

bool SameReason(const Reason& a, const Reason& b) {
  const ServiceResult& x = a.service;
  const ServiceResult& y = b.service;
  // libcurl's description is part of the reason only where nothing more
  // precise was told (kOther): for a refused or timed-out connection it also
  // carries how long the try took, which differs from strip to strip.
  const bool sameDescription =
      x.transportError != TransportError::kOther || x.transportText == y.transportText;
  const bool sameAnswer =
      x.done == y.done && x.status == y.status && x.transportCode == y.transportCode &&
      sameDescription && x.transportError == y.transportError && x.host == y.host &&
      x.error == y.error && x.replyIsJson == y.replyIsJson && x.reply == y.reply &&
      x.stopped == y.stopped && x.refusedHost == y.refusedHost;
  return sameAnswer && a.code == b.code && a.subject == b.subject && a.field == b.field &&
         a.limit == b.limit && a.size == b.size && a.systemError == b.systemError &&
         a.fileType == b.fileType && a.detail == b.detail && a.part == b.part;
}

}  // namespace tessellon
