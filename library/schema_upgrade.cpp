#include "library/schema_upgrade.h"

#include <sqlite3.h>

#include <string>

namespace tessellon {
namespace {

// Version 1: a page for every publish, and its objects in the order of its
// lines. Keys are looked up to find the pages that share an object.
constexpr char kVersion1[] = R"sql(
CREATE TABLE pages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  published INTEGER NOT NULL,
  picture_name TEXT NOT NULL,
  picture_width INTEGER NOT NULL,
  picture_height INTEGER NOT NULL,
  picture_sha1 TEXT NOT NULL,
  bucket TEXT NOT NULL,
  site TEXT NOT NULL,
  whole INTEGER NOT NULL,
  columns INTEGER NOT NULL,
  slice_count INTEGER NOT NULL,
  cuts TEXT NOT NULL,
  max_height INTEGER NOT NULL,
  strip_format TEXT NOT NULL,
  quality INTEGER NOT NULL,
  lossless INTEGER NOT NULL,
  link_format TEXT NOT NULL,
  names TEXT NOT NULL,
  overwrite INTEGER NOT NULL
);
CREATE TABLE objects (
  page INTEGER NOT NULL REFERENCES pages(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  object_key TEXT NOT NULL,
  etag TEXT NOT NULL,
  bytes INTEGER NOT NULL,
  mime_type TEXT NOT NULL,
  strip INTEGER NOT NULL,
  x INTEGER NOT NULL,
  y INTEGER NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  link TEXT NOT NULL,
  line TEXT NOT NULL,
  PRIMARY KEY (page, position)
);
CREATE INDEX objects_by_key ON objects(object_key);
)sql";

// Version 2: where the picture was published from, so that a page can be
// shown and published again, and a thumbnail for the list of pages. Pages
// kept before have neither.
constexpr char kVersion2[] = R"sql(
ALTER TABLE pages ADD COLUMN picture_path TEXT NOT NULL DEFAULT '';
ALTER TABLE pages ADD COLUMN thumbnail BLOB NOT NULL DEFAULT x'';
)sql";

// The single integer a PRAGMA answers; false (with `*status`) when it fails.
bool ReadPragma(sqlite3* db, const char* pragma, std::int64_t* value, LibraryStatus* status) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    *value = sqlite3_column_int64(statement, 0);
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_OK) *status = StatusOf(db, rc);
  sqlite3_finalize(statement);
  return rc == SQLITE_OK;
}

// What a file says of itself: its layout's version, the number of the program
// it belongs to, and how many tables it holds.
struct FileMarks {
  std::int64_t version = 0;
  std::int64_t applicationId = 0;
  std::int64_t tables = 0;
};

// The marks of the open file; false (with `*status`) when one cannot be read.
bool ReadFileMarks(sqlite3* db, FileMarks* marks, LibraryStatus* status) {
  return ReadPragma(db, "PRAGMA user_version", &marks->version, status) &&
         ReadPragma(db, "PRAGMA application_id", &marks->applicationId, status) &&
         ReadPragma(db, "SELECT count(*) FROM sqlite_master", &marks->tables, status);
}

LibraryStatus Execute(sqlite3* db, const std::string& sql) {
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? LibraryStatus() : StatusOf(db, rc);
}

// Inside the upgrade's transaction: checks the file and runs the steps it
// lacks.
LibraryStatus RunSteps(sqlite3* db, const std::vector<SchemaStep>& steps) {
  const int target = steps.empty() ? 0 : steps.back().version;
  LibraryStatus status;
  FileMarks marks;
  if (!ReadFileMarks(db, &marks, &status)) return status;
  const std::int64_t version = marks.version;
  const std::int64_t applicationId = marks.applicationId;
  const std::int64_t tables = marks.tables;
  // Ours carry our number from their first version on; a file with another
  // number, or with a version but no number, belongs to another program.
  if (applicationId != kPageLibraryApplicationId && (applicationId != 0 || version != 0)) {
    status.code = LibraryStatus::Code::kNotALibrary;
    return status;
  }
  if (version > target) {
    status.code = LibraryStatus::Code::kNewerVersion;
    status.version = static_cast<int>(version);
    return status;
  }
  if (version == 0 && tables > 0) {
    // Someone else's tables, in a file that is not marked as ours.
    status.code = LibraryStatus::Code::kNotALibrary;
    return status;
  }
  for (const SchemaStep& step : steps) {
    if (step.version <= version) continue;
    status = Execute(db, step.sql);
    if (!status.ok()) return status;
  }
  if (version < target) {
    status = Execute(db, "PRAGMA application_id = " + std::to_string(kPageLibraryApplicationId) +
                             "; PRAGMA user_version = " + std::to_string(target));
  }
  return status;
}

}  // namespace

const std::vector<SchemaStep>& PageLibrarySteps() {
  static const std::vector<SchemaStep> steps = {{1, kVersion1}, {2, kVersion2}};
  return steps;
}

LibraryStatus StatusOf(sqlite3* db, int rc) {
  LibraryStatus status;
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return status;
  status.detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      status.code = LibraryStatus::Code::kBusy;
      break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      status.code = LibraryStatus::Code::kDamaged;
      break;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      status.code = LibraryStatus::Code::kCannotOpen;
      break;
    case SQLITE_READONLY:
      status.code = LibraryStatus::Code::kReadOnly;
      break;
    case SQLITE_FULL:
      status.code = LibraryStatus::Code::kFull;
      break;
    default:
      status.code = LibraryStatus::Code::kFailed;
  }
  return status;
}

LibraryStatus UpgradeSchema(sqlite3* db, const std::vector<SchemaStep>& steps) {
  const int target = steps.empty() ? 0 : steps.back().version;
  // A file already at this version is only read: most opens take no write
  // lock. Its table list is read too, so that a damaged file is told now and
  // not by the first page read or written.
  LibraryStatus status;
  FileMarks marks;
  if (!ReadFileMarks(db, &marks, &status)) return status;
  if (marks.version == target && marks.applicationId == kPageLibraryApplicationId) return status;
  if (marks.version > target) return RunSteps(db, steps);  // refused without a write lock

  // The checks are made again inside the transaction: another program may
  // have upgraded the file meanwhile.
  status = Execute(db, "BEGIN IMMEDIATE");
  if (!status.ok()) return status;
  status = RunSteps(db, steps);
  if (status.ok()) status = Execute(db, "COMMIT");
  if (!status.ok()) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return status;
}

}  // namespace tessellon
