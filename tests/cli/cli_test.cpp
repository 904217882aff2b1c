/*
 * Tests the tessellon-cli front end, mostly in-process through RunCliInProcess with a temporary
 * folder standing in as the program's folder. They cover the `config` report, usage errors,
 * refused settings files, help and version output, and the argument parser on its own. One test
 * runs the built program as a child process to check real exit codes and UTF-8 output. Every test
 * makes its own TemporaryFolder, so nothing is shared between them.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "platform/temporary_folder.h"
#include "tessellon_version.h"
#include "tests/support/cli_runner.h"
#include "tests/support/server_process.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::RunCliInProcess;

TEST(CliTest, ConfigPrintsTheAccountWithTheSecretMasked) {
  TemporaryFolder dir;
  fs::path file = dir.path() / "other.ini";
  // "中文" in code page 936 as the bucket: printed back in UTF-8.
  ASSERT_TRUE(SaveSettingsFile(file, {"AK", "very-secret", "\xD6\xD0\xCE\xC4", "http://s"}));

  // The region query finds nobody: the default host.
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(testing::UnusedPort());
  ProgramRun run =
      RunCliInProcess({"--config", file.string(), "--uc-host", nowhere, "config"}, dir.path());
  // Even with the region lookup failing, `config` still succeeds and reports the default upload
  // host.
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.out,
            "accessKey: AK\nsecretKey: ********\nbucket: 中文\nsite: http://s\nsettingsFile: " +
                file.string() + "\nuploadHost: https://upload.qiniup.com (默认)\n");
  // The secret must not appear anywhere in the output, not only on the secretKey line.
  EXPECT_EQ(run.out.find("very-secret"), std::string::npos);
}

TEST(CliTest, ConfigReadsTheProgramFoldersFileByDefault) {
  TemporaryFolder dir;
  ASSERT_TRUE(SaveSettingsFile(dir.path() / "qnconfig.ini", {"AK", "", "b", ""}));
  // With no --config, the program looks for qnconfig.ini in the folder passed as the program's
  // folder.
  ProgramRun run = RunCliInProcess({"config"}, dir.path());
  EXPECT_EQ(run.status, kExitSuccess);
  // An empty secret prints as an empty value rather than as the mask.
  EXPECT_NE(run.out.find("accessKey: AK\nsecretKey: \n"), std::string::npos);
  EXPECT_NE(run.out.find((dir.path() / "qnconfig.ini").string()), std::string::npos);

  // A missing default file is not an error: `config` succeeds and says the file is absent. A
  // missing file named with --config fails instead, as the next test shows.
  TemporaryFolder empty;
  run = RunCliInProcess({"config"}, empty.path());
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_NE(run.out.find("(文件不存在)"), std::string::npos);
}

// Every kind of usage error, for the global options and for commands: exit 2,
// the problem and the usage line of what was misused, once, on standard error.
// The parser refuses these before a command runs, so no account is needed.
TEST(CliTest, UsageErrorsExitWithTwoAndTheUsageLine) {
  // The usage lines are matched whole, so any change to an option list in the program must be made
  // here too.
  const std::string global =
      "用法: tessellon-cli [--config FILE] [--upload-host HOST] [--rs-host HOST] [--rsf-host "
      "HOST] [--uc-host HOST] [--ca-file FILE] [--library FILE] [--version] COMMAND [ARGS]\n";
  const std::string slice =
      "用法: tessellon-cli slice PICTURE COUNT OUTDIR [--columns] [--cuts MODE] [--max-height "
      "N] [--format FORMAT] [--quality Q] [--lossless]\n";
  const std::string resize = "用法: tessellon-cli resize PICTURE WIDTH HEIGHT OUT [--nearest]\n";
  const std::string publish =
      "用法: tessellon-cli publish PICTURE... [--parts N] [--width W] [--height H] [--dry-run] "
      "[--overwrite] [--fusion-host HOST] [--links FORMAT] [--jobs N] [--cuts MODE] "
      "[--max-height N] [--format FORMAT] [--quality Q] [--lossless] [--names MODE]\n";
  const std::string token = "用法: tessellon-cli token [KEY] [--deadline SECONDS]\n";
  // `problem` only has to appear somewhere in standard error, but `usage` must appear exactly
  // once.
  struct Case {
    std::vector<std::string> args;
    std::string problem;
    std::string usage;
  } cases[] = {
      {{}, "tessellon-cli: 缺少 COMMAND", global},
      {{"no-such-command"}, "tessellon-cli: 未知命令 no-such-command", global},
      {{"--bogus", "config"}, "tessellon-cli: 未知选项 --bogus", global},
      {{"--config"}, "tessellon-cli: --config 需要一个值", global},
      {{"--upload-host", "", "config"}, "--upload-host 需要一个值", global},
      {{"config", "extra"},
       "tessellon-cli config: 多余的参数 extra",
       "用法: tessellon-cli config\n"},
      {{"slice", "p.png", "3", "out", "--rows"}, "slice: 未知选项 --rows", slice},
      {{"slice", "p.png", "3"}, "slice: 缺少 OUTDIR", slice},
      {{"slice", "p.png", "1", "out"}, "COUNT 必须是不小于 2 的整数", slice},
      {{"slice", "p.png", "3", "out", "--max-height", "500"},
       "slice: COUNT 和 --max-height 只能给一个",
       slice},
      {{"slice", "p.png", "--max-height", "500"}, "slice: 缺少 OUTDIR", slice},
      {{"slice", "p.png", "out", "--max-height", "0"}, "--max-height 必须是正整数", slice},
      {{"slice", "p.png", "3", "out", "--cuts", "clever"}, "--cuts 只能是 equal 或 smart", slice},
      {{"publish", "p.png", "--parts", "3", "--max-height", "500"},
       "--max-height 和 --parts 只能给一个",
       publish},
      {{"publish", "p.png", "--max-height", "-1"}, "--max-height 必须是正整数", publish},
      {{"publish", "p.png", "--cuts", "Smart"}, "--cuts 只能是 equal 或 smart", publish},
      {{"resize", "p.png", "wide", "5", "o.bmp"}, "resize: WIDTH 必须是正整数", resize},
      {{"resize", "p.png", "5", "0", "o.bmp"}, "resize: HEIGHT 必须是正整数", resize},
      {{"resize", "p.png", "100000", "100000", "o.bmp"}, "不能超过 134217728 像素", resize},
      {{"resize", "p.png", "5", "5", "o.bmp", "more"}, "resize: 多余的参数 more", resize},
      {{"publish"}, "publish: 缺少 PICTURE", publish},
      {{"publish", "p.png", "--parts"}, "publish: --parts 需要一个值", publish},
      {{"publish", "p.png", "--width", "-3"}, "--width 必须是正整数", publish},
      {{"publish", "p.png", "--height", "10"}, "--height 要和 --width 一起用", publish},
      {{"publish", "p.png", "--links", "HTML"}, "--links 只能是 html、markdown 或 url", publish},
      {{"publish", "p.png", "--links", "bbcode"}, "--links 只能是 html、markdown 或 url", publish},
      {{"publish", "p.png", "--names", "sha1"}, "--names 只能是 original 或 content", publish},
      {{"token", "--deadline", "9007199254740992"}, "不大于 9007199254740991", token},
      {{"list", "--limit", "1e3"},
       "--limit 必须是非负整数",
       "用法: tessellon-cli list [--prefix P] [--marker M] [--limit N] [--delimiter D]\n"},
  };
  // One folder serves every case, since each is refused before any settings are read.
  TemporaryFolder dir;
  for (const Case& c : cases) {
    // The printed argument list labels each failure, so a broken case can be told apart in the
    // loop.
    const std::string line = ::testing::PrintToString(c.args);
    ProgramRun run = RunCliInProcess(c.args, dir.path());
    EXPECT_EQ(run.status, kExitUsage) << line << run.err;
    EXPECT_EQ(run.out, "") << line;
    EXPECT_NE(run.err.find(c.problem), std::string::npos) << line << run.err;
    const size_t usage = run.err.find(c.usage);
    EXPECT_NE(usage, std::string::npos) << line << run.err;
    // The search for a second "用法" starts one past the first match, so a usage line printed twice
    // fails the case.
    EXPECT_EQ(run.err.find("用法", usage + 1), std::string::npos) << line << run.err;
  }
}

TEST(CliTest, AMissingSettingsFileIsAFailure) {
  TemporaryFolder dir;
  ProgramRun run =
      RunCliInProcess({"--config", (dir.path() / "missing.ini").string(), "config"}, dir.path());
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.err.find("找不到设置文件"), std::string::npos) << run.err;
}

// A settings file refused for what it is stops every command, given with
// --config or found in the program's folder, with the window's words.
TEST(CliTest, ARefusedSettingsFileStopsTheCommandAndIsNamed) {
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;
    std::string refusal;  // after "tessellon-cli: 设置文件 PATH "
  } cases[] = {
      {"too large",
       [](const fs::path& p) {
         // The file is created empty and then grown to 30 << 20 = 31457280 bytes. That matches the
         // size quoted in the refusal and is far past the 65536-byte limit.
         std::ofstream(p).close();
         fs::resize_file(p, 30 << 20);
       },
       "太大（31457280 字节，最多 65536 字节），不能使用"},
      {"UTF-16LE",
       [](const fs::path& p) {
         std::ofstream(p, std::ios::binary) << "\xFF\xFE"
                                               "A";
       },
       "是 UTF-16LE 编码的，不能使用（请另存为 GBK 编码）"},
      {"UTF-16BE",
       [](const fs::path& p) {
         std::ofstream(p, std::ios::binary) << "\xFE\xFF"
                                               "A";
       },
       "是 UTF-16BE 编码的，不能使用（请另存为 GBK 编码）"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "是一个文件夹，不能使用"},
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "是一个命名管道（FIFO），不能使用"},
  };
  for (const Case& c : cases) {
    // Each kind of refusal is tried twice: once named with --config as other.ini, and once as
    // qnconfig.ini found in the program's folder.
    for (const bool given : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (given ? ", --config" : ", program folder"));
      TemporaryFolder dir;
      const fs::path path = dir.path() / (given ? "other.ini" : "qnconfig.ini");
      c.make(path);
      std::vector<std::string> args = {"config"};
      // Global options must come before the command, so --config is inserted at the front.
      if (given) args.insert(args.begin(), {"--config", path.string()});
      const ProgramRun run = RunCliInProcess(args, dir.path());
      EXPECT_EQ(run.status, kExitFailure);
      EXPECT_EQ(run.out, "");
      // Standard error is compared whole, so the refusal is the only line printed and nothing else
      // leaks.
      EXPECT_EQ(run.err, "tessellon-cli: 设置文件 " + path.string() + " " + c.refusal + "\n");
    }
  }
}

// What the settings file holds is printed with its control characters
// escaped: a file cannot clear the screen or retitle the terminal.
TEST(CliTest, ConfigEscapesControlCharacters) {
  TemporaryFolder dir;
  const fs::path file = dir.path() / "hostile.ini";
  // Fields are separated by '|'. The line carries ESC sequences, a tab, DEL and BEL, and ends in
  // CRLF.
  std::ofstream(file, std::ios::binary) << "A\x1b[2JK|SK|b\tx\x7f|http://s\x1b]0;title\x07\r\n";
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(testing::UnusedPort());
  const ProgramRun run =
      RunCliInProcess({"--config", file.string(), "--uc-host", nowhere, "config"}, dir.path());
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  // Each control character is shown as \xNN, except the tab, which shows as \t. The trailing CR
  // and LF do not appear in the site value.
  EXPECT_EQ(run.out,
            "accessKey: A\\x1b[2JK\nsecretKey: ********\nbucket: b\\tx\\x7f\n"
            "site: http://s\\x1b]0;title\\x07\nsettingsFile: " +
                file.string() + "\nuploadHost: https://upload.qiniup.com (默认)\n");
}

TEST(CliTest, HelpAndVersionPrintOnStandardOutput) {
  TemporaryFolder dir;
  struct Case {
    std::vector<std::string> args;
    std::string outStart;
  } cases[] = {
      {{"--version"}, std::string("tessellon-cli ") + TESSELLON_VERSION + "\n"},
      {{"--version", "no-such-command"}, std::string("tessellon-cli ") + TESSELLON_VERSION + "\n"},
      {{"--help"}, "用法: tessellon-cli [--config FILE]"},
      {{"-h", "config"}, "用法: tessellon-cli [--config FILE]"},
      // A command's help wins over what else is wrong on its line.
      {{"upload", "--help"},
       "用法: tessellon-cli upload FILE KEY [--form] [--overwrite]\n\n把文件上传为 KEY"},
      {{"publish", "p.png", "--bogus", "-h"}, "用法: tessellon-cli publish PICTURE... [--parts N]"},
      {{"config", "--help"}, "用法: tessellon-cli config\n\n显示读到的账号设置"},
  };
  for (const Case& c : cases) {
    ProgramRun run = RunCliInProcess(c.args, dir.path());
    EXPECT_EQ(run.status, kExitSuccess) << ::testing::PrintToString(c.args) << run.err;
    // Only the start of standard output is compared, so longer help text can change without
    // breaking the test.
    EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << run.out;
    EXPECT_EQ(run.err, "");
  }
  // The version macro must hold only digits and dots, so it prints as a plain number.
  EXPECT_EQ(std::string(TESSELLON_VERSION).find_first_not_of("0123456789."), std::string::npos);

  ProgramRun help = RunCliInProcess({"--help"}, dir.path());
  // The global help must list each command's usage line, indented by two spaces and on a line of
  // its own.
  for (const char* line :
       {"\n  config\n", "\n  token [KEY] [--deadline SECONDS]\n",
        "\n  upload FILE KEY [--form] [--overwrite]\n", "\n  delete KEY\n",
        "\n  list [--prefix P] [--marker M] [--limit N] [--delimiter D]\n",
        "\n  access-token PATH [BODY]\n", "\n  measure PICTURE\n",
        "\n  slice PICTURE COUNT OUTDIR [--columns] [--cuts MODE] [--max-height N] [--format "
        "FORMAT] [--quality Q] [--lossless]\n",
        "\n  resize PICTURE WIDTH HEIGHT OUT [--nearest]\n",
        "\n  publish PICTURE... [--parts N] [--width W] [--height H] [--dry-run] [--overwrite] "
        "[--fusion-host HOST] [--links FORMAT] [--jobs N] [--cuts MODE] [--max-height N] "
        "[--format FORMAT] [--quality Q] [--lossless] [--names MODE]\n"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line;
  }
}

// "--" ends the options, so an argument may begin with a dash; an option's value
// is taken as it is, dash or not.
TEST(CliTest, DoubleDashEndsTheOptions) {
  // KEY is required. BODY is marked false and may be left out, as the second parse shows. --prefix
  // takes the value P, while --form is a bare flag.
  const CommandSyntax syntax = {{{"KEY"}, {"BODY", false}}, {{"--prefix", "P"}, {"--form"}}};
  ParsedArguments parsed;
  // Traced through: "--prefix" takes "-p" as its value, "--" ends the options, "--form" becomes
  // KEY, and "-" becomes BODY. The --form flag is therefore never set.
  ASSERT_EQ(ParseArguments(syntax, {"--prefix", "-p", "--", "--form", "-"}, parsed).kind,
            ParseOutcome::Kind::kParsed);
  EXPECT_EQ(parsed.Text("--prefix"), "-p");
  EXPECT_EQ(parsed.Text("KEY"), "--form");
  EXPECT_EQ(parsed.Text("BODY"), "-");
  EXPECT_FALSE(parsed.Has("--form"));

  // A lone "-" is a positional argument, not an option. A flag placed after a positional is still
  // read as a flag.
  ASSERT_EQ(ParseArguments(syntax, {"-", "--form"}, parsed).kind, ParseOutcome::Kind::kParsed);
  EXPECT_EQ(parsed.Text("KEY"), "-");
  // `parsed` is reused from the first parse, so a BODY absent here shows that parsing starts from
  // an empty result.
  EXPECT_FALSE(parsed.Has("BODY"));
  EXPECT_TRUE(parsed.Has("--form"));
}

TEST(CliTest, RealProcessWritesUtf8AndExitStatus) {
  TemporaryFolder dir;
  fs::path file = dir.path() / "s.ini";
  ASSERT_TRUE(SaveSettingsFile(file, {"AK", "SK", "\xD6\xD0\xCE\xC4", "site"}));
  const fs::path program = testing::BuiltProgram("tessellon-cli");
  // This runs the built binary as a child process, so the exit status and the bytes written are
  // the real ones rather than in-process captures.
  ProgramRun run = testing::RunProgram(program, {"--config", file.string(), "config"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("bucket: 中文\n"), std::string::npos) << run.out;

  run = testing::RunProgram(program, {"nothing"});
  // A usage error exits with 2 from the real program, the same status the in-process cases expect.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("未知命令 nothing"), std::string::npos) << run.err;

  run = testing::RunProgram(program, {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("tessellon-cli ") + TESSELLON_VERSION + "\n");
}

}  // namespace
}  // namespace tessellon
