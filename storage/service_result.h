// ServiceResult: the outcome of one operation of the storage client, as plain
// data: whether the service did what was asked, and if not, everything there is
// to say why - the HTTP status, what the transport reported, the service's own
// "error" member, the reply itself, or the client's reason for not sending.
// Callers read the reason from these members and never parse the reply.
//
// A plain value: copy it, keep it, hand it to another thread.

#ifndef TESSELLON_STORAGE_SERVICE_RESULT_H_
#define TESSELLON_STORAGE_SERVICE_RESULT_H_

#include "codec/text.h"
#include "http/transport_error.h"

namespace tessellon {

// Why the client itself stopped before the service could answer.
enum class ClientStop {
  kNone,            // the client sent what it had to send
  kUnreadableFile,  // the local file could not be found, opened or read
  kUnusableKey,     // the key is not valid code page 936 or holds a zero byte
  kFileChanged,     // the file changed size while it was being sent
  kNotJoined,       // every block went out, but the caller's JoinGate held the
                    // mkfile back: nothing was stored
};

struct ServiceResult {
  // True when the service did what was asked; each operation of QiniuClient
  // says what that takes.
  bool done = false;
  // The HTTP status of the answer; 0 when no answer came (or nothing was sent).
  int status = 0;
  // What the transport reported when no answer came: libcurl's code (0 when
  // none), its description, and the kind of failure.
  int transportCode = 0;
  Text transportText;
  TransportError transportError = TransportError::kNone;
  // The host (and port) the request was sent to, as its URL names it: a
  // failure with no answer names the host that could not be reached.
  Text host;
  // The reply's JSON "error" member in code page 936; empty when the reply has
  // none (or is not JSON).
  Text error;
  // True when the reply is JSON (anything but null).
  bool replyIsJson = false;
  // The reply body, in the form the operation's text interface returns it.
  Text reply;
  // Set when the client stopped before sending, or part way through.
  ClientStop stopped = ClientStop::kNone;
  // True when the request went out again after a try that failed in passing
  // (no answer, or a 5xx status): the service may have done the work of an
  // earlier try although this answer says otherwise.
  bool retried = false;
  // True when an upload allowed to replace its key (ExistingKey::kReplace)
  // stored the file over different content held under that key.
  bool replaced = false;
  // A host the answer told the client to move to that would have lowered the
  // connection to plain HTTP: the answer came over HTTPS and named an
  // "http://" host. The client did not move; empty when nothing was refused.
  Text refusedHost;
};

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_SERVICE_RESULT_H_
