// Conversions between Qt strings and Text (code page 936), and from Qt strings to
// paths, kept in one place.

#ifndef TESSELLON_WINDOW_QT_TEXT_H_
#define TESSELLON_WINDOW_QT_TEXT_H_

#include <QString>
#include <filesystem>
#include <optional>

#include "codec/text.h"

namespace tessellon {

QString TextToQString(const Text& text);

// Nothing when the string holds a character code page 936 cannot represent.
std::optional<Text> QStringToText(const QString& string);

// The path named by `name` (a file name as Qt gives it: a drop, a dialog, the
// command line), through UTF-8: on Windows a std::string would be read in the
// ANSI code page, which cannot name every file.
std::filesystem::path PathFromQString(const QString& name);

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_QT_TEXT_H_
