// PublishNote: one thing a publish tells as it goes, as a value: a picture
// stored with its line, the pictures not stored for one reason, the account
// refused, a stop, a picture that could not be made ready, the CDN's answer.
// The job hands notes to its observer in the order the output box shows them;
// app/present/publish_text.h words them. The window and tessellon-cli never
// take the words apart: they branch on the note's kind and reason.
//
// A plain value: copy it, keep it, hand it to another thread.

#ifndef TESSELLON_APP_OUTCOME_PUBLISH_NOTE_H_
#define TESSELLON_APP_OUTCOME_PUBLISH_NOTE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/outcome/reason.h"
#include "imaging/picture_slicing.h"
#include "imaging/strip_format.h"
#include "storage/cdn_refresh.h"

namespace tessellon {

struct PublishNote {
  enum class Kind {
    kStored,       // `key` was stored: `line` is its line
    kNotStored,    // `keys` (at least one, in plan order) were not stored, for
                   // `reason` (kService with the service's 614 when a key holds
                   // other content, kTransport, kDisk or kNameTooLong when a
                   // file could not be written): one note for every picture
                   // that failed for the same reason (SameReason), told once
                   // the job's last picture has ended
    kAccountStop,  // the service refused the account uploading `key` (`reason`
                   // kAccount); `notSent` further pictures were not sent
    kStopped,      // a stop left `keys` unsent
    kNotSent,      // nothing was sent: the picture could not be made ready, for
                   // `reason` (kDamaged, kTooLarge, kNoMemory, kNotAPicture,
                   // kEncodeFailed)
    kPartlySent,   // the picture failed part way (`reason` kDamaged, or another
                   // when it could not be cut): `keys` were never sent
    kRefused,      // the plan refused the job before anything was cut: `reason`
                   // is the plan's refusal
    kCdnRefresh,   // the CDN's answer to refreshing the replaced pictures' links
  };

  Kind kind = Kind::kStored;
  std::string key;                // the picture's key (UTF-8), where the kind names one
  std::string line;               // kStored: the line ("\r\n" ends it)
  Reason reason;                  // why, where the kind has a reason
  int notSent = 0;                // kAccountStop: pictures left unsent
  std::vector<std::string> keys;  // kNotStored: the keys not stored; kStopped,
                                  // kPartlySent: the keys never sent (UTF-8)
  CdnRefreshResult refresh;       // kCdnRefresh: the answer
};

// The strips a publish encoded: how many, their bytes in all, the format
// (none: PNG), and the one strip the slicer also encoded as PNG to compare.
struct StripSizes {
  int count = 0;
  std::int64_t bytes = 0;
  std::optional<StripFormat> format;
  StripSample sample;
};

// How a publish ended, for the status bar.
enum class PublishEnd {
  kNone,        // nothing was sent (a refused plan, a picture not made ready)
  kDone,        // every picture was stored
  kSomeFailed,  // some picture was not stored
  kCancelled,   // a stop left pictures unsent
};

}  // namespace tessellon

#endif  // TESSELLON_APP_OUTCOME_PUBLISH_NOTE_H_
