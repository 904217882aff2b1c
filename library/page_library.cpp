/*
 * Implements PageLibrary on one SQLite connection. Two local helpers do most of the work:
 * Statement wraps one prepared statement and keeps the first failure it meets, so a chain of Bind,
 * Step and Run calls needs one status check at its end; Transaction begins a write with BEGIN
 * IMMEDIATE and rolls it back from its destructor unless Commit succeeds, so any early return
 * undoes the write. Every write method opens a Transaction first and checks that the page exists
 * inside it. Reads run single statements and fill their outputs only when every step was ok. Open
 * checks the path, opens the connection, sets its busy wait and upgrades the layout before a
 * PageLibrary is made.
 */
#include "library/page_library.h"

#include <sqlite3.h>

#include <utility>

#include "library/schema_upgrade.h"

namespace tessellon {
namespace fs = std::filesystem;
namespace {

// One prepared statement, finalized when it goes out of scope. Every failure
// is kept as the first status met; later calls then do nothing.
class Statement {
 public:
  // A failed prepare leaves the status set and statement_ null, so every later Bind and Step does
  // nothing and the destructor finalizes null, which SQLite accepts.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    Check(sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr));
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(statement_); }

  Statement& Bind(int at, std::int64_t value) {
    if (status_.ok()) Check(sqlite3_bind_int64(statement_, at, value));
    return *this;
  }
  Statement& Bind(int at, const std::string& value) {
    if (status_.ok()) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` need not outlive the bind.
      Check(sqlite3_bind_text(statement_, at, value.data(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT));
    }
    return *this;
  }

  Statement& Bind(int at, const std::vector<std::uint8_t>& value) {
    if (status_.ok()) {
      // An empty blob is stored as one, not as NULL.
      static const std::uint8_t kNothing = 0;
      // SQLite binds NULL for a null pointer, which the NOT NULL thumbnail column would refuse; a
      // non-null pointer with size 0 binds a zero-length blob.
      Check(sqlite3_bind_blob(statement_, at, value.empty() ? &kNothing : value.data(),
                              static_cast<int>(value.size()), SQLITE_TRANSIENT));
    }
    return *this;
  }

  // Steps once: true when a row came (read it with the column getters).
  bool Step() {
    // Step returns false both at the end of the rows and on failure; callers tell the two apart by
    // status().
    if (!status_.ok()) return false;
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Check(rc);
    return false;
  }
  // Runs a statement that gives no rows, and makes it ready to run again.
  void Run() {
    // Reset and clear the bindings after the rows, so AddPage and RemoveObjects can bind and run
    // the same statement again for each object or key.
    while (Step()) {
    }
    Reset();
  }
  void Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }

  // Int, Text and Blob read the current row, so they mean something only after Step returned true.
  std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) const {
    // The text is fetched before its byte count, the order SQLite asks for, since the count is of
    // the converted value; a NULL column gives an empty string.
    const unsigned char* text = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return text == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
  }

  std::vector<std::uint8_t> Blob(int column) const {
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return blob == nullptr ? std::vector<std::uint8_t>()
                           : std::vector<std::uint8_t>(blob, blob + size);
  }

  const LibraryStatus& status() const { return status_; }

 private:
  // StatusOf reads the connection's message now, before a later call replaces it; only the first
  // failure is kept.
  void Check(int rc) {
    if (rc != SQLITE_OK && status_.ok()) status_ = StatusOf(db_, rc);
  }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  LibraryStatus status_;
};

// A write transaction, rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {
    // IMMEDIATE takes the write lock at once, so a file locked by another connection is met here,
    // after the busy wait, and not halfway through the writes.
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) status_ = StatusOf(db, rc);
    open_ = rc == SQLITE_OK;
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Runs for every early return of the write methods and for a failed COMMIT, which leaves open_
  // true.
  ~Transaction() {
    if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  // Commits once `work` is ok; returns the first failure of the two.
  LibraryStatus Commit(const LibraryStatus& work) {
    // Example: the begin succeeded and `work` is kNoSuchPage, so `work` is returned without
    // committing and the destructor rolls back; a failed begin wins over any `work`.
    if (!status_.ok() || !work.ok()) return status_.ok() ? work : status_;
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return StatusOf(db_, rc);
    open_ = false;
    return LibraryStatus();
  }

  const LibraryStatus& status() const { return status_; }

 private:
  sqlite3* db_;
  bool open_ = false;
  LibraryStatus status_;
};

LibraryStatus NoSuchPage() {
  LibraryStatus status;
  status.code = LibraryStatus::Code::kNoSuchPage;
  return status;
}

// True when page `id` exists; `*status` says why not when the question
// itself failed.
bool PageExists(sqlite3* db, std::int64_t id, LibraryStatus* status) {
  // Found gives an ok status; no row with an ok query gives kNoSuchPage; a failed query gives its
  // own status and false.
  Statement find(db, "SELECT 1 FROM pages WHERE id = ?");
  const bool found = find.Bind(1, id).Step();
  *status = find.status().ok() && !found ? NoSuchPage() : find.status();
  return found;
}

// Inside a transaction: removes page `id` and its objects, if it is there.
LibraryStatus RemoveRows(sqlite3* db, std::int64_t id) {
  // Objects go before their page, so no object row refers to a removed page at any step. A missing
  // id deletes nothing and stays ok, which AddPage relies on for `replaces`.
  Statement removeObjects(db, "DELETE FROM objects WHERE page = ?");
  removeObjects.Bind(1, id).Run();
  if (!removeObjects.status().ok()) return removeObjects.status();
  Statement removePage(db, "DELETE FROM pages WHERE id = ?");
  removePage.Bind(1, id).Run();
  return removePage.status();
}

}  // namespace

LibraryStatus PageLibrary::Open(const fs::path& file, const Options& options,
                                std::unique_ptr<PageLibrary>* library) {
  // Reset first, so `*library` is empty on every failure path.
  library->reset();
  LibraryStatus status;
  std::error_code error;
  // The error_code form does not throw; a path it cannot examine is neither not_found nor a
  // directory, and falls through for SQLite to report.
  const fs::file_status found = fs::status(file, error);
  if (!options.create && found.type() == fs::file_type::not_found) {
    status.code = LibraryStatus::Code::kMissing;
    return status;
  }
  if (fs::is_directory(found)) {
    // SQLite would open a folder and fail only at the first read.
    status.code = LibraryStatus::Code::kCannotOpen;
    return status;
  }
  sqlite3* db = nullptr;
  // Without CREATE SQLite refuses a missing file itself. EXRESCODE gives extended result codes,
  // which StatusOf masks with 0xFF to the primary code. NOMUTEX drops the connection's own mutex,
  // matching one user at a time.
  const int flags = SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  // SQLite takes the name in UTF-8 on every system.
  const std::u8string name = file.u8string();
  const int rc = sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db, flags, nullptr);
  // SQLite may hand back a connection even when opening fails; its message is read into the status
  // before it is closed, and a null db is passed on to StatusOf and sqlite3_close, both of which
  // take it.
  if (rc != SQLITE_OK) {
    status = StatusOf(db, rc);
    sqlite3_close(db);
    return status;
  }
  // Set before UpgradeSchema, so the upgrade's reads and its BEGIN IMMEDIATE wait for a locked
  // file too.
  sqlite3_busy_timeout(db, options.busyMilliseconds);
  // SQLite enforces REFERENCES, and so the ON DELETE CASCADE of objects.page, only on connections
  // that turn this on.
  sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
  status = UpgradeSchema(db, PageLibrarySteps());
  if (!status.ok()) {
    sqlite3_close(db);
    return status;
  }
  // The constructor is private, so the object is made here with new.
  library->reset(new PageLibrary(db));
  return status;
}

PageLibrary::~PageLibrary() { sqlite3_close(db_); }

LibraryStatus PageLibrary::AddPage(const PageRecord& page, std::int64_t* id,
                                   std::int64_t replaces) {
  Transaction transaction(db_);
  if (!transaction.status().ok()) return transaction.status();
  // The old page is removed in the same transaction as the insert, so a failure later leaves it in
  // place.
  if (replaces != 0) {
    LibraryStatus removed = RemoveRows(db_, replaces);
    if (!removed.ok()) return removed;
  }
  Statement insertPage(db_,
                       "INSERT INTO pages (published, picture_name, picture_width, "
                       "picture_height, picture_sha1, bucket, site, whole, columns, slice_count, "
                       "cuts, max_height, strip_format, quality, lossless, link_format, names, "
                       "overwrite, picture_path, thumbnail) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const PageOptions& o = page.options;
  // The bind numbers must follow the order of the column list above; after a failed Bind the rest
  // of the chain does nothing.
  insertPage.Bind(1, page.published)
      .Bind(2, page.pictureName)
      .Bind(3, page.pictureWidth)
      .Bind(4, page.pictureHeight)
      .Bind(5, page.pictureSha1)
      .Bind(6, page.bucket)
      .Bind(7, page.site)
      .Bind(8, page.whole ? 1 : 0)
      .Bind(9, page.columns ? 1 : 0)
      .Bind(10, o.sliceCount)
      .Bind(11, o.cuts)
      .Bind(12, o.maxHeight)
      .Bind(13, o.stripFormat)
      .Bind(14, o.quality)
      .Bind(15, o.lossless ? 1 : 0)
      .Bind(16, o.linkFormat)
      .Bind(17, o.names)
      .Bind(18, o.overwrite ? 1 : 0)
      .Bind(19, page.picturePath)
      .Bind(20, page.thumbnail)
      .Run();
  if (!insertPage.status().ok()) return insertPage.status();
  // With AUTOINCREMENT this rowid is never one a removed page had.
  const std::int64_t pageId = sqlite3_last_insert_rowid(db_);

  Statement insertObject(db_,
                         "INSERT INTO objects (page, position, object_key, etag, bytes, "
                         "mime_type, strip, x, y, width, height, link, line) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Positions count from 0 in the page's order; with the page id they are the key of objects, and
  // ReadPage sorts by them.
  std::int64_t position = 0;
  for (const PageObject& object : page.objects) {
    insertObject.Bind(1, pageId)
        .Bind(2, position++)
        .Bind(3, object.key)
        .Bind(4, object.etag)
        .Bind(5, object.bytes)
        .Bind(6, object.mimeType)
        .Bind(7, object.strip)
        .Bind(8, object.x)
        .Bind(9, object.y)
        .Bind(10, object.width)
        .Bind(11, object.height)
        .Bind(12, object.link)
        .Bind(13, object.line)
        .Run();
    if (!insertObject.status().ok()) return insertObject.status();
  }
  // `*id` is set only once the commit succeeded.
  const LibraryStatus status = transaction.Commit(LibraryStatus());
  if (status.ok()) *id = pageId;
  return status;
}

LibraryStatus PageLibrary::ListPages(std::vector<PageSummary>* pages) {
  // The subquery counts each page's objects; the order puts the newest `published` first and
  // breaks ties by the larger id.
  Statement list(db_,
                 "SELECT id, published, picture_name, "
                 "(SELECT count(*) FROM objects WHERE page = pages.id), bucket "
                 "FROM pages ORDER BY published DESC, id DESC");
  std::vector<PageSummary> found;
  while (list.Step()) {
    found.push_back(
        {list.Int(0), list.Int(1), list.Text(2), static_cast<int>(list.Int(3)), list.Text(4)});
  }
  // `*pages` is replaced only when every row was read; a failure partway leaves it as it was.
  if (list.status().ok()) *pages = std::move(found);
  return list.status();
}

LibraryStatus PageLibrary::ReadPage(std::int64_t id, PageRecord* page) {
  Statement read(db_,
                 "SELECT published, picture_name, picture_width, picture_height, picture_sha1, "
                 "bucket, site, whole, columns, slice_count, cuts, max_height, strip_format, "
                 "quality, lossless, link_format, names, overwrite, picture_path, thumbnail "
                 "FROM pages WHERE id = ?");
  // No row with an ok status means the id is unknown.
  if (!read.Bind(1, id).Step()) return read.status().ok() ? NoSuchPage() : read.status();
  PageRecord record;
  record.id = id;
  record.published = read.Int(0);
  record.pictureName = read.Text(1);
  record.pictureWidth = static_cast<std::int32_t>(read.Int(2));
  record.pictureHeight = static_cast<std::int32_t>(read.Int(3));
  record.pictureSha1 = read.Text(4);
  record.bucket = read.Text(5);
  record.site = read.Text(6);
  // AddPage stores every flag as 0 or 1; any nonzero value reads as true.
  record.whole = read.Int(7) != 0;
  record.columns = read.Int(8) != 0;
  PageOptions& o = record.options;
  o.sliceCount = static_cast<int>(read.Int(9));
  o.cuts = read.Text(10);
  o.maxHeight = static_cast<std::int32_t>(read.Int(11));
  o.stripFormat = read.Text(12);
  o.quality = static_cast<int>(read.Int(13));
  o.lossless = read.Int(14) != 0;
  o.linkFormat = read.Text(15);
  o.names = read.Text(16);
  o.overwrite = read.Int(17) != 0;
  record.picturePath = read.Text(18);
  record.thumbnail = read.Blob(19);

  Statement objects(db_,
                    "SELECT object_key, etag, bytes, mime_type, strip, x, y, width, height, "
                    "link, line FROM objects WHERE page = ? ORDER BY position");
  objects.Bind(1, id);
  while (objects.Step()) {
    PageObject object;
    object.key = objects.Text(0);
    object.etag = objects.Text(1);
    object.bytes = objects.Int(2);
    object.mimeType = objects.Text(3);
    object.strip = static_cast<int>(objects.Int(4));
    object.x = static_cast<std::int32_t>(objects.Int(5));
    object.y = static_cast<std::int32_t>(objects.Int(6));
    object.width = static_cast<std::int32_t>(objects.Int(7));
    object.height = static_cast<std::int32_t>(objects.Int(8));
    object.link = objects.Text(9);
    object.line = objects.Text(10);
    record.objects.push_back(std::move(object));
  }
  // The object rows are read after the page row; the record is handed over only when both
  // succeeded.
  if (objects.status().ok()) *page = std::move(record);
  return objects.status();
}

LibraryStatus PageLibrary::ReadThumbnail(std::int64_t id, std::vector<std::uint8_t>* thumbnail) {
  Statement read(db_, "SELECT thumbnail FROM pages WHERE id = ?");
  if (!read.Bind(1, id).Step()) return read.status().ok() ? NoSuchPage() : read.status();
  *thumbnail = read.Blob(0);
  return read.status();
}

LibraryStatus PageLibrary::KeysSharedWithOtherPages(std::int64_t id,
                                                    std::vector<std::string>* keys) {
  LibraryStatus status;
  // Checked first, so an unknown id gives kNoSuchPage and not an empty list.
  if (!PageExists(db_, id, &status)) return status;
  // ?1 is bound once and used twice. GROUP BY gives each key once and min(position) orders it by
  // its first line. Example: keys a, b, a at positions 0 to 2, and another page of the same bucket
  // has a: the answer is just a.
  Statement shared(db_,
                   "SELECT o.object_key FROM objects o JOIN pages p ON p.id = o.page "
                   "WHERE o.page = ?1 AND EXISTS (SELECT 1 FROM objects o2 "
                   "JOIN pages p2 ON p2.id = o2.page WHERE o2.object_key = o.object_key "
                   "AND p2.bucket = p.bucket AND o2.page <> ?1) "
                   "GROUP BY o.object_key ORDER BY min(o.position)");
  std::vector<std::string> found;
  shared.Bind(1, id);
  while (shared.Step()) found.push_back(shared.Text(0));
  if (shared.status().ok()) *keys = std::move(found);
  return shared.status();
}

LibraryStatus PageLibrary::RemoveObjects(std::int64_t id, const std::vector<std::string>& keys) {
  Transaction transaction(db_);
  if (!transaction.status().ok()) return transaction.status();
  LibraryStatus status;
  // Checked inside the transaction, so the page cannot vanish between the check and the deletes;
  // keys the page lacks delete nothing and are not reported.
  if (!PageExists(db_, id, &status)) return status;
  Statement remove(db_, "DELETE FROM objects WHERE page = ? AND object_key = ?");
  for (const std::string& key : keys) {
    remove.Bind(1, id).Bind(2, key).Run();
    if (!remove.status().ok()) return remove.status();
  }
  return transaction.Commit(LibraryStatus());
}

LibraryStatus PageLibrary::RemovePage(std::int64_t id) {
  Transaction transaction(db_);
  if (!transaction.status().ok()) return transaction.status();
  LibraryStatus status;
  if (!PageExists(db_, id, &status)) return status;
  // A failed RemoveRows is passed on without committing, and the transaction rolls back.
  return transaction.Commit(RemoveRows(db_, id));
}

LibraryStatus PageLibrary::FindObject(const std::string& bucket, const std::string& key,
                                      std::string* etag, bool* found) {
  // Several pages of the bucket may hold the key; LIMIT 1 with this order takes the newest, by
  // `published` and then by id.
  Statement find(db_,
                 "SELECT o.etag FROM objects o JOIN pages p ON p.id = o.page "
                 "WHERE p.bucket = ? AND o.object_key = ? "
                 "ORDER BY p.published DESC, p.id DESC LIMIT 1");
  const bool any = find.Bind(1, bucket).Bind(2, key).Step();
  // On failure `*found` and `*etag` are left as they were.
  if (!find.status().ok()) return find.status();
  *found = any;
  *etag = any ? find.Text(0) : std::string();
  return find.status();
}

}  // namespace tessellon
