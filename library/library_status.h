// LibraryStatus: how an operation of the page library went, as a value. The
// library never throws and never ends the program: every failure of the file
// (missing, unreadable, locked by another program, damaged, written by a newer
// program) comes back as one of these codes, and app/present words it.
// Callers branch on the code; `detail` is SQLite's own message, for the
// curious, never to be parsed.
//
// A plain value: copy it, keep it, hand it to another thread.

#ifndef TESSELLON_LIBRARY_LIBRARY_STATUS_H_
#define TESSELLON_LIBRARY_LIBRARY_STATUS_H_

#include <string>

namespace tessellon {

struct LibraryStatus {
  enum class Code {
    kOk,
    kMissing,       // the file does not exist and was not to be created
    kCannotOpen,    // the file cannot be opened or created: no such folder, no right, a folder
    kReadOnly,      // the file can be read but not written
    kBusy,          // another program holds the file locked past the wait allowed
    kDamaged,       // the file is no SQLite database, or its data is corrupt
    kNotALibrary,   // a database of another program
    kNewerVersion,  // written by a newer version of this program: `version` says which
    kFull,          // the disk is full
    kNoSuchPage,    // no page has the id asked for
    kFailed,        // any other failure of the database (`detail` says what)
  };

  Code code = Code::kOk;
  std::string detail;  // SQLite's message, where there is one (English)
  int version = 0;     // kNewerVersion: the file's schema version

  bool ok() const { return code == Code::kOk; }
};

}  // namespace tessellon

#endif  // TESSELLON_LIBRARY_LIBRARY_STATUS_H_
