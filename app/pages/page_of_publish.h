// The page a publish records in the page library (library/page_library.h):
// what was published, from which picture, where, with which options, and each
// object the service stored with its line. A publish that failed in part
// records the objects that were stored; one that stored nothing records no
// page.
//
// RecordPublishedPage writes it; the window calls it on the job's thread
// after the job, tessellon-cli after the publish. A library that cannot be
// opened or written never fails the publish: the caller says, in one line,
// that the page was not recorded and why (app/present/library_text.h).
//
// Plain functions of their arguments, callable from any thread.

#ifndef TESSELLON_APP_PAGES_PAGE_OF_PUBLISH_H_
#define TESSELLON_APP_PAGES_PAGE_OF_PUBLISH_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/pages/picture_digest.h"
#include "app/publish/link_format.h"
#include "app/publish/publish_command.h"
#include "app/publish/publish_plan.h"
#include "app/workspace/working_picture.h"
#include "codec/text.h"
#include "library/library_status.h"
#include "library/page_record.h"

namespace tessellon {

// What the user chose for a publish that its plan does not carry.
struct RecordedChoices {
  CutChoice cuts;
  LinkFormat links = LinkFormat::kHtml;
  std::string names = "original";  // how keys are named
};

// The page of the publish of `picture` by `plan` (to `bucket`, with links on
// `site` as typed) that ended with `outcome`, at `published` (Unix seconds).
// Its objects are the outcome's stored ones, in plan order; the picture's
// file is recorded as an absolute path. `marks` are the picture's when the
// caller has them (picture_digest.h); without, they are found here.
PageRecord PageOfPublish(const WorkingPicture& picture, const PublishPlan& plan,
                         const RecordedChoices& choices, const Text& bucket, const Text& site,
                         const PublishOutcome& outcome, std::int64_t published,
                         const PictureMarks* marks = nullptr);

// Adds `page` to the library `libraryFile` (created when missing) and gives
// its id. Nothing is written for a page without objects: the status is ok
// and the id 0. A `replaces` not 0 names the page this one takes the place
// of (the first job of a page whose retry this was): it is removed in the
// same transaction.
LibraryStatus RecordPublishedPage(const std::filesystem::path& libraryFile, const PageRecord& page,
                                  std::int64_t* id, std::int64_t replaces = 0);

// Both of the above: the page of the publish, recorded at the moment now.
LibraryStatus RecordPageOfPublish(const std::filesystem::path& libraryFile,
                                  const WorkingPicture& picture, const PublishPlan& plan,
                                  const RecordedChoices& choices, const Text& bucket,
                                  const Text& site, const PublishOutcome& outcome, std::int64_t* id,
                                  std::int64_t replaces = 0, const PictureMarks* marks = nullptr);

}  // namespace tessellon

#endif  // TESSELLON_APP_PAGES_PAGE_OF_PUBLISH_H_
