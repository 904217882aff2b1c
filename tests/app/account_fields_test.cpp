// Judging the account fields, handing them to a client, and reading the
// service's hosts from the environment.

#include "app/config/account_fields.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/config/service_environment.h"
#include "app/present/config_text.h"

namespace tessellon {
namespace {

TEST(AccountFieldsTest, TheNoticeNamesEveryEmptyFieldARequestNeeds) {
  struct Case {
    Settings account;
    bool needBucket;
    const char* notice;
  } cases[] = {
      {{"", "", "", ""}, true, "请先填写 ID、Secret 和 Bucket"},
      {{"", "", "b", ""}, true, "请先填写 ID 和 Secret"},
      {{"AK", "", "", "s"}, true, "请先填写 Secret 和 Bucket"},
      {{"", "SK", "b", ""}, true, "请先填写 ID"},
      {{"AK", "SK", "", ""}, true, "请先填写 Bucket"},
      {{"AK", "SK", "b", ""}, true, ""},  // the site is never required
      {{" ", " ", " ", ""}, true, ""},    // blanks are the service's to judge
      {{"AK", "SK", "", ""}, false, ""},
      {{"", "", "", ""}, false, "请先填写 ID 和 Secret"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MissingAccountFieldsText(MissingAccountFields(c.account, c.needBucket)), c.notice)
        << c.account.accessKey << "|" << c.account.secretKey << "|" << c.account.bucket;
  }
}

// Keys are letters, digits, "-" and "_": anything else (a pasted link, a
// blank) is named, the first such field first.
TEST(AccountFieldsTest, FieldsHoldingWhatNoKeyHoldsAreNamed) {
  struct Case {
    Settings account;
    const char* words;
  } cases[] = {
      {{"AK-09_x", "SK", "shop-1", "http://cdn.example.com/a b"}, ""},  // the site is free
      {{"", "", "", ""}, ""},
      {{"file:///home/me/a.png", "SK", "b", ""},
       "ID 中含有账号不会有的字符（只能是字母、数字、- 和 _）"},
      {{"AK", "SK ", "b", ""}, "Secret 中含有账号不会有的字符（只能是字母、数字、- 和 _）"},
      {{"AK", "SK", "\xd6\xd0\xce\xc4", ""}, ""},  // the bucket is the service's to judge
      {{"A K", "S/K", "b", ""}, "ID 中含有账号不会有的字符（只能是字母、数字、- 和 _）"},
  };
  for (const Case& c : cases) {
    const std::optional<AccountField> field = FieldAKeyCannotHold(c.account);
    EXPECT_EQ(field ? KeyCharactersText(*field) : "", c.words) << c.account.accessKey;
  }
}

TEST(AccountFieldsTest, UsingAnAccountKeepsTheClientsHostsAndConnection) {
  QiniuClient client;
  client.SetAccount("old", "old", "old", "http://127.0.0.1:9000");
  client.SetManagementHosts("http://127.0.0.1:9001", "http://127.0.0.1:9002");
  ConnectionOptions options;
  options.retryPauseScale = 0.25;
  client.SetConnectionOptions(options);

  UseAccount(client, {"AK", "SK", "b", "http://site"});
  EXPECT_EQ(client.accessKey(), "AK");
  EXPECT_EQ(client.secretKey(), "SK");
  EXPECT_EQ(client.bucket(), "b");
  EXPECT_EQ(client.uploadHost(), "http://127.0.0.1:9000");
  EXPECT_EQ(client.resourceHost(), "http://127.0.0.1:9001");
  EXPECT_EQ(client.listingHost(), "http://127.0.0.1:9002");
  EXPECT_EQ(client.connection().retryPauseScale, 0.25);
}

TEST(ServiceEnvironmentTest, ReadsEachVariableIntoItsPlace) {
  const char* names[] = {kUploadHostVariable,
                         kUcHostVariable,
                         kRsHostVariable,
                         kRsfHostVariable,
                         kFusionHostVariable,
                         kCaFileVariable,
                         kTestRetryPauseScaleVariable};
  // The test runners set the pause factor; it is put back at the end.
  const char* pauseScale = std::getenv(kTestRetryPauseScaleVariable);
  const bool hadPauseScale = pauseScale != nullptr;
  const std::string savedPauseScale = hadPauseScale ? pauseScale : "";
  for (const char* name : names) unsetenv(name);
  EXPECT_EQ(ReadServiceEnvironment(), ServiceEnvironment{});

  for (const char* name : names) setenv(name, (std::string("value of ") + name).c_str(), 1);
  const ServiceEnvironment read = ReadServiceEnvironment();
  for (const char* name : names) unsetenv(name);
  EXPECT_EQ(read.uploadHost, "value of TESSELLON_UPLOAD_HOST");
  EXPECT_EQ(read.ucHost, "value of TESSELLON_UC_HOST");
  EXPECT_EQ(read.rsHost, "value of TESSELLON_RS_HOST");
  EXPECT_EQ(read.rsfHost, "value of TESSELLON_RSF_HOST");
  EXPECT_EQ(read.fusionHost, "value of TESSELLON_FUSION_HOST");
  EXPECT_EQ(read.caFile, "value of TESSELLON_CA_FILE");
  EXPECT_EQ(read.retryPauseScale, std::nullopt);  // not a number

  // The tests' pause factor: a number of at least 0, written with a point
  // whatever the locale.
  const struct {
    const char* value;
    std::optional<double> scale;
  } scales[] = {{"0.01", 0.01},
                {"0", 0.0},
                {"2", 2.0},
                {"1e-3", 0.001},
                {"", std::nullopt},
                {"-1", std::nullopt},
                {"0,5", std::nullopt},
                {"0.5 ", std::nullopt},
                {"inf", std::nullopt},
                {"nan", std::nullopt}};
  for (const auto& c : scales) {
    setenv(kTestRetryPauseScaleVariable, c.value, 1);
    EXPECT_EQ(ReadServiceEnvironment().retryPauseScale, c.scale) << '"' << c.value << '"';
  }
  if (hadPauseScale) {
    setenv(kTestRetryPauseScaleVariable, savedPauseScale.c_str(), 1);
  } else {
    unsetenv(kTestRetryPauseScaleVariable);
  }
}

}  // namespace
}  // namespace tessellon
