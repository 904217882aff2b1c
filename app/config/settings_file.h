// The settings file qnconfig.ini: the storage account's four fields on one line of
// code page 936 text, joined by "|", with no byte-order mark and no line break.
// Fields are written as they stand, so a "|" typed into a field splits it when the
// file is read back; files written by earlier versions read the same.

#ifndef TESSELLON_APP_CONFIG_SETTINGS_FILE_H_
#define TESSELLON_APP_CONFIG_SETTINGS_FILE_H_

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/outcome/reason.h"
#include "codec/text.h"

namespace tessellon {

inline constexpr char kSettingsFileName[] = "qnconfig.ini";

struct Settings {
  Text accessKey;
  Text secretKey;
  Text bucket;
  Text site;

  bool operator==(const Settings&) const = default;
};

// Splits the file's bytes into the four fields. Zero bytes are skipped, a UTF-8
// byte-order mark at the start and CR and LF bytes at the end are dropped (an
// editor may have added them). Each "|" ends one field; the text after the last
// one is a field only when it is not empty; missing fields are empty and fields
// after the fourth are ignored.
Settings ParseSettings(const std::string& content);

// The file's content for `settings`: the four fields joined by "|".
std::string FormatSettings(const Settings& settings);

// The caption ("ID", "Secret", "Bucket" or "Site") of the first field holding a
// CR or LF byte, or nullptr when none does. Such a field must not be used: the
// account's fields go into request headers and the site into every link.
const char* FieldWithLineBreak(const Settings& settings);

// The largest settings file that is read. Four fields take a few hundred bytes;
// anything bigger is some other file in its place.
inline constexpr std::uintmax_t kSettingsFileLimit = 64 * 1024;

// What reading the settings file found.
struct LoadedSettings {
  // The four fields; empty when the file is missing or refused.
  Settings settings;
  // True when a regular file was read.
  bool found = false;
  // Why the file at the path is not used (its subject is the path): kTooLarge
  // for a file larger than kSettingsFileLimit, kEncoding for a UTF-16 or
  // UTF-32 text (by its byte-order mark), kNotAFile for anything but a
  // regular file, kDisk for one that cannot be read. kNone when the file was
  // read or is missing. The window does not write over a file it refused, so
  // that nothing in it is lost. app/present/config_text.h words it.
  Reason refusal;
};

// Reads `path` as the window and tessellon-cli do at start. The file's type
// and size are looked at before it is opened, so a folder, a named pipe or a
// device is never opened and a huge file is not read; a regular file is
// opened without waiting and read up to kSettingsFileLimit bytes.
LoadedSettings ReadSettingsFile(const std::filesystem::path& path);

// Replaces `path` with the settings, atomically: the bytes go to a temporary file
// in the same folder, which is then renamed over the old file, so a crash leaves
// either the old file or the new one. When `path` is a symbolic link, the link
// stays and its target is replaced the same way (the temporary file goes beside
// the target). Returns false, with the reason (kDisk, the path and the
// system's error) in `*error` when given, if the file could not be written.
bool SaveSettingsFile(const std::filesystem::path& path, const Settings& settings,
                      Reason* error = nullptr);

}  // namespace tessellon

#endif  // TESSELLON_APP_CONFIG_SETTINGS_FILE_H_
