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

TEST(QiniuClientTest, CopyOutlivesItsSource) {
  auto source = std::make_unique<QiniuClient>();
  source->SetAccount("ak", "sk", "bucket", "up.example");
  source->SetManagementHosts("rs.example", "");
  QiniuClient copy = *source;
  source.reset();
  EXPECT_EQ(copy.accessKey(), "ak");
  EXPECT_EQ(copy.secretKey(), "sk");
  EXPECT_EQ(copy.bucket(), "bucket");
  EXPECT_EQ(copy.uploadHost(), "up.example");
  EXPECT_EQ(copy.resourceHost(), "rs.example");
  EXPECT_EQ(copy.listingHost(), kListingHost);
}

}  // namespace
}  // namespace tessellon
