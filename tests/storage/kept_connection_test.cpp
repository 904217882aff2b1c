// A client's requests travel over the connection it keeps, and a copy of the
// client keeps one of its own: seen through the echo server, which answers
// every request under /peer with the port the request came from.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "storage/qiniu_client.h"
#include "tests/support/server_process.h"
#include "tests/support/test_folders.h"

namespace tessellon {
namespace {

// The port a block request came from, as the echo server saw it.
std::string PeerOf(const QiniuClient& client) {
  const ServiceResult result = client.MakeBlockResult(1, "token", Bytes{'x'});
  EXPECT_TRUE(result.done) << result.reply;
  return result.reply;
}

TEST(KeptConnectionTest, RequestsOfAClientShareOneConnectionAndCopiesOpenTheirOwn) {
  testing::ServerProcess server(testing::SourceFolder() + "/tests/http/echo_server.py", {});
  ASSERT_TRUE(server.running());
  QiniuClient client;
  client.SetAccount("ak", "sk", "bucket", server.baseUrl() + "/peer");

  const std::string first = PeerOf(client);
  EXPECT_EQ(PeerOf(client), first);
  EXPECT_EQ(client.MakeFileResult("token", 1, "k", {"c"}).reply, first);

  // A copy, used on another thread as an upload worker uses its own.
  QiniuClient copy = client;
  std::string copied[2];
  std::thread worker([&] {
    copied[0] = PeerOf(copy);
    copied[1] = PeerOf(copy);
  });
  worker.join();
  EXPECT_NE(copied[0], first);
  EXPECT_EQ(copied[1], copied[0]);
  EXPECT_EQ(PeerOf(client), first);  // the original kept its own
}

}  // namespace
}  // namespace tessellon
