#include "window/qt_text.h"

#include "codec/encoding.h"
#include "platform/utf8_path.h"

namespace tessellon {

QString TextToQString(const Text& text) { return QString::fromStdString(AnsiToUtf8(text)); }

std::optional<Text> QStringToText(const QString& string) {
  return Utf8ToAnsiChecked(string.toStdString());
}

std::filesystem::path PathFromQString(const QString& name) {
  return PathFromUtf8(name.toStdString());
}

}  // namespace tessellon
