// Choosing a job's upload host against the storage emulator with the test
// bucket living in region z2 (a second listener): the region query and its
// cache and ttl, the fall-back to the default hosts, the move an "incorrect
// region" refusal asks for, and the region's next host when one is not
// reachable.

#include "storage/upload_host_choice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "platform/temporary_folder.h"
#include "storage/region_cache.h"
#include "storage/service_hosts.h"
#include "tests/storage/emulator_log.h"
#include "tests/support/emulator_process.h"
#include "tests/support/server_process.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::EmulatorProcess;
using testing::LoggedRequest;

constexpr std::int64_t kStart = 1800000000;

// An emulator whose test bucket lives in z2; with `namesBucket` its refusals
// end with ", bucket is: NAME".
std::unique_ptr<EmulatorProcess> RegionEmulator(bool namesBucket = false) {
  std::vector<std::string> args = {"--region",       "z2",           "--bucket-region",
                                   "test-bucket=z2", "--region-ttl", "600"};
  if (namesBucket) args.push_back("--region-names-bucket");
  return std::make_unique<EmulatorProcess>(testing::EmulatorAccount(), nullptr, args);
}

class UploadHostChoiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { emulator_ = RegionEmulator(); }
  static void TearDownTestSuite() { emulator_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(emulator_->running());
    emulator_->ClearLog(true);
    Aim(client_, *emulator_);
  }

  // The emulator's account with no upload host given, the emulator's z0
  // listener as the query host, and the test's clock.
  void Aim(QiniuClient& client, const EmulatorProcess& emulator) {
    const testing::EmulatorAccount& a = emulator.account();
    client.SetAccount(a.accessKey, a.secretKey, a.bucket);
    client.SetRegionQueryHost(emulator.serviceHost());
    ConnectionOptions options;
    options.retryPauseScale = 0.01;
    options.unixTime = [this] { return now_; };
    client.SetConnectionOptions(options);
  }

  static std::string Z2() { return "http://" + emulator_->RegionHostPort("z2"); }
  static std::vector<LoggedRequest> Logged(const std::string& kind) {
    return testing::OfKind(testing::ParseLog(emulator_->Log()), kind);
  }

  ServiceResult Upload(UploadHostChooser& hosts, const std::string& key,
                       const std::string& content = "region bytes") {
    const Bytes data(content.begin(), content.end());
    return hosts.Upload(
        [&] { return client_.FormUploadResult(client_.MakeUploadToken(""), key, data); });
  }

  fs::path Cache() const { return dir_.path() / kRegionCacheFileName; }

  static std::unique_ptr<EmulatorProcess> emulator_;
  TemporaryFolder dir_;
  QiniuClient client_;
  std::int64_t now_ = kStart;
};

std::unique_ptr<EmulatorProcess> UploadHostChoiceTest::emulator_;

TEST_F(UploadHostChoiceTest, QueriedOnceThenCachedForItsTtl) {
  {
    UploadHostChooser hosts(client_, Cache());
    const UploadHostChoice& choice = hosts.Choose();
    EXPECT_EQ(choice.source, UploadHostSource::kQueried);
    EXPECT_EQ(choice.region, "z2");
    // Named bare by a plain-HTTP query host: reached over plain HTTP too.
    EXPECT_EQ(choice.uploadHost, Z2());
    EXPECT_EQ(client_.uploadHost(), Z2());
    EXPECT_EQ(client_.resourceHost(), emulator_->serviceHost());
    EXPECT_EQ(client_.listingHost(), emulator_->serviceHost());
    // Stored at the region's host on the first try.
    const ServiceResult stored = Upload(hosts, "a.png");
    EXPECT_TRUE(stored.done) << stored.reply;
    EXPECT_TRUE(Upload(hosts, "b.png").done);
  }
  std::vector<LoggedRequest> queries = Logged("query");
  ASSERT_EQ(queries.size(), 1u);  // once for the job
  EXPECT_EQ(queries[0].method, "GET");
  EXPECT_EQ(queries[0].path, "/v4/query?ak=test-access-key&bucket=test-bucket");
  EXPECT_EQ(queries[0].Header("Authorization"), "");  // unsigned
  for (const LoggedRequest& form : Logged("form")) EXPECT_EQ(form.status, 200);

  // The next job within the ttl (600 s) reads the cache and asks nothing.
  now_ = kStart + 599;
  client_.SetAccount(client_.accessKey(), client_.secretKey(), client_.bucket());
  {
    UploadHostChooser hosts(client_, Cache());
    EXPECT_EQ(hosts.Choose().source, UploadHostSource::kCached);
    EXPECT_EQ(hosts.choice().region, "z2");
    EXPECT_EQ(client_.uploadHost(), Z2());
    EXPECT_EQ(client_.resourceHost(), emulator_->serviceHost());
  }
  EXPECT_EQ(Logged("query").size(), 1u);

  // Once the ttl has run out, it asks again.
  now_ = kStart + 600;
  {
    UploadHostChooser hosts(client_, Cache());
    EXPECT_EQ(hosts.Choose().source, UploadHostSource::kQueried);
  }
  EXPECT_EQ(Logged("query").size(), 2u);
}

TEST_F(UploadHostChoiceTest, AGivenHostIsUsedAndNothingAsked) {
  client_.SetAccount(client_.accessKey(), client_.secretKey(), client_.bucket(), Z2());
  UploadHostChooser hosts(client_, Cache());
  EXPECT_EQ(hosts.Choose().source, UploadHostSource::kGiven);
  EXPECT_EQ(hosts.choice().uploadHost, Z2());
  EXPECT_TRUE(Upload(hosts, "given.png").done);
  EXPECT_TRUE(Logged("query").empty());
  EXPECT_FALSE(fs::exists(Cache()));
}

TEST_F(UploadHostChoiceTest, AnUnreachableQueryLeavesTheDefaultHosts) {
  client_.SetRegionQueryHost("http://127.0.0.1:" + std::to_string(testing::UnusedPort()));
  UploadHostChooser hosts(client_, Cache());
  const UploadHostChoice& choice = hosts.Choose();
  EXPECT_EQ(choice.source, UploadHostSource::kDefault);
  EXPECT_EQ(choice.region, "");
  EXPECT_EQ(client_.uploadHost(), kDefaultUploadHost);
  EXPECT_EQ(client_.resourceHost(), kResourceManagementHost);
  EXPECT_FALSE(fs::exists(Cache()));  // nothing to keep

  // An account without a bucket asks nothing either.
  client_.SetAccount("ak", "sk", "");
  client_.SetRegionQueryHost(emulator_->serviceHost());
  UploadHostChooser empty(client_, Cache());
  EXPECT_EQ(empty.Choose().source, UploadHostSource::kDefault);
  EXPECT_TRUE(Logged("query").empty());
}

// A cached answer that has gone stale sends the first upload to z0; the
// refusal names z2 (in either form), the upload goes there once more, and
// the cache keeps z2 for the next job.
TEST_F(UploadHostChoiceTest, IncorrectRegionMovesToTheNamedHostAndKeepsIt) {
  for (bool namesBucket : {false, true}) {
    SCOPED_TRACE(namesBucket ? "with the bucket's name" : "short form");
    // The suite's emulator gives the short form; the other needs one of its own.
    std::unique_ptr<EmulatorProcess> own = namesBucket ? RegionEmulator(true) : nullptr;
    const EmulatorProcess* emulator = namesBucket ? own.get() : emulator_.get();
    ASSERT_TRUE(emulator->running());
    Aim(client_, *emulator);
    const std::string z0 = emulator->serviceHost();
    const std::string z2 = "http://" + emulator->RegionHostPort("z2");
    RegionHosts stale;
    stale.region = "z0";
    stale.uploadHosts = {z0};
    stale.resourceHost = z0;
    const fs::path cache = dir_.path() / (namesBucket ? "named.json" : "short.json");
    ASSERT_TRUE(StoreRegion(cache, "test-access-key", "test-bucket", stale, kStart + 50, kStart));

    UploadHostChooser hosts(client_, cache);
    EXPECT_EQ(hosts.Choose().source, UploadHostSource::kCached);
    const std::string content = "moved";
    const Bytes data(content.begin(), content.end());
    const ServiceResult result = hosts.Upload(
        [&] { return client_.FormUploadResult(client_.MakeUploadToken(""), "moved.png", data); });
    EXPECT_TRUE(result.done) << result.reply;
    EXPECT_EQ(client_.uploadHost(), z2);
    EXPECT_EQ(hosts.choice().uploadHost, z2);

    const std::vector<LoggedRequest> forms =
        testing::OfKind(testing::ParseLog(emulator->Log()), "form");
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].status, 400);
    EXPECT_EQ(forms[0].Header("Host"), emulator->hostPort());
    EXPECT_EQ(forms[1].status, 200);
    EXPECT_EQ(forms[1].Header("Host"), emulator->RegionHostPort("z2"));
    std::string stored;
    EXPECT_TRUE(emulator->Fetch("moved.png", &stored));
    EXPECT_TRUE(testing::OfKind(testing::ParseLog(emulator->Log()), "query").empty());

    const std::optional<RegionHosts> kept =
        LookUpRegion(cache, "test-access-key", "test-bucket", kStart + 1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->uploadHosts, std::vector<Text>{z2});
    EXPECT_EQ(kept->resourceHost, z0);  // management stays where it was
  }
}

// A resumable upload refused at its first block moves as a form upload does,
// and a second refusal is not followed again.
TEST_F(UploadHostChoiceTest, MovesOnceOnly) {
  const std::string z0 = emulator_->serviceHost();
  RegionHosts stale;
  stale.uploadHosts = {z0};
  ASSERT_TRUE(StoreRegion(Cache(), "test-access-key", "test-bucket", stale, kStart + 50, kStart));
  const fs::path file = dir_.path() / "strip.png";
  std::ofstream(file, std::ios::binary) << "resumable bytes";
  UploadHostChooser hosts(client_, Cache());
  const ServiceResult moved =
      hosts.Upload([&] { return client_.UploadFileResult(file.string(), "strip.png"); });
  EXPECT_TRUE(moved.done) << moved.reply;
  EXPECT_EQ(client_.uploadHost(), Z2());

  // Sent to the wrong region again by hand: refused, moved, refused no more
  // than the once it was sent after the move.
  emulator_->ClearLog();
  client_.MoveUploadHost(z0);
  int sends = 0;
  const ServiceResult refused = hosts.Upload([&] {
    ++sends;
    ServiceResult r;
    r.status = 400;
    r.error = "incorrect region, please use " + emulator_->RegionHostPort("z2");
    return r;
  });
  EXPECT_EQ(sends, 2);
  EXPECT_EQ(refused.status, 400);
}

// No answer lowers an HTTPS client to plain HTTP: a refusal over HTTPS that
// names an "http://" host ends the upload with the host it refused, and the
// cache keeps nothing of it; a kept entry with a plain-HTTP host is not used
// when the query host is reached over HTTPS.
TEST_F(UploadHostChoiceTest, NoAnswerMovesUploadsToPlainHttp) {
  const std::string secure = "https://127.0.0.1:" + std::to_string(testing::UnusedPort());
  client_.SetRegionQueryHost(secure);
  RegionHosts planted;
  planted.region = "z2";
  planted.uploadHosts = {Z2()};
  planted.resourceHost = emulator_->serviceHost();
  ASSERT_TRUE(StoreRegion(Cache(), "test-access-key", "test-bucket", planted, kStart + 50, kStart));
  UploadHostChooser hosts(client_, Cache());
  EXPECT_EQ(hosts.Choose().source, UploadHostSource::kDefault);  // the query is unreachable
  EXPECT_EQ(client_.uploadHost(), kDefaultUploadHost);

  client_.MoveUploadHost(secure);
  for (const char* named : {"http://127.0.0.1:9", "HTTP://127.0.0.1:9"}) {
    int sends = 0;
    const ServiceResult refused = hosts.Upload([&] {
      ++sends;
      ServiceResult r;
      r.status = 400;
      r.error = std::string("incorrect region, please use ") + named;
      return r;
    });
    EXPECT_EQ(sends, 1) << named;
    EXPECT_EQ(refused.refusedHost, named);
    EXPECT_EQ(client_.uploadHost(), secure);
  }
  const std::optional<RegionHosts> kept =
      LookUpRegion(Cache(), "test-access-key", "test-bucket", kStart + 1);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->uploadHosts, planted.uploadHosts);  // the move was not kept

  // A bare name over HTTPS stays on HTTPS.
  int sends = 0;
  hosts.Upload([&] {
    ServiceResult r;
    r.status = 400;
    r.error = "incorrect region, please use 127.0.0.1:9";
    if (++sends == 2) r.status = 200;
    return r;
  });
  EXPECT_EQ(sends, 2);
  EXPECT_EQ(client_.uploadHost(), "127.0.0.1:9");
}

// The region's upload hosts are tried in order while one cannot be reached.
TEST_F(UploadHostChoiceTest, AnUnreachableRegionHostGivesWayToTheNext) {
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(testing::UnusedPort());
  RegionHosts cached;
  cached.region = "z2";
  cached.uploadHosts = {nowhere, Z2()};
  ASSERT_TRUE(StoreRegion(Cache(), "test-access-key", "test-bucket", cached, kStart + 50, kStart));
  UploadHostChooser hosts(client_, Cache());
  EXPECT_EQ(hosts.Choose().uploadHost, nowhere);
  EXPECT_TRUE(Upload(hosts, "fallback.png").done);
  EXPECT_EQ(client_.uploadHost(), Z2());
  // The next upload of the job goes straight there.
  EXPECT_TRUE(Upload(hosts, "fallback2.png").done);
  EXPECT_EQ(Logged("form").size(), 2u);
}

}  // namespace
}  // namespace tessellon
