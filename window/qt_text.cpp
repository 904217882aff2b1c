#include "window/qt_text.h"

#include "codec/encoding.h"

namespace tessellon {

QString TextToQString(const Text& text) { return QString::fromStdString(AnsiToUtf8(text)); }

std::optional<Text> QStringToText(const QString& string) {
  return Utf8ToAnsiChecked(string.toStdString());
}

}  // namespace tessellon
