// The storage client's policies that need no service: which failures are tried
// again and after what pause, the service's etag of a file, and which answers
// refuse the whole account.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <thread>

#include "storage/account_failure.h"
#include "storage/etag.h"
#include "storage/qiniu_client.h"
#include "storage/request_retry.h"

namespace tessellon {
namespace {

// The bytes (i * 31 + 7) mod 251: no block of it repeats another.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + 7) % 251);
  return bytes;
}

// Expected values from Python's hashlib over the same bytes:
//   b64url(b"\x16" + sha1(data)) for one block, else
//   b64url(b"\x96" + sha1(b"".join(sha1(block) for each 4 MiB block))).
TEST(Etag, MatchesTheServicesHashOnEveryBlockBoundary) {
  const struct {
    Bytes data;
    const char* expected;
  } cases[] = {
      {Bytes(), "Fto5o-5ea0sNMlW_75VgGJCv2AcJ"},
      {Bytes{'a', 'b', 'c'}, "FqmZPjZHBoFquj4lcXhQwmyc0Nid"},
      {Pattern(kBlockSize), "FuzrG4jlHVyozcJGXVljVd4cQ3Op"},
      {Pattern(kBlockSize + 1), "lgncbbZdKxcTzCACSLIvsek6wGWP"},
      {Pattern(2 * kBlockSize + 100), "lgB2knijj_uMH1yfY3h9TwXGnQTk"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EtagOf(c.data), c.expected) << c.data.size();
  }
  // Block by block, as an upload reads the file, gives the same.
  const Bytes data = Pattern(2 * kBlockSize + 100);
  EtagBuilder builder;
  builder.AddBlock(Bytes(data.begin(), data.begin() + kBlockSize));
  builder.AddBlock(Bytes(data.begin() + kBlockSize, data.begin() + 2 * kBlockSize));
  builder.AddBlock(Bytes(data.begin() + 2 * kBlockSize, data.end()));
  EXPECT_EQ(builder.Finish(), "lgB2knijj_uMH1yfY3h9TwXGnQTk");
}

// A block hashed while the upload sends it counts as AddBlock would, whether
// it is hashed on a worker (a full block) or on the caller's thread (one too
// small to be worth a thread); the work runs once for each.
TEST(Etag, BlocksHashedWhileTheyAreSentGiveTheSameEtag) {
  const Bytes data = Pattern(2 * kBlockSize + 100);
  const Bytes blocks[] = {Bytes(data.begin(), data.begin() + kBlockSize),
                          Bytes(data.begin() + kBlockSize, data.begin() + 2 * kBlockSize),
                          Bytes(data.begin() + 2 * kBlockSize, data.end())};
  ASSERT_LT(blocks[2].size(), EtagBuilder::kHashAlongsideBytes);
  EtagBuilder builder;
  int works = 0;
  for (const Bytes& block : blocks) {
    builder.AddBlockDuring(block, [&] { ++works; });
  }
  EXPECT_EQ(works, 3);
  EXPECT_EQ(builder.Finish(), "lgB2knijj_uMH1yfY3h9TwXGnQTk");

  const Bytes whole = Pattern(kBlockSize);
  EtagBuilder single;
  single.AddBlockDuring(whole, [] {});
  EXPECT_EQ(single.Finish(), "FuzrG4jlHVyozcJGXVljVd4cQ3Op");
  EtagBuilder empty;
  empty.AddBlockDuring(Bytes(), [] {});
  EXPECT_EQ(empty.Finish(), "Fto5o-5ea0sNMlW_75VgGJCv2AcJ");
}

ServiceResult Answer(int status, const Text& error = "") {
  ServiceResult r;
  r.status = status;
  r.error = error;
  return r;
}

ServiceResult NoAnswer(TransportError error) {
  ServiceResult r;
  r.transportError = error;
  return r;
}

TEST(RequestRetry, OnlyFailuresInPassingAreTriedAgain) {
  for (int status : {500, 502, 503, 504, 599}) {
    EXPECT_TRUE(IsTransientFailure(Answer(status))) << status;
  }
  for (int status : {200, 298, 400, 401, 403, 404, 419, 600, 612, 614, 631, 701}) {
    EXPECT_FALSE(IsTransientFailure(Answer(status))) << status;
  }
  for (TransportError e : {TransportError::kRefused, TransportError::kTimedOut,
                           TransportError::kNameNotResolved, TransportError::kAborted}) {
    EXPECT_TRUE(IsTransientFailure(NoAnswer(e))) << static_cast<int>(e);
  }
  for (TransportError e :
       {TransportError::kNone, TransportError::kCertificate, TransportError::kNoCaBundle,
        TransportError::kCancelled, TransportError::kOther}) {
    EXPECT_FALSE(IsTransientFailure(NoAnswer(e))) << static_cast<int>(e);
  }
}

TEST(RequestRetry, PausesGrowWithJitterAndFollowTheScale) {
  ConnectionOptions options;
  for (int round = 0; round < 50; ++round) {
    for (int retry = 1; retry <= kRetries; ++retry) {
      const long long base = 500LL << (retry - 1);
      const long long pause = RetryPause(options, retry).count();
      EXPECT_GE(pause, base * 8 / 10) << retry;
      EXPECT_LE(pause, base * 12 / 10) << retry;
    }
  }
  options.retryPauseScale = 0.01;
  EXPECT_LE(RetryPause(options, kRetries).count(), 24);
  options.retryPauseScale = 0;
  EXPECT_EQ(RetryPause(options, 1).count(), 0);
}

TEST(RequestRetry, APauseEndsAtOnceWhenCancelled) {
  std::stop_source stop;
  ConnectionOptions options;
  EXPECT_TRUE(PauseUnlessCancelled(options, std::chrono::milliseconds(20)));  // no stop at all
  options.stop = stop.get_token();
  EXPECT_TRUE(PauseUnlessCancelled(options, std::chrono::milliseconds(20)));
  const auto start = std::chrono::steady_clock::now();
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.request_stop();
  });
  EXPECT_FALSE(PauseUnlessCancelled(options, std::chrono::seconds(30)));
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(PauseUnlessCancelled(options, std::chrono::milliseconds(0)));
}

TEST(AccountFailure, ReadFromStatusAndErrorMember) {
  const struct {
    ServiceResult result;
    AccountFailure expected;
  } cases[] = {
      {Answer(401, "bad token"), AccountFailure::kBadToken},
      {Answer(401, ""), AccountFailure::kBadToken},
      {Answer(401, "expired token"), AccountFailure::kExpiredToken},
      {Answer(401, "token out of date"), AccountFailure::kExpiredToken},
      {Answer(631, "no such bucket"), AccountFailure::kNoSuchBucket},
      {Answer(403, "key doesn't match with scope"), AccountFailure::kOutsideScope},
      {Answer(403, "request time too skewed"), AccountFailure::kClockSkewed},
      {Answer(403, "not allowed"), AccountFailure::kForbidden},
      {Answer(614, "file exists"), AccountFailure::kNone},
      {Answer(612, "no such file or directory"), AccountFailure::kNone},
      {Answer(503, "bad token"), AccountFailure::kNone},
      {Answer(400, "expired token"), AccountFailure::kNone},
      {NoAnswer(TransportError::kRefused), AccountFailure::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AccountFailureOf(c.result), c.expected) << c.result.status << " " << c.result.error;
  }
}

}  // namespace
}  // namespace tessellon
