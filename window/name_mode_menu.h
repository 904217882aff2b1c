// NameModeMenu: the window's choice of how uploads are named, as a "文件名"
// submenu of the 选项 menu: "原文件名" (a_1.png, the default) or "内容指纹"
// (a_1-1a2b3c4d.png: the fingerprint of the strip's bytes, so that what the
// bucket holds already is not sent again; see app/publish/name_mode.h).
//
// The choice is kept with the window options (Load, Save) under the names
// tessellon-cli's --names takes; a change calls `changed`, which the window
// uses to save them at once. GUI thread only.

#ifndef TESSELLON_WINDOW_NAME_MODE_MENU_H_
#define TESSELLON_WINDOW_NAME_MODE_MENU_H_

#include <QObject>
#include <functional>
#include <utility>
#include <vector>

#include "app/publish/name_mode.h"

class QAction;
class QMenu;
class QSettings;

namespace tessellon {

class NameModeMenu : public QObject {
  Q_OBJECT

 public:
  // Adds the submenu to `options`; the object belongs to `parent`.
  NameModeMenu(QMenu* options, QObject* parent);
  NameModeMenu(const NameModeMenu&) = delete;
  NameModeMenu& operator=(const NameModeMenu&) = delete;

  NameMode mode() const { return mode_; }
  // Shows `mode` as chosen; does not call `changed`.
  void SetMode(NameMode mode);

  // Reads and writes the choice in the window options' file; an unknown or
  // missing value keeps original names.
  void Load(QSettings& options);
  void Save(QSettings& options) const;

  // Called after the user changed the choice from the menu.
  std::function<void()> changed;

 private:
  NameMode mode_ = NameMode::kOriginal;
  std::vector<std::pair<NameMode, QAction*>> actions_;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_NAME_MODE_MENU_H_
