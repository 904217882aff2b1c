// Why a call to the storage service failed, in words for the user: the reason
// after "*上传失败：KEY，" in the output box, and after a command's name on the
// command line. Plain code, callable from any thread.

#ifndef TESSELLON_APP_PRESENT_SERVICE_FAILURE_H_
#define TESSELLON_APP_PRESENT_SERVICE_FAILURE_H_

#include <string>

#include "storage/service_result.h"

namespace tessellon {

// The reason `result` was not done (UTF-8), naming the real cause: the
// service's error member when it gave one; the client's reason when it stopped
// before sending; the HTTP status of any other answer but 200; what the
// transport reported when no answer came; for a 200 answer, that the reply is
// not readable or (shown, cut after 200 bytes) did not confirm.
// Requires a result that is not done.
std::string ServiceFailureReason(const ServiceResult& result);

// The one notice that ends a publish whose upload of `shownKey` (UTF-8) the
// service refused for the whole account (AccountFailureOf): the cause, with
// the service's own words (or its HTTP status) in brackets and, for an expired
// token or a skewed clock, the advice to check the computer's clock; the key
// not stored; and `notSent`, the pictures left unsent (left out when 0). Ends
// with CR LF. Requires a result that is an account failure.
std::string AccountStopNotice(const ServiceResult& result, const std::string& shownKey,
                              int notSent);

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_SERVICE_FAILURE_H_
