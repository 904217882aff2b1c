// pages: the page library, read from the command line.
//
//   pages                         every page, newest first, one per line:
//                                 id, time, picture name, objects, bucket (tabs)
//   pages lines ID [--links F]    the page's lines again, in the format it was
//                                 published in or the one named
//   pages delete ID [--yes]       what taking the page down would delete and
//                                 keep; with --yes, does it
//
// Listing and lines only read the library: a library that does not exist yet
// lists nothing. Delete needs the account of the page's bucket.

#include <memory>

#include "app/pages/page_lines.h"
#include "app/pages/page_removal.h"
#include "app/present/console_text.h"
#include "app/present/library_text.h"
#include "cli/commands/command_support.h"
#include "cli/commands/commands.h"
#include "codec/encoding.h"
#include "library/page_library.h"

namespace tessellon {
namespace {

// Opens the library for reading or taking a page down, never creating it;
// reports why not on the error stream.
std::unique_ptr<PageLibrary> OpenLibrary(CliContext& context, bool missingIsEmpty, bool* missing) {
  std::unique_ptr<PageLibrary> library;
  PageLibrary::Options options;
  options.create = false;
  const LibraryStatus status = PageLibrary::Open(context.libraryFile, options, &library);
  *missing = status.code == LibraryStatus::Code::kMissing;
  if (!status.ok() && !(missingIsEmpty && *missing)) {
    context.err << "tessellon-cli pages: " << LibraryStatusText(status, context.libraryFile)
                << "\n";
  }
  return library;
}

int ReportLibraryFailure(CliContext& context, const LibraryStatus& status, std::int64_t id) {
  if (status.code == LibraryStatus::Code::kNoSuchPage) {
    context.err << "tessellon-cli pages: 页面库中没有编号为 " << id << " 的页面\n";
  } else {
    context.err << "tessellon-cli pages: " << LibraryStatusText(status, context.libraryFile)
                << "\n";
  }
  return kExitFailure;
}

int ListPages(CliContext& context) {
  bool missing = false;
  std::unique_ptr<PageLibrary> library = OpenLibrary(context, true, &missing);
  if (!library) return missing ? kExitSuccess : kExitFailure;
  std::vector<PageSummary> pages;
  const LibraryStatus status = library->ListPages(&pages);
  if (!status.ok()) return ReportLibraryFailure(context, status, 0);
  for (const PageSummary& page : pages) context.out << PageListLine(page) << "\n";
  return kExitSuccess;
}

int PrintLines(CliContext& context, std::int64_t id, const ParsedArguments& args) {
  std::optional<LinkFormat> format;
  if (args.Has("--links")) {
    format = LinkFormatFromName(args.Text("--links"));
    if (!format) return UsageError(context, "--links 只能是 html、markdown 或 url");
  }
  bool missing = false;
  std::unique_ptr<PageLibrary> library = OpenLibrary(context, false, &missing);
  if (!library) return kExitFailure;
  PageRecord page;
  const LibraryStatus status = library->ReadPage(id, &page);
  if (!status.ok()) return ReportLibraryFailure(context, status, id);
  context.out << ConsoleText(PageLines(page, format.value_or(PageLinkFormat(page))));
  return kExitSuccess;
}

int DeletePage(CliContext& context, std::int64_t id, bool confirmed) {
  bool missing = false;
  std::unique_ptr<PageLibrary> library = OpenLibrary(context, false, &missing);
  if (!library) return kExitFailure;
  PageRecord page;
  LibraryStatus status = library->ReadPage(id, &page);
  if (!status.ok()) return ReportLibraryFailure(context, status, id);
  PageRemovalPlan plan;
  status = PlanPageRemoval(*library, id, &plan);
  if (!status.ok()) return ReportLibraryFailure(context, status, id);
  context.out << RemovalPlanText(plan, id, confirmed);
  if (!confirmed) return kExitSuccess;

  if (!plan.toDelete.empty()) {
    if (!CheckAccount(context, "pages", true)) return kExitFailure;
    // The objects are deleted with the account of the settings: only from
    // the bucket the page went to.
    const std::string bucket = AnsiToUtf8(context.client.bucket());
    if (bucket != page.bucket) {
      context.err << "tessellon-cli pages: 页面 " << id << " 在空间 " << EscapeControls(page.bucket)
                  << "，设置文件中的空间是 " << EscapeControls(bucket) << "，没有删除任何文件\n";
      return kExitFailure;
    }
  }
  const PageRemovalOutcome outcome = RemovePage(*library, context.client, id, plan);
  context.out << RemovalOutcomeText(outcome, id, context.libraryFile);
  return outcome.pageRemoved ? kExitSuccess : kExitFailure;
}

}  // namespace

int RunPagesCommand(CliContext& context, const ParsedArguments& args) {
  const std::string& action = args.Text("ACTION");
  if (!args.Has("ACTION")) {
    if (args.Has("--links") || args.Has("--yes")) {
      return UsageError(context, "--links 和 --yes 只能和 lines、delete 一起用");
    }
    return ListPages(context);
  }
  if (action != "lines" && action != "delete") {
    return UsageError(context, "ACTION 只能是 lines 或 delete");
  }
  if (!args.Has("ID")) return UsageError(context, "缺少页面编号 ID");
  const std::int64_t id = args.Number("ID");
  if (action == "lines") {
    if (args.Has("--yes")) return UsageError(context, "--yes 只能和 delete 一起用");
    return PrintLines(context, id, args);
  }
  if (args.Has("--links")) return UsageError(context, "--links 只能和 lines 一起用");
  return DeletePage(context, id, args.Has("--yes"));
}

}  // namespace tessellon
