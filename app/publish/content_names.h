// Content names: the fingerprint of an object's bytes in its key, and what
// lets a publish with content names skip an object the bucket already holds.
//
// A plan with content names (PublishPlan::names) is made before anything is
// encoded, so its items' keys, links and lines hold kFingerprintPattern where
// the fingerprint goes: "NAME_3-????????.png". Once an item's bytes are known,
// SettleContentName puts their fingerprint in its place, in the key, the link
// and the line alike. `publish --dry-run` and the window's preview show the
// pattern.
//
// The key then names its bytes, so the bucket holding that key with the
// bytes' etag (storage/etag.h) means the object is stored already: StoredCheck
// asks what a page library knows was stored first, and the service's stat
// only when the library does not know the key. A key held with another etag
// means the bucket holds other bytes under it (a fingerprint of 32 bits can
// collide, or someone else stored them): the object is then sent as any
// object whose key holds other content, refused unless the plan overwrites.
//
// Plain functions; any thread.

#ifndef TESSELLON_APP_PUBLISH_CONTENT_NAMES_H_
#define TESSELLON_APP_PUBLISH_CONTENT_NAMES_H_

#include <functional>
#include <optional>
#include <string>

#include "app/publish/publish_plan.h"
#include "codec/text.h"
#include "storage/qiniu_client.h"

namespace tessellon {

// The number of hex digits of a fingerprint, and what stands in their place
// until the bytes are known.
inline constexpr std::size_t kFingerprintDigits = 8;
inline constexpr char kFingerprintPattern[] = "????????";

// The first 8 hex digits (lowercase) of the SHA-1 of `bytes`.
std::string ContentFingerprint(const Bytes& bytes);

// `named` with "-" and `fingerprint` put in before its last `tailSize` bytes
// (the extension, as the key or the link writes it); `named` as it is when it
// is shorter than that.
Text WithFingerprint(const Text& named, std::size_t tailSize, const std::string& fingerprint);

// `item` of `plan` named after `bytes`, the bytes it is stored as: with
// content names, the fingerprint of `bytes` in place of the pattern in its
// key and link, and its line written again for that link; with original
// names, `item` as it is. An item whose key does not end with the pattern and
// the plan's extension (it was not made by the plan) is left as it is.
PublishItem SettleContentName(const PublishPlan& plan, const PublishItem& item, const Bytes& bytes);

// What a page library knows was stored under `key` (UTF-8): its etag, or
// nothing when it does not know the key.
using KnownEtag = std::function<std::optional<std::string>(const std::string& key)>;

// Whether the bucket holds an object under a content-named key.
enum class KeyHolds {
  kUnknown,  // nothing there, or no clear answer: the object is sent
  kSame,     // the object with the same etag: not sent again
  kOther,    // another etag: sent, and refused or replaced as the plan says
};

struct StoredCheck {
  KeyHolds holds = KeyHolds::kUnknown;
  bool asked = false;  // the service's stat was asked
};

// Whether the bucket holds `key` (code page 936) with `etag`: `known`'s
// answer when it knows the key with that etag, otherwise one stat through
// `client`. A stat that fails (no such key, no answer, an account refusal)
// tells nothing: the upload that follows meets the same and reports it.
StoredCheck CheckStored(const QiniuClient& client, const Text& key, const std::string& etag,
                        const KnownEtag& known);

}  // namespace tessellon

#endif  // TESSELLON_APP_PUBLISH_CONTENT_NAMES_H_
