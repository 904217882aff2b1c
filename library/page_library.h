// PageLibrary: the pages this program has published, kept in one SQLite file
// (the "page library"), so that their lines can be printed again and their
// objects removed from the bucket when a page is taken down.
//
// A PageLibrary holds one connection to its file. Use one object from one
// thread at a time (it has no lock of its own); any number of objects, in this
// process or in others, may have the same file open at once: SQLite's file
// locks order their writes, and an operation that finds the file locked waits
// up to Options::busyMilliseconds for it, then gives kBusy. Nothing here
// throws or aborts: every operation returns a LibraryStatus, and the values it
// fills are left as they were unless it is ok.
//
// The file's layout carries a version (SQLite's user_version). Open brings a
// file of an older version (an empty or new file counts as version 0) up to
// kPageLibraryVersion in one transaction, and refuses a file of a newer
// version (kNewerVersion) without touching it. Every write is one
// transaction: a page is added whole or not at all.

#ifndef TESSELLON_LIBRARY_PAGE_LIBRARY_H_
#define TESSELLON_LIBRARY_PAGE_LIBRARY_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/library_status.h"
#include "library/page_record.h"

struct sqlite3;

namespace tessellon {

// The layout version this program writes and reads.
inline constexpr int kPageLibraryVersion = 2;

class PageLibrary {
 public:
  struct Options {
    // Create the file (and its layout) when it does not exist; otherwise a
    // missing file gives kMissing.
    bool create = true;
    // How long an operation waits for a file another connection holds locked.
    int busyMilliseconds = 2000;
  };

  // Opens (or creates) the library `file` and brings its layout up to
  // kPageLibraryVersion. On success `*library` holds the open library; on
  // failure it is reset and the status says why: kMissing, kCannotOpen,
  // kReadOnly (a file of an older version that cannot be upgraded), kBusy,
  // kDamaged, kNotALibrary (a database with tables of another program),
  // kNewerVersion (its `version` set), kFull, kFailed.
  static LibraryStatus Open(const std::filesystem::path& file, const Options& options,
                            std::unique_ptr<PageLibrary>* library);
  static LibraryStatus Open(const std::filesystem::path& file,
                            std::unique_ptr<PageLibrary>* library) {
    return Open(file, Options(), library);
  }

  PageLibrary(const PageLibrary&) = delete;
  PageLibrary& operator=(const PageLibrary&) = delete;
  ~PageLibrary();

  // Adds `page` with its objects (its `id` is ignored) and sets `*id` to the
  // id given to it: a positive number, never given to another page of this
  // file before. A `replaces` other than 0 names a page that the new one
  // takes the place of: it is removed in the same transaction (nothing
  // happens for it when it is no longer there).
  LibraryStatus AddPage(const PageRecord& page, std::int64_t* id, std::int64_t replaces = 0);

  // Every page, newest first (by `published`, then by id).
  LibraryStatus ListPages(std::vector<PageSummary>* pages);

  // The page `id` with its objects in order; kNoSuchPage when there is none.
  LibraryStatus ReadPage(std::int64_t id, PageRecord* page);

  // The thumbnail page `id` was recorded with (empty when it has none);
  // kNoSuchPage when there is no such page. Cheaper than ReadPage for a list.
  LibraryStatus ReadThumbnail(std::int64_t id, std::vector<std::uint8_t>* thumbnail);

  // Of the objects of page `id`, the keys another page of the same bucket
  // also has (whatever their content): deleting them from the bucket would
  // break that page. Each key once, in the page's order. kNoSuchPage when there
  // is no such page.
  LibraryStatus KeysSharedWithOtherPages(std::int64_t id, std::vector<std::string>* keys);

  // Removes from page `id` its objects whose key is among `keys`; the page
  // stays, with the others. kNoSuchPage when there is no such page.
  LibraryStatus RemoveObjects(std::int64_t id, const std::vector<std::string>& keys);

  // Removes page `id` and its objects. kNoSuchPage when there is no such page.
  LibraryStatus RemovePage(std::int64_t id);

  // The etag the newest page of `bucket` recorded for `key`; `*found` false
  // (and `*etag` empty) when no page has it.
  LibraryStatus FindObject(const std::string& bucket, const std::string& key, std::string* etag,
                           bool* found);

 private:
  explicit PageLibrary(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace tessellon

#endif  // TESSELLON_LIBRARY_PAGE_LIBRARY_H_
