// SliceOutput: the strip files of `tessellon-cli slice`, written as the strips
// are encoded rather than kept until the last one is made.
//
// Each strip goes, as soon as it is encoded, into a work folder of its own
// inside OUTDIR (a fresh name of TemporaryPathBeside: "~", 16 hexadecimal
// digits, ".tmp"), so that no strip's bytes stay in memory. Once every strip
// is there, Finish gives them their names in OUTDIR (1.png ... COUNT.png, or
// the format's extension) in order, printing each path, and removes the work
// folder. A slice that fails before that (damage found in the picture's later
// rows, a strip that does not encode, a folder or file that cannot be
// written) is Discarded: the work folder goes with every strip written so
// far, and so does OUTDIR when the slice created it, leaving OUTDIR as it was,
// as when the strips were all kept in memory until the end. A failure while the
// strips take their names leaves those named so far, as a failure to write
// one strip left those written before it.
//
// Write may be called from several threads at once (the slicer's encoders);
// the rest from the command's thread once the slicing has ended.

#ifndef TESSELLON_CLI_COMMANDS_SLICE_OUTPUT_H_
#define TESSELLON_CLI_COMMANDS_SLICE_OUTPUT_H_

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli.h"
#include "codec/text.h"

namespace tessellon {

class SliceOutput {
 public:
  // The strips of OUTDIR `folder` (as the command line gave it) with names
  // ending in `extension` (".png", ...). Nothing is created yet.
  SliceOutput(const std::string& folder, const std::string& extension);
  ~SliceOutput();
  SliceOutput(const SliceOutput&) = delete;
  SliceOutput& operator=(const SliceOutput&) = delete;

  // Writes strip `index` (from 0) into the work folder, creating OUTDIR and
  // the work folder with the first strip. False when a folder cannot be
  // created or the file cannot be written: the first such failure is kept for
  // Report, and the slicing is to stop.
  bool Write(int index, const Bytes& strip);

  // True after a Write failed.
  bool Failed() const;

  // Writes the kept failure's message (as the command always said it: the
  // folder it cannot create or the strip's file, by its name in OUTDIR, it
  // cannot write) and returns the failure exit status.
  int Report(CliContext& context) const;

  // Gives strips 0 to count - 1, all written, their names in OUTDIR, in order,
  // printing each path once it has it. False after writing the message of a
  // strip that cannot take its name (the strips after it are discarded).
  bool Finish(CliContext& context, int count);

  // Removes the work folder with every strip in it, and the folders the first
  // Write created for OUTDIR when they are left empty.
  void Discard();

 private:
  std::filesystem::path Named(int index) const;
  std::filesystem::path Working(int index) const;
  // Creates OUTDIR and the work folder; called once, under `mutex_`.
  bool CreateFolders();
  void KeepFailure(const std::filesystem::path& path, bool folder, std::error_code error);

  const std::string folderText_;
  const std::filesystem::path folder_;
  const std::string extension_;
  std::filesystem::path work_;                  // empty until created
  std::vector<std::filesystem::path> created_;  // OUTDIR and its parents made here, deepest first

  mutable std::mutex mutex_;  // the folders' creation and the failure
  bool foldersTried_ = false;
  bool failed_ = false;
  bool failedOnFolder_ = false;
  std::filesystem::path failedPath_;
  std::error_code failure_;
};

}  // namespace tessellon

#endif  // TESSELLON_CLI_COMMANDS_SLICE_OUTPUT_H_
