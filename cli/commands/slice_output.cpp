#include "cli/commands/slice_output.h"

#include "app/workspace/working_folder.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tessellon {

namespace fs = std::filesystem;

namespace {

// A folder path above this many parents is not walked for the folders to make.
constexpr int kMaxDepth = 256;

const char* TooLong(const std::error_code& error) {
  return error == std::errc::filename_too_long ? "文件名太长，" : "";
}

}  // namespace

SliceOutput::SliceOutput(const std::string& folder, const std::string& extension)
    : folderText_(folder), folder_(PathFromUtf8(folder)), extension_(extension) {}

SliceOutput::~SliceOutput() {
  if (!work_.empty()) Discard();
}

fs::path SliceOutput::Named(int index) const {
  return folder_ / (std::to_string(index + 1) + extension_);
}

fs::path SliceOutput::Working(int index) const {
  return work_ / (std::to_string(index + 1) + extension_);
}

void SliceOutput::KeepFailure(const fs::path& path, bool folder, std::error_code error) {
  if (failed_) return;
  failed_ = true;
  failedOnFolder_ = folder;
  failedPath_ = path;
  failure_ = error;
}

bool SliceOutput::CreateFolders() {
  // The folders along OUTDIR that are not there yet, deepest first: made here,
  // they go again when the slice fails.
  int depth = 0;
  for (fs::path p = folder_; !p.empty() && depth < kMaxDepth; p = p.parent_path(), ++depth) {
    std::error_code error;
    if (fs::exists(p, error) || error) break;
    created_.push_back(p);
    if (p == p.parent_path()) break;
  }
  std::error_code error;
  if (!EnsureFolderPath(folder_, error)) {
    KeepFailure(folder_, true, error);
    return false;
  }
  // A fresh name, tried again in the unlikely case that one is taken.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path work = TemporaryPathBeside(folder_ / "strips");
    if (fs::create_directory(work, error)) {
      work_ = work;
      return true;
    }
    if (error) break;
  }
  // OUTDIR takes no folder: it would not take the first strip's file either.
  KeepFailure(Named(0), false, error ? error : std::make_error_code(std::errc::file_exists));
  return false;
}

bool SliceOutput::Write(int index, const Bytes& strip) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return false;
    if (!foldersTried_) {
      foldersTried_ = true;
      if (!CreateFolders()) return false;
    }
    if (work_.empty()) return false;
  }
  std::error_code error;
  if (WriteWholeFile(Working(index), strip, error)) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  KeepFailure(Named(index), false, error);
  return false;
}

bool SliceOutput::Failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

int SliceOutput::Report(CliContext& context) const {
  std::lock_guard<std::mutex> lock(mutex_);
  context.err << "tessellon-cli slice: " << TooLong(failure_)
              << (failedOnFolder_ ? "无法创建目录 " + folderText_
                                  : "无法写入文件 " + Utf8FromPath(failedPath_))
              << "\n";
  return kExitFailure;
}

bool SliceOutput::Finish(CliContext& context, int count) {
  for (int i = 0; i < count; ++i) {
    std::error_code error;
    fs::rename(Working(i), Named(i), error);
    if (error) {
      context.err << "tessellon-cli slice: " << TooLong(error) << "无法写入文件 "
                  << Utf8FromPath(Named(i)) << "\n";
      // The strips named so far stay; the folders made for them too.
      if (i > 0) created_.clear();
      Discard();
      return false;
    }
    context.out << Utf8FromPath(Named(i)) << "\n";
  }
  std::error_code ignored;
  fs::remove(work_, ignored);
  work_.clear();
  created_.clear();
  return true;
}

void SliceOutput::Discard() {
  std::error_code ignored;
  if (!work_.empty()) fs::remove_all(work_, ignored);
  work_.clear();
  // Only a folder left empty goes.
  for (const fs::path& folder : created_) fs::remove(folder, ignored);
  created_.clear();
}

}  // namespace tessellon
