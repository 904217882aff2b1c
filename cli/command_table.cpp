// The table of tessellon-cli's commands: for each, its arguments and options (the
// parser checks a command line against them and writes the usage line from
// them), what --help says of it, and its entry point in commands/. An option is
// added to a command by one line here; the command reads it by name.

#include "app/publish/publish_command.h"
#include "cli/cli.h"
#include "cli/commands/commands.h"

namespace tessellon {
namespace {

// A deadline stays exact as a JSON number up to 2^53 - 1.
constexpr std::int64_t kLargestDeadline = (std::int64_t{1} << 53) - 1;

}  // namespace

const CommandSyntax& GlobalSyntax() {
  static const CommandSyntax syntax = {
      .arguments = {{"COMMAND"}},
      .options =
          {
              {"--config", "FILE", kNonEmptyText},
              {"--upload-host", "HOST", kNonEmptyText},
              {"--rs-host", "HOST", kNonEmptyText},
              {"--rsf-host", "HOST", kNonEmptyText},
              {"--uc-host", "HOST", kNonEmptyText},
              {"--ca-file", "FILE", kNonEmptyText},
              {"--library", "FILE", kNonEmptyText},
              {"--version", nullptr, kAnyText, true},
          },
      .rest = "[ARGS]",
  };
  return syntax;
}

const std::vector<CliCommand>& CliCommands() {
  static const std::vector<CliCommand> commands = {
      {"config",
       {},
       "显示读到的账号设置（Secret 不显示）、设置文件的位置和上传用的主机及其来源",
       RunConfigCommand},
      {"token",
       {{{"KEY", false}}, {{"--deadline", "SECONDS", WholeNumber(0, kLargestDeadline)}}},
       "显示上传凭证；给出 KEY 时只能上传这个文件名，--deadline 指定截止时间（Unix 秒）",
       RunTokenCommand},
      {"upload",
       {{{"FILE"}, {"KEY"}}, {{"--form"}, {"--overwrite"}}},
       "把文件上传为 KEY（默认分块上传，--form 用表单一次上传），显示服务的回复；空间里已有内容不同"
       "的 KEY 时不上传（614），--overwrite 替换它",
       RunUploadCommand},
      {"delete", {{{"KEY"}}, {}}, "删除空间中的文件 KEY，显示服务的回复", RunDeleteCommand},
      {"list",
       {{},
        {
            {"--prefix", "P"},
            {"--marker", "M"},
            {"--limit", "N", WholeNumber(0)},
            {"--delimiter", "D"},
        }},
       "列出空间中的文件（--limit 0 表示 1000 个），显示服务的回复",
       RunListCommand},
      {"access-token",
       {{{"PATH"}, {"BODY", false}}, {}},
       "显示管理凭证（签名 PATH 和 BODY）",
       RunAccessTokenCommand},
      {"measure", {{{"PICTURE"}}, {}}, "显示图片的宽度和高度", RunMeasureCommand},
      {"slice",
       {{{"PICTURE"}, {"COUNT", true, WholeNumber(2), "--max-height"}, {"OUTDIR"}},
        {
            {"--columns"},
            {"--cuts", "MODE", kNonEmptyText},
            {"--max-height", "N", kPositiveCount},
            {"--format", "FORMAT", kNonEmptyText},
            {"--quality", "Q", WholeNumber(1, 100)},
            {"--lossless"},
        }},
       "把图片切成 COUNT 条 PNG，写到 OUTDIR/1.png …；--cuts smart 把每一刀挪到附近最空白的"
       "一行（上下不超过条高的 15%），避开文字，默认 equal（等分）；--max-height N 代替 COUNT："
       "切成每条不超过 N 行（--columns 时为列）的最少条数；--format 选择格式：png（默认）、jpeg "
       "或 webp（文件名随之为 1.jpg、1.webp），--quality 是 jpeg 和 webp 的质量（1 到 100，默认 "
       "85），--lossless 让 webp 无损",
       RunSliceCommand},
      {"resize",
       {{{"PICTURE"}, {"WIDTH", true, kPositiveCount}, {"HEIGHT", true, kPositiveCount}, {"OUT"}},
        {{"--nearest"}}},
       "把图片缩放成 WIDTH × HEIGHT 的 24 位 BMP",
       RunResizeCommand},
      {"publish",
       {{{"PICTURE", true, kAnyText, nullptr, true}},
        {
            {"--parts", "N", kPositiveCount},
            {"--width", "W", kPositiveCount},
            {"--height", "H", kPositiveCount},
            {"--dry-run"},
            {"--overwrite"},
            {"--fusion-host", "HOST", kNonEmptyText},
            {"--links", "FORMAT", kNonEmptyText},
            {"--jobs", "N", WholeNumber(1, kMaxPublishJobs)},
            {"--cuts", "MODE", kNonEmptyText},
            {"--max-height", "N", kPositiveCount},
            {"--format", "FORMAT", kNonEmptyText},
            {"--quality", "Q", WholeNumber(1, 100)},
            {"--lossless"},
            {"--names", "MODE", kNonEmptyText},
        }},
       "窗口的整个流程：量尺寸、按需改尺寸、切图、上传，输出 img 代码；--height 要和 --width "
       "一起用；--dry-run 只列出会上传的文件和 img 代码，不上传；--overwrite 替换内容不同的同名"
       "文件，并在 CDN（--fusion-host，默认 "
       "fusion.qiniuapi.com）刷新它们的链接；--links 选择输出的格式：html（img 代码，默认）、"
       "markdown 或 url（只有网址）；--jobs 同时上传的张数（1 到 16，默认 4）；"
       "--cuts smart 把每一刀挪到附近最空白的一行，避开文字（默认 equal）；--max-height N 切成"
       "每条不超过 N 行的最少条数（不能和 --parts 一起用）；--format 把图片编码为 png、jpeg 或 "
       "webp，文件名的扩展名随之改变（不给时切出的图是 PNG，文件名保留原图的扩展名），--quality "
       "和 --lossless 同 slice；--names content 在文件名后加内容指纹（如 a_1-1a2b3c4d.png），"
       "空间里已有的同名同内容的图片不再上传，--dry-run 时指纹写作 ????????（默认 original："
       "原文件名）；给出几张图片时依次发布，每张图片的输出前有一行标出图片名，"
       "选项对每张图片都适用，不能读取的图片跳过；全部上传成功才返回 0",
       RunPublishCommand},
      {"pages",
       {{{"ACTION", false}, {"ID", false, kPositiveCount}},
        {{"--links", "FORMAT", kNonEmptyText}, {"--yes"}}},
       "页面库：不给 ACTION 时列出发布过的页面，新的在前，每行是编号、时间、图片名、文件数和空间，"
       "用制表符分隔；pages lines ID 再次输出页面的代码，--links 选择格式（html、markdown 或 "
       "url，默认是发布时的格式）；pages delete ID 列出会从空间删除的文件（其他页面也在用的文件"
       "保留），加上 --yes 才删除它们并从页面库删除这个页面",
       RunPagesCommand},
  };
  return commands;
}

}  // namespace tessellon
