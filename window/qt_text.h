// Conversions between Qt strings and Text (code page 936), kept in one place.

#ifndef TESSELLON_WINDOW_QT_TEXT_H_
#define TESSELLON_WINDOW_QT_TEXT_H_

#include <QString>
#include <optional>

#include "codec/text.h"

namespace tessellon {

QString TextToQString(const Text& text);

// Nothing when the string holds a character code page 936 cannot represent.
std::optional<Text> QStringToText(const QString& string);

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_QT_TEXT_H_
