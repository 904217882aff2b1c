// publish: the window's whole job for one picture, for scripts (for several,
// see publish_pages_command.h). It takes the
// picture as a drop does, resizes it when asked, cuts and uploads it, and prints
// what the output box would show. It works in a temporary folder of its own.
// With --dry-run it prints the publish plan instead and sends nothing.
// --links chooses the format of the printed lines (html, markdown or url).
// --cuts smart moves each cut to a quiet row near it; --max-height N takes the
// fewest strips no higher than N instead of --parts or the count a drop gives.
// --format (with --quality, --lossless) encodes the pictures in PNG, JPEG or
// WebP, under keys with that extension. The size of the strips, and how it
// compares with PNG, is told on standard error once they are made, when a
// format was chosen or standard error is a terminal.
// With --overwrite a picture whose key holds other content replaces it, and
// the replaced links are refreshed on the CDN through --fusion-host (else
// TESSELLON_FUSION_HOST, else the service's own refresh host); the refresh's answer is printed and
// never changes the exit status.
// --jobs N uploads N strips at once (kDefaultPublishJobs when not given); on a
// terminal one line on standard error shows the whole job's progress, with the
// pictures failed so far, and the job's time ends it. The pictures not stored
// are named after the lines, one notice for each reason. Running the same
// command again sends what failed: the pictures stored before are sent again
// too, and count as stored (the same content under the same key).
// --names content puts the fingerprint of each picture's bytes in its key
// (NAME_3-1a2b3c4d.png): a picture the bucket holds under its key already is
// not sent again, and standard error says how many were not; --dry-run shows
// the keys with "????????" in the fingerprint's place, as nothing is encoded.
// The page is recorded in the page library (what was stored, even when some
// pictures failed or a stop came); a library that cannot be used is told in
// one line on standard error and changes nothing else.
// SIGINT or SIGTERM stops the job: the lines of the pictures stored by then are
// printed, then the line naming those left unsent; the temporary folder is
// removed and the command exits with 130 or 143.

#include "app/publish/publish_command.h"

#include <cstdio>

#include "app/config/service_environment.h"
#include "app/pages/known_objects.h"
#include "app/pages/picture_digest.h"
#include "app/present/command_messages.h"
#include "app/present/console_text.h"
#include "app/present/plan_description.h"
#include "app/present/publish_text.h"
#include "app/present/strip_size_summary.h"
#include "app/present/workspace_text.h"
#include "app/publish/link_format.h"
#include "app/publish/publish_plan.h"
#include "app/workspace/drop_command.h"
#include "app/workspace/resize_command.h"
#include "app/workspace/working_folder.h"
#include "cli/commands/command_support.h"
#include "cli/commands/commands.h"
#include "cli/commands/page_recording.h"
#include "cli/commands/picture_file.h"
#include "cli/commands/publish_pages_command.h"
#include "cli/commands/strip_format_options.h"
#include "platform/temporary_folder.h"
#include "platform/utf8_path.h"

namespace tessellon {
namespace fs = std::filesystem;

// The progress line: "12/41 张  8.1/20.3 MB", the second size being what is
// known so far until every strip is encoded, and once some have failed
// "（已有 3 张失败）" (their notices come at the end); blanks at the end cover a
// longer line drawn before.
std::string ProgressLine(const PublishProgress& progress) {
  const std::int64_t all = progress.bytesAll > 0 ? progress.bytesAll : progress.bytesKnown;
  return std::to_string(progress.stripsDone) + "/" + std::to_string(progress.strips) + " 张  " +
         Megabytes(progress.bytesSent) + "/" + Megabytes(all) + " MB" +
         FailedSoFarText(progress.stripsFailed) + "    ";
}

// The line after the progress: "完成，用时 3.2 秒" once everything was stored.
std::string JobTime(double seconds, bool allStored) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return std::string(allStored ? "完成，" : "") + "用时 " + text + " 秒";
}

namespace {

int Publish(CliContext& context, const ParsedArguments& args, std::stop_token stop) {
  const std::vector<std::string> pictures = args.Texts("PICTURE");
  const std::string& picturePath = pictures.front();
  const std::string& parts = args.Text("--parts");
  const std::string& width = args.Text("--width");
  const std::string& height = args.Text("--height");
  if (!height.empty() && width.empty()) return UsageError(context, "--height 要和 --width 一起用");
  CutChoice cuts;
  if (args.Has("--cuts")) {
    std::optional<CutMode> mode = CutModeFromName(args.Text("--cuts"));
    if (!mode) return UsageError(context, "--cuts 只能是 equal 或 smart");
    cuts.mode = *mode;
  }
  if (args.Has("--max-height")) {
    if (!parts.empty()) return UsageError(context, "--max-height 和 --parts 只能给一个");
    cuts.maxHeight = static_cast<std::int32_t>(args.Number("--max-height"));
  }
  LinkFormat linkFormat = LinkFormat::kHtml;
  if (args.Has("--links")) {
    std::optional<LinkFormat> named = LinkFormatFromName(args.Text("--links"));
    if (!named) return UsageError(context, "--links 只能是 html、markdown 或 url");
    linkFormat = *named;
  }
  NameMode names = NameMode::kOriginal;
  if (args.Has("--names")) {
    std::optional<NameMode> named = NameModeFromName(args.Text("--names"));
    if (!named) return UsageError(context, "--names 只能是 original 或 content");
    names = *named;
  }
  std::optional<StripFormat> stripFormat;
  int formatStatus = kExitSuccess;
  if (!ReadStripFormatOptions(context, args, stripFormat, formatStatus)) return formatStatus;
  // The refresh host: the option, else the environment's, else the service's.
  Text refreshHost = kDefaultRefreshHost;
  const bool hostOption = args.Has("--fusion-host");
  const std::string hostText =
      hostOption ? args.Text("--fusion-host") : ReadServiceEnvironment().fusionHost;
  if (!hostText.empty()) {
    std::optional<Text> host = ArgumentToText(hostText);
    if (!host) {
      return UsageError(context, std::string(hostOption ? "--fusion-host" : kFusionHostVariable) +
                                     " 中含有无法处理的字符");
    }
    refreshHost = *host;
  }
  if (pictures.size() > 1) {
    PublishChoices choices{
        parts,
        width,
        height,
        cuts,
        linkFormat,
        stripFormat,
        refreshHost,
        args.Has("--overwrite"),
        args.Has("--dry-run"),
        args.Has("--jobs") ? static_cast<int>(args.Number("--jobs")) : kDefaultPublishJobs,
        names};
    return PublishPictures(context, pictures, choices, stop);
  }

  TemporaryFolder scratch("tessellon-publish");
  if (scratch.path().empty()) {
    context.err << "tessellon-cli publish: 无法创建临时文件夹\n";
    return kExitFailure;
  }
  const fs::path workingFolder = scratch.path() / "temp";

  DropOutcome dropped = DropPicture({PathFromUtf8(picturePath)}, workingFolder);
  if (dropped.notice.code == ReasonCode::kNotAPicture) {
    context.err << "tessellon-cli publish: " << picturePath << " 不是能识别的图片\n";
    return kExitFailure;
  }
  if (!dropped.picture) {
    context.err << "tessellon-cli publish: " << ConsoleText(DropText(dropped)) << "\n";
    return kExitFailure;
  }
  WorkingPicture picture = std::move(*dropped.picture);
  if (dropped.damaged()) return ReportDamagedPicture(context, "publish", picturePath);
  if (picture.sourceWidth <= 0) {
    context.err << "tessellon-cli publish: " << picturePath << " 不是能识别的图片\n";
    return kExitFailure;
  }

  std::string sliceCount = std::to_string(dropped.sliceCount);
  if (!width.empty()) {
    ResizeOutcome resized = ResizeWorkingPicture(
        picture, height.empty() ? ResizeMode::kProportional : ResizeMode::kFree, width, height,
        workingFolder);
    if (!resized.resized) {
      context.err << "tessellon-cli publish:"
                  << ConsoleText(messages::kResizeRefused + ResizeRefusalText(resized.refusal));
      return kExitFailure;
    }
    sliceCount = std::to_string(resized.sliceCount);
  }
  if (!parts.empty()) sliceCount = parts;

  PublishPlan plan = MakePublishPlan(picture, sliceCount, context.settings.site, linkFormat, cuts,
                                     stripFormat, names);
  plan.overwrite = args.Has("--overwrite");
  if (args.Has("--dry-run")) {
    // The plan as the upload would carry it out; nothing is cut or sent.
    context.out << DescribePlan(plan);
    return plan.refusal.ok() ? kExitSuccess : kExitFailure;
  }
  if (!CheckAccount(context, "publish", true)) return kExitFailure;  // nothing is sent

  PublishObserver observer;
  observer.note = [&context](const PublishNote& note) {
    context.out << ConsoleText(PublishNoteText(note));
    context.out.flush();
  };
  bool progressShown = false;
  if (context.errIsTerminal) {
    observer.jobProgress = [&context, &progressShown](const PublishProgress& progress) {
      context.err << "\r" << ProgressLine(progress);
      context.err.flush();
      progressShown = true;
    };
  }
  PublishJob job;
  job.stop = stop;
  job.jobs = args.Has("--jobs") ? static_cast<int>(args.Number("--jobs")) : kDefaultPublishJobs;
  if (names == NameMode::kContent) {
    job.knownEtag = KnownObjectsOf(context.libraryFile, context.settings.bucket);
  }
  PictureDigest digest(picture, plan);  // for its page, found beside the uploads
  PublishOutcome outcome = PublishPicture(context.client, picture, plan, workingFolder, observer,
                                          refreshHost, context.regionCacheFile, job);
  if (progressShown) {
    const bool allStored = outcome.failed == 0 && !outcome.cancelled && !outcome.damaged;
    context.err << "\n" << JobTime(outcome.seconds, allStored) << "\n";
  }
  // Scripts that publish as before see standard error as before.
  if (outcome.sizes && (progressShown || plan.format)) {
    context.err << ConsoleText(StripSizeSummary(*outcome.sizes));
  }
  if (outcome.alreadyStored > 0) {
    context.err << ConsoleText(AlreadyStoredText(outcome.alreadyStored)) << "\n";
  }
  RecordPageOfPublish(context, picture, plan, {cuts, linkFormat, NameModeName(names)}, outcome,
                      digest.Marks());
  if (outcome.damaged) return ReportDamagedPicture(context, "publish", picturePath);
  if (outcome.cancelled) {
    context.err << "tessellon-cli publish: 已取消\n";
    return kExitFailure;
  }
  if (outcome.failed > 0) {
    context.err << "tessellon-cli publish: " << outcome.failed << " 张图片上传失败\n";
    return kExitFailure;
  }
  return outcome.uploaded + outcome.alreadyStored > 0 ? kExitSuccess : kExitFailure;
}

}  // namespace

int RunPublishCommand(CliContext& context, const ParsedArguments& args) {
  // Caught from the start, so a signal at any step ends the job with its
  // temporary folder removed.
  StopOnSignals stop;
  return stop.ExitStatus(Publish(context, args, stop.token()));
}

}  // namespace tessellon
