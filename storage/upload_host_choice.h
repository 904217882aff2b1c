// Which host a job's uploads go to, for the window and tessellon-cli alike.
//
// Before the first upload for an access key and bucket, the hosts are chosen
// once: a host given to the client (SetAccount) is used as it is and nothing is
// asked; else the answer kept in the cache file (region_cache.h) while it
// holds; else the service's region query (region_query.h), whose answer is
// then kept; when the query cannot be answered, the service's default hosts.
// The region's management hosts go with its upload host, unless hosts were
// given for them.
//
// An upload that gets no answer from the region's upload host is sent again
// to the region's next upload host, in the order the query named them. An
// upload refused with 400 "incorrect region, please use HOST" (the newer
// answers add ", bucket is: NAME") moves the client to HOST, keeps that in the
// cache, and is sent once more. A host an answer names is used with the
// scheme of the connection the answer came over (HostNamedBy): no answer moves
// uploads from HTTPS to plain HTTP, and a kept answer that would is not used.
//
// One object serves one job: make it at the start, on the thread that uploads,
// and use it with the client it was given from one thread at a time; the
// client must outlive it. Uploads that run on several threads, each with its
// own copy of the client, choose once here before they start, send on their
// copies with the host this client has, and ask SendAgain (under a lock of
// their own) what to do after a try.

#ifndef TESSELLON_STORAGE_UPLOAD_HOST_CHOICE_H_
#define TESSELLON_STORAGE_UPLOAD_HOST_CHOICE_H_

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "codec/text.h"
#include "storage/qiniu_client.h"
#include "storage/region_query.h"

namespace tessellon {

// Where the upload host in use came from.
enum class UploadHostSource {
  kGiven,    // given to the client: a command-line option, the environment
  kQueried,  // the region query's answer, just asked
  kCached,   // the region query's answer, kept in the cache file
  kDefault,  // the service's default host: nothing else was to be had
};

struct UploadHostChoice {
  UploadHostSource source = UploadHostSource::kDefault;
  Text uploadHost;   // the host uploads go to
  Text region;       // the bucket's region when the query or the cache said it
  Text refusedHost;  // a plain-HTTP host the query's answer named and that is
                     // not used (see HostNamedBy); empty when none was
};

// The host an "incorrect region" refusal names, as it came (with or without a
// scheme); nothing when `result` is no such refusal or names nothing usable.
std::optional<Text> IncorrectRegionHost(const ServiceResult& result);

class UploadHostChooser {
 public:
  // Chooses for `client`'s account. An empty `cacheFile` keeps no answer.
  UploadHostChooser(QiniuClient& client, std::filesystem::path cacheFile);

  UploadHostChooser(const UploadHostChooser&) = delete;
  UploadHostChooser& operator=(const UploadHostChooser&) = delete;

  // Chooses the hosts unless they were chosen for the client's current access
  // key and bucket, sets them on the client, and says what was chosen. An
  // account without access key or bucket asks nothing (the default hosts, or
  // the given one). The query may take as long as a request to the service.
  const UploadHostChoice& Choose();

  // Whether and what Choose() chose so far.
  bool chosen() const { return chosen_; }
  const UploadHostChoice& choice() const { return choice_; }

  // Chooses (above), then runs `send` (one upload through the client) and
  // sends it again as the header says: to the next upload host after no
  // answer, to the named host after an "incorrect region" refusal (once).
  // Returns the result of the last try.
  ServiceResult Upload(const std::function<ServiceResult()>& send);

  // After one try of an upload that went to `tried` and ended with `result`:
  // true when it is to be sent again, to the client's uploadHost() as it is
  // now. That is so when the client was moved since the try was sent (by
  // another upload) and the try got no answer or an "incorrect region"
  // refusal; otherwise the client is moved as Upload says (`moved` records
  // the one move an "incorrect region" refusal allows; false before the first
  // try). A refusal that names a host the client may not move to (HostNamedBy)
  // is final, and the host is kept in `result.refusedHost`. Never true once
  // the cancel flag is set.
  bool SendAgain(ServiceResult& result, const Text& tried, bool& moved);

 private:
  void UseRegion(const RegionHosts& hosts, UploadHostSource source);
  // Moves the client to `named`, as the upload host answered; false (and no
  // move) when the host may not be used.
  bool MoveTo(const Text& named);
  // True when every host of `hosts` may be used as named by the query host.
  bool KeepsScheme(const RegionHosts& hosts) const;

  QiniuClient& client_;
  std::filesystem::path cacheFile_;
  bool chosen_ = false;
  Text chosenKey_;  // access key and bucket the choice was made for
  Text chosenBucket_;
  UploadHostChoice choice_;
  RegionHosts region_;              // the region's hosts, when known
  std::vector<Text> untriedHosts_;  // the region's upload hosts not yet tried
};

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_UPLOAD_HOST_CHOICE_H_
