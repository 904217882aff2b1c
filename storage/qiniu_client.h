// QiniuClient holds one storage account (access key, secret key), the bucket that
// files go to and the hosts it talks to, and offers every operation that signs and
// sends a request to the storage service.
//
// Every operation that talks to the service returns a ServiceResult (its name
// ends in "Result"): whether the service did what was asked, and what there is
// to say when it did not. UploadFile alone also has an older form that returns
// a boolean and the reply as text, a thin wrapper over UploadFileResult.
//
// A client is a plain value: copies share nothing. It has no lock; use one object
// from one thread at a time (even its const operations: they share the
// client's kept connection). Operations block until the service has answered.
//
// Keep-alive: a client keeps the connection of its last request open (see
// kept_connection.h), so the requests of an upload and of the next one reuse
// it. Work that uploads from several threads at once gives each thread its own
// copy of the client: each copy opens and keeps a connection of its own.

#ifndef TESSELLON_STORAGE_QINIU_CLIENT_H_
#define TESSELLON_STORAGE_QINIU_CLIENT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "codec/text.h"
#include "storage/connection_options.h"
#include "storage/kept_connection.h"
#include "storage/service_hosts.h"
#include "storage/service_result.h"

namespace tessellon {

// What an upload does with a key the bucket already holds with other content
// (the same content under the key is stored again either way).
enum class ExistingKey {
  kKeep,     // refuse: the service answers 614 "file exists"
  kReplace,  // replace the object, with an upload token scoped to the key
};

// The most operations one batch request may carry.
inline constexpr std::size_t kMaxBatchOperations = 1000;

// The service's answer to one operation of a batch request: its code (200
// done; for a delete, 612 when nothing was stored under the key) and the
// error it gave with it (code page 936; empty when none).
struct BatchAnswer {
  int code = 0;
  Text error;
};

// Told the percentage (0..100) of a file sent so far: after each block of a
// resumable upload, and as the bytes of a form upload go out.
using ProgressCallback = std::function<void(int percent)>;

// The size of every block of a resumable upload but the last.
inline constexpr std::int64_t kBlockSize = 4194304;

// The largest object StoreBytesResult sends in one form upload: one block of
// the resumable interface, whose upload would cost one request more (mkfile)
// for the same bytes.
inline constexpr std::int64_t kFormUploadLimit = kBlockSize;

// How long an upload token is made to last, and how much of it must remain for
// the next request of a resumable upload to go out with it (seconds).
inline constexpr std::int64_t kTokenLifetime = 3600;
inline constexpr std::int64_t kTokenRenewal = 300;

class QiniuClient {
 public:
  // A client with every field empty, as before the window hands it the account.
  QiniuClient() = default;
  QiniuClient(const QiniuClient&) = default;
  QiniuClient& operator=(const QiniuClient&) = default;
  ~QiniuClient() = default;

  // Stores the account. A non-empty `uploadHost` (blanks count) is given: every
  // upload goes there. The empty text gives none: uploads go to the region's
  // upload host when one is set (SetRegionHosts), else to kDefaultUploadHost.
  // The region's hosts of an earlier account are forgotten. Nothing is
  // validated: empty credentials are stored as given, and the service refuses
  // what is signed with them.
  void SetAccount(const Text& accessKey, const Text& secretKey, const Text& bucket,
                  const Text& uploadHost = "");

  // The upload token for `key` (any key of the bucket when empty), valid for an
  // hour from now by the connection's clock: accessKey:sign:policy, sign and
  // policy in URL-safe Base64. The second form puts `deadline` (Unix seconds)
  // into the policy instead.
  Text MakeUploadToken(const Text& key = "") const;
  Text MakeUploadToken(const Text& key, std::int64_t deadline) const;

  // The same token whose policy also says "insertOnly":1 (after the
  // deadline) when `existing` is ExistingKey::kKeep. Every upload that must not
  // replace an object carries it: with a scope of the bucket alone the
  // resumable interface replaces a key holding other content unless the policy
  // says insertOnly (the service's put-policy document, "上传策略":
  // https://developer.qiniu.com/kodo/1206/put-policy). With it the service
  // answers 614 for other content and stores the same content again.
  Text MakeUploadToken(const Text& key, std::int64_t deadline, ExistingKey existing) const;

  // `text` with every "+" made "-" and every "/" made "_"; padding stays.
  static Text UrlSafeBase64(const Text& text);

  // --- Resumable upload: a file goes out in blocks of kBlockSize bytes, each
  // created with one mkblk request, and one mkfile request joins them. Every
  // request goes to uploadHost() (HTTPS unless it is written with "http://";
  // see service_address.h) and carries "Authorization:UpToken
  // " + token. The result's reply is the service's as it came (empty when the
  // exchange failed), its status the HTTP status (0 for a failed exchange).

  // mkblk: creates a block of `blockSize` bytes whose first chunk is `data`.
  // The reply's bytes are kept unconverted. Done when the status is 200 and the
  // reply has a non-empty "ctx".
  ServiceResult MakeBlockResult(std::int64_t blockSize, const Text& token, const Bytes& data) const;

  // mkfile: joins the blocks named by `ctxList` (in order) into a file of
  // `fileSize` bytes stored under `key`; the key travels as URL-safe Base64 of
  // its UTF-8 form in both /fname/ and /key/. The body joins the contexts with
  // ",", a context being preceded by "," only when the body so far is not empty
  // (a leading empty context adds nothing, a later one leaves ",,"). The reply
  // is converted from UTF-8. Done when the status is 200 and the reply is a
  // JSON object without an "error" member. A non-empty `mimeType` (such as
  // "image/webp") is declared in /mimeType/ as URL-safe Base64; without one the
  // service guesses the type from the key's extension.
  ServiceResult MakeFileResult(const Text& token, std::int64_t fileSize, const Text& key,
                               const std::vector<Text>& ctxList,
                               const Text& mimeType = Text()) const;

  // Stores the local file `filePath` (code page 936) under `key`, one block in
  // memory at a time, with an upload token limited to the bucket; the token is
  // made afresh before a request when less than kTokenRenewal seconds of it
  // remain by the connection's clock. `progress`, when set, is told the
  // percentage sent after each block (0 for an empty file). Every request is
  // tried again when it fails in passing (see PostToService).
  //
  // The token is insert-only (see MakeUploadToken): a key that holds other
  // content is kept, and the service answers 614.
  //
  // True only when the service confirmed that it stored the file: the mkfile
  // reply came with status 200 and is a JSON object without an "error" member.
  // Then `reply` holds that reply. A block or mkfile answer of 200 without
  // what the protocol needs ("ctx", a JSON object) is tried again like one
  // that never came. When the outcome of mkfile stays unclear - no answer
  // (a stop while it was on the wire included), an answer that cannot be read,
  // or a retry after a try whose answer was lost - the first may have stored
  // the file: the object's stat decides (upload_settling.h), and a hash equal
  // to the local file's etag (etag.h) counts as stored, with the stat reply as
  // `reply`.
  // False otherwise; mkfile is sent only when every block was accepted. On
  // failure `reply` holds the service's answer that ended the upload: a JSON
  // reply to a block without "ctx" (no further block follows), or any
  // non-empty reply to mkfile. It keeps its previous content when there is no
  // such answer: a file that cannot be opened or read or a key that is not
  // valid code page 936 (nothing is sent), a failed exchange, a block reply
  // that is not JSON, a file that changed size while it was read.
  bool UploadFile(const Text& filePath, const Text& key, Text& reply,
                  const ProgressCallback& progress = nullptr) const;

  // The same upload, reported as the result of the request that ended it: the
  // mkfile request (done as for MakeFileResult), or the block the service did
  // not accept. A file or key that cannot be used, or a file that changed size,
  // sets `stopped` (then nothing more is sent, and status and transport say
  // nothing unless a request went out before).
  //
  // With ExistingKey::kReplace, a key found holding other content is replaced:
  // the mkfile goes out as above, and when it is told 614 (and the stat above
  // does not find this file stored), the same blocks are joined again by one
  // more mkfile under a token scoped to the key, which the service lets
  // overwrite it. The result is then that request's, with `replaced` set when
  // it stored the file. A new key, or the same content again, costs nothing
  // more than the upload itself; so `replaced` is set exactly when older,
  // different content was replaced (and its links may be stale on the CDN).
  //
  // A non-empty `mimeType` is declared with the file (see MakeFileResult).
  ServiceResult UploadFileResult(const Text& filePath, const Text& key,
                                 const ProgressCallback& progress = nullptr,
                                 ExistingKey existing = ExistingKey::kKeep,
                                 const Text& mimeType = Text()) const;

  // Asked by a resumable upload once every block was accepted, before the
  // mkfile that would store them under the key: true joins them; false sends
  // no mkfile, so nothing is stored, and the upload ends with `stopped` set to
  // ClientStop::kNotJoined. Blocks no mkfile used are the service's to drop:
  // their ctx expires and the service deletes them (mkblk's expired_at,
  // https://developer.qiniu.com/kodo/api/mkblk). It may block; it runs on the
  // uploading thread. For a caller that sends bytes before it knows whether
  // they may be stored.
  using JoinGate = std::function<bool()>;

  // The same upload of bytes held in memory: `data` is sent as the file's
  // contents, with the same requests, results and replacement as
  // UploadFileResult (`stopped` is set for an unusable key, or when
  // `beforeJoin`, when given, said not to join the blocks).
  ServiceResult UploadBytesResult(const Bytes& data, const Text& key,
                                  const ProgressCallback& progress = nullptr,
                                  ExistingKey existing = ExistingKey::kKeep,
                                  const Text& mimeType = Text(),
                                  const JoinGate& beforeJoin = nullptr) const;

  // --- Form upload: the whole of `data` in one multipart/form-data POST to
  // uploadHost()'s address + "/", with the fields key (UTF-8), token and file
  // (filename the key in UTF-8), under a fresh boundary of 10 lowercase letters.
  // The reply is converted from UTF-8, whatever the status; done when the
  // status is 200. An unclear outcome (no answer, or an answer after a try
  // whose answer was lost) is settled by the object's stat against the etag of
  // `data`, as for UploadFile.
  ServiceResult FormUploadResult(const Text& token, const Text& key, const Bytes& data) const;

  // The whole of `data` stored under `key` by one form upload, with what
  // UploadBytesResult promises: an insert-only token of the bucket (the
  // service answers 614 for a key holding other content), a request that
  // failed in passing sent again whole (see PostToService), an unclear outcome
  // settled by the stat against the etag of `data` (upload_settling.h),
  // ExistingKey::kReplace sending the form once more under a token scoped to
  // the key when told 614 (then `replaced` is set when it stored the bytes),
  // and nothing sent for an unusable key (`stopped`). Done when the status is
  // 200 and the reply (converted from UTF-8) is a JSON object without an
  // "error" member; a 200 without one is tried again like an answer that never
  // came. A stop ends the request under way and sends no other form (the stat
  // that settles it still goes out, as for UploadFile).
  //
  // The body is FormUploadResult's, but the file part's filename is the key in
  // UTF-8 with '"', CR and LF percent-encoded, and its Content-Type is
  // `mimeType`: the type the service stores the object with (直传文件,
  // https://developer.qiniu.com/kodo/1312/upload). An empty `mimeType`, or one
  // that holds a control character or a byte beyond ASCII (it could not travel
  // in the part's header), gives application/octet-stream, as the service's
  // SDKs send by default. `progress`, when set, is told the percentage of
  // `data` that has gone out as it goes (rounded down, so 100 only once every
  // byte is out, and 0 for no bytes); it never goes back, even when a request
  // is sent again.
  ServiceResult FormUploadBytesResult(const Bytes& data, const Text& key,
                                      const ProgressCallback& progress = nullptr,
                                      ExistingKey existing = ExistingKey::kKeep,
                                      const Text& mimeType = Text()) const;

  // Stores `data` under `key` in the fewest requests: up to kFormUploadLimit
  // bytes with FormUploadBytesResult, one request; more, or a `mimeType` that a
  // form's part header cannot carry, with UploadBytesResult. Either way with
  // the same contract (insert-only unless `existing` says replace, `replaced`,
  // retries, settling by stat, the stop, `progress`, the declared type).
  ServiceResult StoreBytesResult(const Bytes& data, const Text& key,
                                 const ProgressCallback& progress = nullptr,
                                 ExistingKey existing = ExistingKey::kKeep,
                                 const Text& mimeType = Text()) const;

  // --- Resource management. Requests are POSTs without a body to the address
  // of resourceHost() or listingHost() (as for uploads), signed with
  // MakeAccessToken; the reply is converted from UTF-8 and kept whatever it
  // says, and the status is the HTTP status (200 when the service did what was
  // asked, 0 when the exchange failed): the reply alone does not tell success
  // from failure.

  // accessKey ":" URL-safe Base64 of HMAC-SHA1(secretKey, path + LF + body).
  Text MakeAccessToken(const Text& path, const Text& body = "") const;

  // Deletes `key` from the bucket through resourceHost(); done when the status
  // is 200.
  ServiceResult DeleteFileResult(const Text& key) const;

  // Deletes `keys` from the bucket with one batch request through
  // resourceHost(), as the service's 批量操作 document describes it
  // (https://developer.qiniu.com/kodo/api/batch): a POST to "/batch" whose
  // form body holds "op=/delete/" + URL-safe Base64 of "bucket:key" (the key
  // in UTF-8) for each key in order, each value percent-encoded, joined by
  // "&"; signed like delete, over the body too. Done when the status is 200
  // (every operation done) or 298 (some not) and the reply is a JSON array
  // with one answer for each key: then `*answers` holds them in the order of
  // `keys`. Otherwise `*answers` is empty and nothing is known of any key.
  // No keys, or more than kMaxBatchOperations, send nothing (`stopped` is
  // kUnusableKey); so does a key that is not valid code page 936.
  ServiceResult BatchDeleteResult(const std::vector<Text>& keys,
                                  std::vector<BatchAnswer>* answers) const;

  // Asks for what the bucket holds under `key` through resourceHost(): a POST
  // to "/stat/" + URL-safe Base64 of "bucket:key" (the key in UTF-8), signed
  // like delete. Done when the status is 200 and the reply has a "hash"; then
  // `*hash`, when given, receives it (the object's etag), else the empty text.
  ServiceResult StatFileResult(const Text& key, Text* hash = nullptr) const;

  // Lists the bucket through listingHost(): "/list?bucket=B&marker=M&limit=N&
  // prefix=P&delimiter=D", every parameter present; marker, prefix and
  // delimiter percent-encoded (every byte but ASCII letters, digits, "-" and
  // "."), prefix and delimiter from their UTF-8 form; a limit of 0 or less asks
  // for 1000.
  // Done when the status is 200.
  ServiceResult ListFilesResult(const Text& marker = "", int limit = 0, const Text& prefix = "",
                                const Text& delimiter = "") const;

  // How every request travels (the job's stop, the certificates, the pauses
  // before a retry, the clock of the tokens); the account and the hosts are
  // left alone. A client starts with default options.
  void SetConnectionOptions(const ConnectionOptions& options) { connection_ = options; }
  const ConnectionOptions& connection() const { return connection_; }

  // A copy of this client for one job, whose requests end when `stop` is
  // requested (see ConnectionOptions::stop). The copy opens a connection of its
  // own; this client is left as it is.
  QiniuClient WithStop(std::stop_token stop) const;

  // Points delete and list at other hosts; an empty text gives none, which
  // leaves the region's host (SetRegionHosts) or the service's own.
  void SetManagementHosts(const Text& resourceHost, const Text& listingHost);

  // Replaces the access key, secret key and bucket, keeping the hosts given
  // (SetAccount, SetManagementHosts); the region's hosts of the earlier
  // account are forgotten.
  void SetCredentials(const Text& accessKey, const Text& secretKey, const Text& bucket);

  // The hosts given, as given; the empty text where none was.
  const Text& givenUploadHost() const { return givenUploadHost_; }
  const Text& givenResourceHost() const { return givenResourceHost_; }
  const Text& givenListingHost() const { return givenListingHost_; }

  // The hosts of the bucket's region (see upload_host_choice.h), used for
  // whatever has no host given; an empty text sets none for that kind.
  void SetRegionHosts(const Text& uploadHost, const Text& resourceHost, const Text& listingHost);

  // The service named `uploadHost` as the bucket's: every later upload goes
  // there, whether the host in use was given or the region's.
  void MoveUploadHost(const Text& uploadHost);

  // True when SetAccount was given an upload host (or one was moved to since).
  bool uploadHostGiven() const { return !givenUploadHost_.empty(); }

  // The host the bucket's region is asked of; the empty text (the start)
  // selects kDefaultRegionQueryHost.
  void SetRegionQueryHost(const Text& host);
  const Text& regionQueryHost() const { return regionQueryHost_; }

  const Text& accessKey() const { return accessKey_; }
  const Text& secretKey() const { return secretKey_; }
  const Text& bucket() const { return bucket_; }
  const Text& uploadHost() const { return uploadHost_; }
  const Text& resourceHost() const { return resourceHost_; }
  const Text& listingHost() const { return listingHost_; }

  // The request object this client's requests go out with (null when none
  // could be made); for the storage module's own request routines.
  HttpRequestObject* keptConnection() const { return kept_.object(); }

 private:
  Text accessKey_;
  Text secretKey_;
  Text bucket_;
  // Recomputes the hosts in use: the given one, else the region's, else the
  // service's own.
  void ChooseHosts();

  Text givenUploadHost_;
  Text givenResourceHost_;
  Text givenListingHost_;
  Text regionUploadHost_;
  Text regionResourceHost_;
  Text regionListingHost_;
  Text uploadHost_;  // the hosts in use (no upload host before SetAccount)
  Text resourceHost_ = kResourceManagementHost;
  Text listingHost_ = kListingHost;
  Text regionQueryHost_ = kDefaultRegionQueryHost;
  ConnectionOptions connection_;
  KeptConnection kept_;  // a copy of the client opens its own
};

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_QINIU_CLIENT_H_
