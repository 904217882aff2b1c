#include "storage/qiniu_client.h"

#include <gtest/gtest.h>

#include <memory>

#include "storage/service_hosts.h"

namespace tessellon {
namespace {

TEST(QiniuClientTest, StartsEmptyAndTakesTheDefaultUploadHost) {
  QiniuClient client;
  EXPECT_EQ(client.accessKey(), "");
  EXPECT_EQ(client.secretKey(), "");
  EXPECT_EQ(client.bucket(), "");
  EXPECT_EQ(client.uploadHost(), "");

  client.SetAccount("", "", "");  // a start without settings
  EXPECT_EQ(client.uploadHost(), kDefaultUploadHost);
  EXPECT_EQ(client.accessKey(), "");
}

TEST(QiniuClientTest, SecondSetAccountReplacesEveryField) {
  QiniuClient client;
  client.SetAccount("ak", "sk", "bucket", "127.0.0.1:9000");
  EXPECT_EQ(client.uploadHost(), "127.0.0.1:9000");

  client.SetAccount("ak2", "sk2", "bucket2", "");
  EXPECT_EQ(client.accessKey(), "ak2");
  EXPECT_EQ(client.secretKey(), "sk2");
  EXPECT_EQ(client.bucket(), "bucket2");
  EXPECT_EQ(client.uploadHost(), kDefaultUploadHost);

  // Only the empty text selects the default: blanks are a host as given.
  client.SetAccount("ak", "sk", "b", "  ");
  EXPECT_EQ(client.uploadHost(), "  ");
}

// Copies share nothing: a change to one leaves the other as it was, each signs
// with its own keys, and a copy outlives its source.
TEST(QiniuClientTest, CopiesShareNothing) {
  const std::int64_t deadline = 1700000000;
  auto fresh = [](const Text& ak, const Text& sk, const Text& bucket) {
    QiniuClient c;
    c.SetAccount(ak, sk, bucket, "up.example");
    return c;
  };
  auto source = std::make_unique<QiniuClient>(fresh("ak", "sk", "bucket"));
  source->SetManagementHosts("rs.example", "");
  QiniuClient copy = *source;
  QiniuClient assigned;
  assigned = *source;

  copy.SetAccount("ak2", "sk2", "bucket2", "up2.example");
  copy.SetManagementHosts("rs2.example", "rsf2.example");
  EXPECT_EQ(source->accessKey(), "ak");
  EXPECT_EQ(source->secretKey(), "sk");
  EXPECT_EQ(source->bucket(), "bucket");
  EXPECT_EQ(source->uploadHost(), "up.example");
  EXPECT_EQ(source->resourceHost(), "rs.example");
  EXPECT_EQ(source->listingHost(), kListingHost);
  EXPECT_EQ(assigned.secretKey(), "sk");

  // Each signs as a client made afresh with its own account.
  const QiniuClient sourceTwin = fresh("ak", "sk", "bucket");
  const QiniuClient copyTwin = fresh("ak2", "sk2", "bucket2");
  EXPECT_EQ(source->MakeUploadToken("k", deadline), sourceTwin.MakeUploadToken("k", deadline));
  EXPECT_EQ(copy.MakeUploadToken("k", deadline), copyTwin.MakeUploadToken("k", deadline));
  EXPECT_NE(copy.MakeUploadToken("k", deadline), source->MakeUploadToken("k", deadline));
  EXPECT_EQ(source->MakeAccessToken("/p"), sourceTwin.MakeAccessToken("/p"));
  EXPECT_EQ(copy.MakeAccessToken("/p"), copyTwin.MakeAccessToken("/p"));

  // The source goes; the assigned copy still signs as it did.
  const Text before = assigned.MakeUploadToken("k", deadline);
  source.reset();
  EXPECT_EQ(assigned.MakeUploadToken("k", deadline), before);
  EXPECT_EQ(before, sourceTwin.MakeUploadToken("k", deadline));
  EXPECT_EQ(assigned.resourceHost(), "rs.example");
}

}  // namespace
}  // namespace tessellon
