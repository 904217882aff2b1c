// Reason: why a flow of the program did not do (all of) what it was asked, as
// a value: a code, and the data its words need. The flows (workspace, config,
// publish) return reasons and never texts; app/present turns a reason into the
// program's own words, in the window's form or the console's. Callers branch
// on the code, never on a text.
//
// A plain value: copy it, keep it, hand it to another thread.

#ifndef TESSELLON_APP_OUTCOME_REASON_H_
#define TESSELLON_APP_OUTCOME_REASON_H_

#include <cstdint>
#include <filesystem>
#include <string>

#include "imaging/decode_failure.h"
#include "storage/service_result.h"

namespace tessellon {

enum class ReasonCode {
  kNone,           // nothing went wrong
  kNotAPicture,    // the bytes are no picture the program reads
  kDamaged,        // a picture (or other file) whose data is cut short or corrupt
  kTooLarge,       // past the program's bounds: a file over 1 GB, more than 2^27 pixels
  kNoMemory,       // memory ran out
  kDisk,           // a file or folder could not be written or read
  kNameTooLong,    // a file name longer than the file system allows
  kUnusableName,   // a name code page 936 cannot hold
  kTransport,      // no answer from the service (service.transportError says which)
  kService,        // the service answered that it did not do it (service.status, .error)
  kAccount,        // the service refused the account: nothing more is sent with it
  kStopped,        // a stop ended the work
  kUsage,          // what was typed cannot be used (a size, a count, a field)
  kEncodeFailed,   // a picture decoded but could not be encoded in the format chosen
  kNotAFile,       // a path names a folder, a pipe, a device: `fileType` says which
  kEncoding,       // a text in an encoding the program does not read: `detail` names it
  kNoCertificate,  // a certificate file that holds no PEM certificate
};

// The field of the window (or option of tessellon-cli) a kUsage reason is
// about.
enum class ReasonField { kNone, kSite, kSliceCount };

struct Reason {
  ReasonCode code = ReasonCode::kNone;
  // What the reason is about, when its words name it: a file, a key or a
  // field (UTF-8); may be empty.
  std::string subject;
  // kTransport, kService, kAccount: the service's result, which its words are
  // taken from.
  ServiceResult service;
  // kUsage: the field that cannot be used, where a field is to blame.
  ReasonField field = ReasonField::kNone;
  // kTooLarge: the bound that was passed, where its words name it (the
  // longest side the format chosen takes, a file's largest size); 0 otherwise.
  std::int64_t limit = 0;
  // kTooLarge: the size found, where its words name it (a file's bytes).
  std::int64_t size = 0;
  // kDisk: the system's error number (errno), where there is one; 0 otherwise.
  int systemError = 0;
  // kNotAFile: what the path names instead.
  std::filesystem::file_type fileType = std::filesystem::file_type::none;
  // kEncoding: the encoding's name.
  std::string detail;
  // kDamaged: the numbered part of the file that is damaged, counting from 1
  // (a certificate file's PEM block); 0 when the words need none.
  int part = 0;

  bool ok() const { return code == ReasonCode::kNone; }
};

// The reason a picture could not be decoded or measured.
Reason PictureReason(DecodeFailure failure);

// The reason `result` was not done: kAccount when the service refused the
// account (storage/account_failure.h), kTransport when no answer came,
// kService otherwise (a refusal before sending, ClientStop, counts as the
// service's too: its words come from the result). Requires a result that is
// not done.
Reason ServiceReason(const ServiceResult& result);

// True when `a` and `b` are the same failure, as far as anything can tell them
// apart: the same code and data, and for the service the same answer (status,
// error, reply, the host and what the transport reported). How an attempt went
// on the way (whether it was retried, whether it replaced content) is no part
// of the answer. Two pictures refused for the same reason are told together
// (app/present/publish_text.h); this is what "the same" means there.
bool SameReason(const Reason& a, const Reason& b);

}  // namespace tessellon

#endif  // TESSELLON_APP_OUTCOME_REASON_H_
