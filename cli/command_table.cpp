// The table of tessellon-cli's commands. Each command lives in its own file under
// commands/ and is listed here once.

#include "cli/cli.h"
#include "cli/commands/commands.h"

namespace tessellon {

const std::vector<CliCommand>& CliCommands() {
  static const std::vector<CliCommand> commands = {
      {"config", "", "显示读到的账号设置（Secret 不显示）和设置文件的位置", RunConfigCommand},
      {"token", "[KEY] [--deadline SECONDS]",
       "显示上传凭证；给出 KEY 时只能上传这个文件名，--deadline 指定截止时间（Unix 秒）",
       RunTokenCommand},
      {"upload", "FILE KEY [--form]",
       "把文件上传为 KEY（默认分块上传，--form 用表单一次上传），显示服务的回复",
       RunUploadCommand},
      {"delete", "KEY", "删除空间中的文件 KEY，显示服务的回复", RunDeleteCommand},
      {"list", "[--prefix P] [--marker M] [--limit N] [--delimiter D]",
       "列出空间中的文件（--limit 0 表示 1000 个），显示服务的回复", RunListCommand},
      {"access-token", "PATH [BODY]", "显示管理凭证（签名 PATH 和 BODY）", RunAccessTokenCommand},
      {"measure", "PICTURE", "显示图片的宽度和高度", RunMeasureCommand},
      {"slice", "PICTURE COUNT OUTDIR [--columns]", "把图片切成 COUNT 条 PNG，写到 OUTDIR/1.png …",
       RunSliceCommand},
      {"resize", "PICTURE WIDTH HEIGHT OUT [--nearest]", "把图片缩放成 WIDTH × HEIGHT 的 24 位 BMP",
       RunResizeCommand},
      {"publish", "PICTURE [--parts N] [--width W [--height H]]",
       "窗口的整个流程：量尺寸、按需改尺寸、切图、上传，输出 img 代码；全部上传成功才返回 0",
       RunPublishCommand},
  };
  return commands;
}

}  // namespace tessellon
