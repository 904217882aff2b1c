// Qt's own words in Chinese: the buttons of its message boxes, the file dialog,
// a text field's menu. The program's own texts are Chinese whatever the
// system's language, so Qt's are loaded in Chinese too rather than after the
// system's locale, which would leave a Chinese window with English buttons.
//
// Call on the GUI thread once the application object exists.

#ifndef TESSELLON_WINDOW_QT_TRANSLATIONS_H_
#define TESSELLON_WINDOW_QT_TRANSLATIONS_H_

#include <QCoreApplication>
#include <QTranslator>

namespace tessellon {

// Installs Qt's Chinese (zh_CN) translations into `application`, from Qt's
// translations folder (Debian's qt6-translations-l10n). Returns the translator,
// owned by `application`, or nullptr when they are not installed: Qt then
// speaks English, and the program works as before.
QTranslator* InstallQtChineseTranslations(QCoreApplication& application);

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_QT_TRANSLATIONS_H_
