#include "app/publish/content_names.h"

#include "app/publish/html_lines.h"
#include "codec/encoding.h"
#include "codec/sha1.h"

namespace tessellon {
namespace {

// True when `named` has the pattern's "-" and digits just before its last
// `tailSize` bytes.
bool HasPatternBefore(const Text& named, std::size_t tailSize) {
  const std::size_t length = kFingerprintDigits + 1;
  return named.size() >= tailSize + length &&
         named.compare(named.size() - tailSize - length, length,
                       std::string("-") + kFingerprintPattern) == 0;
}

// `named` with the pattern before its last `tailSize` bytes replaced by
// `fingerprint` (which has kFingerprintDigits digits).
Text ReplacePattern(Text named, std::size_t tailSize, const std::string& fingerprint) {
  named.replace(named.size() - tailSize - kFingerprintDigits, kFingerprintDigits, fingerprint);
  return named;
}

}  // namespace

std::string ContentFingerprint(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const Bytes digest = Sha1(bytes);
  std::string fingerprint;
  for (std::size_t i = 0; fingerprint.size() < kFingerprintDigits && i < digest.size(); ++i) {
    fingerprint += kDigits[digest[i] >> 4];
    fingerprint += kDigits[digest[i] & 0x0F];
  }
  return fingerprint;
}

Text WithFingerprint(const Text& named, std::size_t tailSize, const std::string& fingerprint) {
  if (named.size() < tailSize) return named;
  Text with = named;
  with.insert(named.size() - tailSize, "-" + fingerprint);
  return with;
}

PublishItem SettleContentName(const PublishPlan& plan, const PublishItem& item,
                              const Bytes& bytes) {
  if (plan.names != NameMode::kContent) return item;
  const std::size_t keyTail = plan.extension.size();
  const std::size_t linkTail = LinkName(plan.extension).size();
  if (!HasPatternBefore(item.key, keyTail) || !HasPatternBefore(item.link, linkTail)) return item;
  const std::string fingerprint = ContentFingerprint(bytes);
  PublishItem settled = item;
  settled.key = ReplacePattern(item.key, keyTail, fingerprint);
  settled.link = ReplacePattern(item.link, linkTail, fingerprint);
  settled.line = ItemLine(plan.links, settled.link, plan.whole, plan.width, plan.height);
  return settled;
}

StoredCheck CheckStored(const QiniuClient& client, const Text& key, const std::string& etag,
                        const KnownEtag& known) {
  StoredCheck check;
  if (known) {
    const std::optional<std::string> stored = known(AnsiToUtf8(key));
    if (stored && *stored == etag) {
      check.holds = KeyHolds::kSame;
      return check;
    }
  }
  check.asked = true;
  Text hash;
  const ServiceResult stat = client.StatFileResult(key, &hash);
  if (stat.done) check.holds = hash == etag ? KeyHolds::kSame : KeyHolds::kOther;
  return check;
}

}  // namespace tessellon
