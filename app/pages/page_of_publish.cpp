/*
 * Builds the PageRecord of a finished publish from the picture, its plan, the user's choices and
 * the outcome, and writes it to the page library. Texts the plan holds in code page 936 are
 * converted to UTF-8 on the way. RecordPageOfPublish stamps the current time and hands the page to
 * RecordPublishedPage; both return an ok status with id 0, writing nothing, when no object was
 * stored.
 */
#include "app/pages/page_of_publish.h"

#include <memory>

#include "app/pages/picture_digest.h"
#include "codec/encoding.h"
#include "imaging/picture_slicing.h"
#include "imaging/strip_format.h"
#include "library/page_library.h"
#include "platform/local_time.h"

namespace tessellon {

PageRecord PageOfPublish(const WorkingPicture& picture, const PublishPlan& plan,
                         const RecordedChoices& choices, const Text& bucket, const Text& site,
                         const PublishOutcome& outcome, std::int64_t published,
                         const PictureMarks* marks) {
  PageRecord page;
  page.published = published;
  page.pictureName = AnsiToUtf8(picture.pictureName + picture.pictureExtension);
  page.pictureWidth = plan.width;
  page.pictureHeight = plan.height;
  // Marks are computed only when the caller gave none; `found` lives to the end of the function,
  // so `marks` may point at it below.
  const PictureMarks found = marks ? PictureMarks() : MarksOfPicture(picture, plan);
  if (!marks) marks = &found;
  page.pictureSha1 = marks->sha1;
  page.thumbnail = marks->thumbnail;
  if (!picture.sourceFile.empty()) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(picture.sourceFile, error);
    // If absolute() fails, the path is kept as given rather than left out.
    const std::u8string utf8 = (error ? picture.sourceFile : file).u8string();
    page.picturePath.assign(utf8.begin(), utf8.end());
  }
  page.bucket = AnsiToUtf8(bucket);
  // The address the links were made with.
  page.site = AnsiToUtf8(SiteAddressForLinks(site).value_or(site));
  page.whole = plan.whole;
  // Anything other than rows is recorded as columns.
  page.columns = plan.direction != kSliceRows;

  PageOptions& options = page.options;
  // The count recorded is the number of planned items, not how many were stored.
  options.sliceCount = static_cast<int>(plan.items.size());
  options.cuts = choices.cuts.mode == CutMode::kSmart ? "smart" : "equal";
  options.maxHeight = choices.cuts.maxHeight;
  if (plan.format) {
    options.stripFormat = StripEncodingName(plan.format->encoding);
    // Quality is kept only where it applied: PNG and lossless strips leave it at the record's
    // default.
    if (plan.format->encoding != StripEncoding::kPng && !plan.format->lossless) {
      options.quality = plan.format->quality;
    }
    options.lossless = plan.format->lossless;
  }
  options.linkFormat = LinkFormatName(choices.links);
  options.names = choices.names;
  options.overwrite = plan.overwrite;

  page.objects.reserve(outcome.storedObjects.size());
  for (const StoredObject& stored : outcome.storedObjects) {
    PageObject object;
    object.key = stored.key;
    object.etag = stored.etag;
    object.bytes = stored.bytes;
    object.mimeType = stored.mimeType;
    object.strip = stored.index;
    object.x = stored.source.x;
    object.y = stored.source.y;
    object.width = stored.source.width;
    object.height = stored.source.height;
    object.link = AnsiToUtf8(stored.link);
    object.line = stored.line;
    page.objects.push_back(std::move(object));
  }
  return page;
}

LibraryStatus RecordPublishedPage(const std::filesystem::path& libraryFile, const PageRecord& page,
                                  std::int64_t* id, std::int64_t replaces) {
  *id = 0;
  // Checked before opening, so a publish that stored nothing never touches the library file.
  if (page.objects.empty()) return LibraryStatus();
  std::unique_ptr<PageLibrary> library;
  // The library is opened for this one page and closed when `library` goes out of scope.
  LibraryStatus status = PageLibrary::Open(libraryFile, &library);
  if (!status.ok()) return status;
  return library->AddPage(page, id, replaces);
}

LibraryStatus RecordPageOfPublish(const std::filesystem::path& libraryFile,
                                  const WorkingPicture& picture, const PublishPlan& plan,
                                  const RecordedChoices& choices, const Text& bucket,
                                  const Text& site, const PublishOutcome& outcome, std::int64_t* id,
                                  std::int64_t replaces, const PictureMarks* marks) {
  *id = 0;
  if (outcome.storedObjects.empty()) return LibraryStatus();
  return RecordPublishedPage(
      libraryFile,
      PageOfPublish(picture, plan, choices, bucket, site, outcome, UnixSecondsNow(), marks), id,
      replaces);
}

}  // namespace tessellon
