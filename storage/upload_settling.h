// Settling an upload whose outcome is unclear. When the request that stores a
// file (mkfile, a form upload) got no answer, got an answer that could not be
// read, was cut off by a stop, or followed a try whose answer was lost, the
// service may have stored the file all the same. Before anything is reported,
// the object's stat is compared with the etag computed locally: the same etag
// means stored. Internal to the storage module; any thread, with a client used
// from that thread alone.

#ifndef TESSELLON_STORAGE_UPLOAD_SETTLING_H_
#define TESSELLON_STORAGE_UPLOAD_SETTLING_H_

#include "codec/text.h"
#include "storage/qiniu_client.h"
#include "storage/service_result.h"

namespace tessellon {

// How long the one stat that settles an upload cut off by a stop may wait in
// each phase of its request (seconds).
inline constexpr int kSettlingTimeoutSeconds = 2;

// True when the storing request may have stored the file although `result`
// does not say so: not done, and no answer came (a stop included), the answer
// was a 200 that could not be read, or the request had been sent again.
bool OutcomeUnclear(const ServiceResult& result);

// When OutcomeUnclear(result): asks `client` for the stat of `key` and, when
// the bucket holds an object of the etag `fileEtag` there, replaces `result`
// with the stat's (done). Otherwise `result` stays as it is. After a stop
// (the client's cancel flag set) the stat still goes out, once, with
// kSettlingTimeoutSeconds, on a connection of its own.
void SettleUnclearUpload(const QiniuClient& client, const Text& key, const Text& fileEtag,
                         ServiceResult& result);

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_UPLOAD_SETTLING_H_
