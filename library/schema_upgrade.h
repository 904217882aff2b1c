// The layout of a page library file and how an older file is brought up to
// it. A file's version is SQLite's user_version (0 for an empty or new file);
// each step brings a file from the version before it to its own, and a file
// is taken through every step it lacks in one transaction, so an upgrade
// that fails leaves the file as it was. A change of layout is one step more
// at the end of PageLibrarySteps(), never an edit of a step that shipped.
//
// Functions of the connection they are given, on the caller's thread.

#ifndef TESSELLON_LIBRARY_SCHEMA_UPGRADE_H_
#define TESSELLON_LIBRARY_SCHEMA_UPGRADE_H_

#include <cstdint>
#include <vector>

#include "library/library_status.h"

struct sqlite3;

namespace tessellon {

// One change of layout: `sql` (any number of statements) brings a file of
// version `version` - 1 to `version`.
struct SchemaStep {
  int version;
  const char* sql;
};

// The steps of the page library, in order; the last one's version is
// kPageLibraryVersion.
const std::vector<SchemaStep>& PageLibrarySteps();

// The number a page library carries in SQLite's application_id, so that a
// database of another program is never taken for one.
inline constexpr std::int32_t kPageLibraryApplicationId = 0x54534C42;  // "TSLB"

// The status of SQLite's result code `rc` on `db` (its message as detail).
LibraryStatus StatusOf(sqlite3* db, int rc);

// Brings the database `db` up to the last of `steps`: nothing when it is at
// that version; kNewerVersion (with the file's version) when past it, and
// kNotALibrary when its application_id is another program's, or when it is
// at version 0 but already has tables. Otherwise runs the steps it lacks and
// sets its version and application_id, all in one transaction.
LibraryStatus UpgradeSchema(sqlite3* db, const std::vector<SchemaStep>& steps);

}  // namespace tessellon

#endif  // TESSELLON_LIBRARY_SCHEMA_UPGRADE_H_
