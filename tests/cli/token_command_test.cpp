#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/temporary_folder.h"
#include "tests/support/cli_runner.h"
#include "tests/support/test_folders.h"

namespace tessellon {
namespace {

class TokenCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteSettings("AK123|SK-secret/456|img|http://img.example.com/"); }

  void WriteSettings(const std::string& line) {
    std::ofstream(folder_.path() / "qnconfig.ini", std::ios::binary) << line;
  }

  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--config", (folder_.path() / "qnconfig.ini").string()});
    testing::ProgramRun run = testing::RunCliInProcess(args, folder_.path());
    out_.str(run.out);
    err_.str(run.err);
    return run.status;
  }

  TemporaryFolder folder_;
  std::ostringstream out_;
  std::ostringstream err_;
};

// Python's HMAC-SHA1 over printed tokens, all in one run of the checker: for each
// token a line of its answer, a tab and the policy.
std::string PythonCheck(const std::filesystem::path& folder,
                        const std::vector<std::string>& tokens) {
  const std::filesystem::path input = folder / "tokens.txt";
  {
    std::ofstream lines(input, std::ios::binary);
    for (const std::string& token : tokens) lines << "SK-secret/456\t" << token << "\n";
  }
  const std::string command = "python3 '" + testing::SourceFolder() +
                              "/tests/storage/check_token.py' < '" + input.string() + "'";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

TEST_F(TokenCommandTest, PrintsATokenThatPythonVerifies) {
  ASSERT_EQ(Run({"token", "a/b.png", "--deadline", "1700003600"}), kExitSuccess) << err_.str();
  std::string token = out_.str();
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(token.back(), '\n');
  token.pop_back();

  // The same arguments give the same token; without a key the scope is the bucket.
  ASSERT_EQ(Run({"token", "--deadline", "1700003600", "a/b.png"}), kExitSuccess);
  EXPECT_EQ(out_.str(), token + "\n");
  ASSERT_EQ(Run({"token"}), kExitSuccess);
  std::string bucketToken = out_.str();
  bucketToken.pop_back();

  const std::string checked = PythonCheck(folder_.path(), {token, bucketToken});
  const std::string first =
      "signature ok\t{\"scope\":\"img:a/b.png\",\"deadline\":1700003600,\"returnBody\":"
      "\"{\\\"name\\\":\\\"$(fname)\\\",\\\"hash\\\":\\\"$(etag)\\\"}\"}\n";
  EXPECT_EQ(checked.substr(0, first.size()), first) << checked;
  const std::string second = "signature ok\t{\"scope\":\"img\",\"deadline\":";
  EXPECT_EQ(checked.substr(std::min(first.size(), checked.size()), second.size()), second)
      << checked;
}

TEST_F(TokenCommandTest, BadArgumentsAndAccount) {
  const std::vector<std::vector<std::string>> usageErrors = {
      {"token", "--deadline"},
      {"token", "--deadline", "-5"},
      {"token", "--deadline", "12x"},
      {"token", "--deadline", "99999999999999999999"},
      {"token", "a", "b"},
      {"token", "--later"},
      {"token", "\xE2\x90\x80"},  // U+2400 has no code page 936 form
  };
  for (const auto& args : usageErrors) {
    EXPECT_EQ(Run(args), kExitUsage) << args.back();
    EXPECT_TRUE(out_.str().empty());
    EXPECT_NE(err_.str().find("tessellon-cli token"), std::string::npos) << err_.str();
  }
  // "--" lets a key begin with a dash.
  EXPECT_EQ(Run({"token", "--", "-dash.png"}), kExitSuccess);

  WriteSettings("AK123||img|site");
  EXPECT_EQ(Run({"token"}), kExitFailure);
  EXPECT_TRUE(out_.str().empty());
  EXPECT_NE(err_.str().find("账号设置不完整"), std::string::npos) << err_.str();
}

}  // namespace
}  // namespace tessellon
