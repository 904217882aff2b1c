// WebRequest against the storage emulator: what the emulator logs is what the
// request composed, and its injected failures reach the caller as the service's
// reply or as a failed exchange.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "http/web_request.h"
#include "tests/support/emulator_process.h"

namespace tessellon {
namespace {

using testing::EmulatorProcess;

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

WebRequestParams MakeBlockRequest(const EmulatorProcess& emulator, const Bytes& block,
                                  const std::string& token) {
  WebRequestParams p;
  p.url = "http://" + emulator.hostPort() + "/mkblk/" + std::to_string(block.size());
  p.method = kHttpPost;
  p.headers = "Host:" + emulator.hostPort() +
              "\r\nContent-Type:application/octet-stream\r\nContent-Length:" +
              std::to_string(block.size()) + "\r\nAuthorization:UpToken " + token;
  p.bodyBytes = block;
  return p;
}

// One emulator for the suite; every test begins with its log and planned
// failures cleared.
class EmulatorExchangeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { emulator_ = std::make_unique<EmulatorProcess>(); }
  static void TearDownTestSuite() { emulator_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(emulator_->running());
    emulator_->ClearLog();
  }
  static std::unique_ptr<EmulatorProcess> emulator_;
};

std::unique_ptr<EmulatorProcess> EmulatorExchangeTest::emulator_;

TEST_F(EmulatorExchangeTest, TheLogShowsTheComposedHeadersInOrder) {
  Bytes block(2 * 1024 * 1024, 7);
  WebRequestParams p = MakeBlockRequest(*emulator_, block, "nobody:bad:token");
  std::string reply = AsString(WebRequest(p));
  EXPECT_EQ(p.status, 401);
  EXPECT_EQ(reply, "{\"error\":\"bad token\"}");

  std::string log = emulator_->Log();
  std::string expected =
      "\"headers\":[[\"Host\",\"" + emulator_->hostPort() +
      "\"],[\"Content-Type\",\"application/octet-stream\"],[\"Content-Length\",\"2097152\"],"
      "[\"Authorization\",\"UpToken nobody:bad:token\"],[\"Accept\",\"*/*\"],"
      "[\"Referer\",\"" +
      p.url +
      "\"],[\"Accept-Language\",\"zh-cn\"],"
      "[\"User-Agent\",\"Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\"]]";
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  EXPECT_NE(log.find("\"body_length\":2097152"), std::string::npos);
}

TEST_F(EmulatorExchangeTest, InjectedFailuresReachTheCaller) {
  Bytes block = {1, 2, 3};
  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"mkblk","action":"status","status":503,"body":"{\"error\":\"busy\"}"})"));
  WebRequestParams busy = MakeBlockRequest(*emulator_, block, "t");
  EXPECT_EQ(AsString(WebRequest(busy)), "{\"error\":\"busy\"}");
  EXPECT_EQ(busy.status, 503);

  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"mkblk","action":"drop"})"));
  WebRequestParams dropped = MakeBlockRequest(*emulator_, block, "t");
  EXPECT_TRUE(WebRequest(dropped).empty());
  EXPECT_EQ(dropped.status, 0);

  EXPECT_FALSE(emulator_->PlanFailure(R"({"kind":"mkblk","action":"explode"})"));
  std::string content;
  EXPECT_FALSE(emulator_->Fetch("no/such/key", &content));
}

}  // namespace
}  // namespace tessellon
