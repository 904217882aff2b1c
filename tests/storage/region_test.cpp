// The pieces of the bucket's region that need no service: reading the region
// query's answer, the host an "incorrect region" refusal names, how a named
// host is reached, and the cache file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/temporary_folder.h"
#include "storage/region_cache.h"
#include "storage/region_query.h"
#include "storage/upload_host_choice.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

TEST(RegionQueryTest, ReadsTheFirstEntryOfTheAnswer) {
  RegionHosts hosts;
  ASSERT_TRUE(ParseRegionReply(
      R"({"hosts":[{"region":"z2","ttl":86400,"io":{"domains":["iovip-z2.qbox.me"]},)"
      R"("up":{"domains":["upload-z2.qiniup.com","up-z2.qiniup.com"],"old":["upload-z2.qbox.me"]},)"
      R"("uc":{"domains":["uc.qbox.me"]},"rs":{"domains":["rs-z2.qbox.me","rs2"]},)"
      R"("rsf":{"domains":["rsf-z2.qbox.me"]},"api":{"domains":["api-z2.qiniu.com"]}},)"
      R"({"region":"z0","ttl":10,"up":{"domains":["upload.qiniup.com"]}}]})",
      &hosts));
  EXPECT_EQ(hosts.region, "z2");
  EXPECT_EQ(hosts.ttl, 86400);
  // The old domains are not used.
  EXPECT_EQ(hosts.uploadHosts, (std::vector<Text>{"upload-z2.qiniup.com", "up-z2.qiniup.com"}));
  EXPECT_EQ(hosts.resourceHost, "rs-z2.qbox.me");
  EXPECT_EQ(hosts.listingHost, "rsf-z2.qbox.me");
}

TEST(RegionQueryTest, RefusesAnswersWithoutAnUploadHost) {
  const char* refused[] = {
      "",
      "<html>502</html>",
      R"({"error":"no such bucket"})",
      R"({"hosts":[]})",
      R"({"hosts":{"up":{"domains":["a"]}}})",
      R"({"hosts":[{"region":"z2","up":{"domains":[]}}]})",
      R"({"hosts":[{"region":"z2","up":{"domains":["", "bad host", 7]}}]})",
      R"({"hosts":[{"region":"z2","up":{"old":["upload-z2.qbox.me"]}}]})",
  };
  for (const char* reply : refused) {
    RegionHosts hosts;
    hosts.region = "kept";
    EXPECT_FALSE(ParseRegionReply(reply, &hosts)) << reply;
    EXPECT_EQ(hosts.region, "kept") << reply;
  }
  // Unusable hosts are left out, a missing ttl and region read as nothing.
  RegionHosts hosts;
  ASSERT_TRUE(ParseRegionReply(R"({"hosts":[{"up":{"domains":["a b","up.example"]}}]})", &hosts));
  EXPECT_EQ(hosts.uploadHosts, std::vector<Text>{"up.example"});
  EXPECT_EQ(hosts.ttl, 0);
  EXPECT_EQ(hosts.region, "");
  EXPECT_EQ(hosts.resourceHost, "");
}

TEST(RegionQueryTest, IncorrectRegionNamesTheHostInEitherForm) {
  struct Case {
    int status;
    const char* error;
    const char* host;  // nullptr: no move
  } cases[] = {
      {400, "incorrect region, please use up-z2.qiniup.com", "up-z2.qiniup.com"},
      {400, "incorrect region, please use up-z2.qiniup.com, bucket is: pics", "up-z2.qiniup.com"},
      {400, "incorrect region, please use https://up-na0.qiniup.com", "https://up-na0.qiniup.com"},
      {400, "incorrect region, please use 127.0.0.1:9000, bucket is: b", "127.0.0.1:9000"},
      {400, "incorrect region, please use ", nullptr},
      {400, "incorrect region, please use a b", nullptr},
      {400, "invalid put policy", nullptr},
      {401, "incorrect region, please use up-z2.qiniup.com", nullptr},
  };
  for (const Case& c : cases) {
    ServiceResult result;
    result.status = c.status;
    result.error = c.error;
    const std::optional<Text> host = IncorrectRegionHost(result);
    if (c.host == nullptr) {
      EXPECT_FALSE(host) << c.error;
    } else {
      EXPECT_EQ(host.value_or("(none)"), c.host) << c.error;
    }
  }
}

// A named host keeps the scheme of the connection its answer came over: an
// answer over HTTPS never moves the client to plain HTTP.
TEST(RegionQueryTest, ANamedHostKeepsTheSchemeOfTheAnswer) {
  struct Case {
    const char* named;
    const char* namingHost;
    const char* used;  // nullptr: refused
  };
  const Case cases[] = {
      {"up-z2.qiniup.com", "https://upload.qiniup.com", "up-z2.qiniup.com"},
      {"up-z2.qiniup.com", "upload.qiniup.com", "up-z2.qiniup.com"},
      {"https://a.example", "upload.qiniup.com", "https://a.example"},
      {"http://a.example", "https://b.example", nullptr},
      {"HTTP://a.example", "b.example", nullptr},
      {"127.0.0.1:9001", "http://127.0.0.1:9000", "http://127.0.0.1:9001"},
      {"127.0.0.1:9001", "HTTP://127.0.0.1:9000", "http://127.0.0.1:9001"},
      {"http://127.0.0.1:9001", "http://127.0.0.1:9000", "http://127.0.0.1:9001"},
      {"https://a.example", "http://127.0.0.1:9000", "https://a.example"},
  };
  for (const Case& c : cases) {
    const std::optional<Text> used = HostNamedBy(c.named, c.namingHost);
    if (c.used == nullptr) {
      EXPECT_FALSE(used) << c.named << " named by " << c.namingHost;
    } else {
      EXPECT_EQ(used.value_or("(refused)"), c.used) << c.named << " named by " << c.namingHost;
    }
  }
}

class RegionCacheTest : public ::testing::Test {
 protected:
  static RegionHosts Z2() {
    RegionHosts hosts;
    hosts.region = "z2";
    hosts.uploadHosts = {"upload-z2.qiniup.com", "http://127.0.0.1:9"};
    hosts.resourceHost = "rs-z2.qbox.me";
    hosts.listingHost = "rsf-z2.qbox.me";
    return hosts;
  }
  fs::path File() const { return dir_.path() / kRegionCacheFileName; }

  TemporaryFolder dir_;
};

TEST_F(RegionCacheTest, KeepsEachAnswerUntilItExpires) {
  EXPECT_FALSE(LookUpRegion(File(), "AK", "b", 1000));  // no file yet
  ASSERT_TRUE(StoreRegion(File(), "AK", "b", Z2(), 1000 + 86400, 1000));
  RegionHosts other;
  other.uploadHosts = {"upload.qiniup.com"};
  ASSERT_TRUE(StoreRegion(File(), "AK", "other \"quoted\\\" bucket", other, 5000, 1000));

  const std::optional<RegionHosts> kept = LookUpRegion(File(), "AK", "b", 2000);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->region, "z2");
  EXPECT_EQ(kept->uploadHosts, Z2().uploadHosts);
  EXPECT_EQ(kept->resourceHost, "rs-z2.qbox.me");
  EXPECT_EQ(kept->listingHost, "rsf-z2.qbox.me");
  EXPECT_EQ(kept->ttl, 1000 + 86400 - 2000);
  // Keyed by access key and bucket, the other entry kept beside it.
  EXPECT_FALSE(LookUpRegion(File(), "AK2", "b", 2000));
  EXPECT_FALSE(LookUpRegion(File(), "AK", "B", 2000));
  ASSERT_TRUE(LookUpRegion(File(), "AK", "other \"quoted\\\" bucket", 2000));
  // Gone at its expiry.
  EXPECT_TRUE(LookUpRegion(File(), "AK", "b", 1000 + 86400 - 1));
  EXPECT_FALSE(LookUpRegion(File(), "AK", "b", 1000 + 86400));

  // A newer answer replaces the entry; expired entries are dropped meanwhile.
  RegionHosts z1;
  z1.region = "z1";
  z1.uploadHosts = {"upload-z1.qiniup.com"};
  ASSERT_TRUE(StoreRegion(File(), "AK", "b", z1, 9000, 6000));
  EXPECT_EQ(LookUpRegion(File(), "AK", "b", 6000)->region, "z1");
  EXPECT_FALSE(LookUpRegion(File(), "AK", "other \"quoted\\\" bucket", 0));
  // Nothing is left behind beside it.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(RegionCacheTest, ABrokenFileIsIgnoredAndRewritten) {
  const char* broken[] = {
      "",
      "{",
      "[]",
      R"({"regions":[{"accessKey":"AK","bucket":"b"}]})",
      R"({"regions":[{"accessKey":"AK","bucket":"b","expires":9,"up":[]}]})",
      R"({"regions":[{"accessKey":"AK","bucket":"b","expires":9,"up":["a b"]}]})"};
  for (const char* content : broken) {
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << content;
    EXPECT_FALSE(LookUpRegion(File(), "AK", "b", 1)) << content;
    ASSERT_TRUE(StoreRegion(File(), "AK", "b", Z2(), 100, 1)) << content;
    EXPECT_TRUE(LookUpRegion(File(), "AK", "b", 1)) << content;
  }
}

TEST_F(RegionCacheTest, MakesItsFolderAndSaysWhenItCannotWrite) {
  const fs::path nested = dir_.path() / "cache" / "tessellon" / kRegionCacheFileName;
  ASSERT_TRUE(StoreRegion(nested, "AK", "b", Z2(), 100, 1));
  EXPECT_TRUE(LookUpRegion(nested, "AK", "b", 1));
  // A folder where the file should be.
  fs::create_directories(dir_.path() / "taken" / kRegionCacheFileName);
  EXPECT_FALSE(StoreRegion(dir_.path() / "taken" / kRegionCacheFileName, "AK", "b", Z2(), 100, 1));
}

}  // namespace
}  // namespace tessellon
