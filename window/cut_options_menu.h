// CutOptionsMenu: the window's choice of where strips are cut, in the 选项 menu:
// a check item "智能切割" (smart cuts) and a submenu "最大高度" (no limit, a few
// common heights, or one typed in a dialog). It holds the choice as a CutChoice
// for the publish plan, reads it from and writes it to the window options'
// QSettings, and calls `changed` when the user changes it.
//
// Widgets only: the choice is made into cuts by MakePublishPlan. GUI thread only.

#ifndef TESSELLON_WINDOW_CUT_OPTIONS_MENU_H_
#define TESSELLON_WINDOW_CUT_OPTIONS_MENU_H_

#include <QObject>
#include <functional>
#include <utility>
#include <vector>

#include "app/publish/publish_plan.h"

class QAction;
class QMenu;
class QSettings;
class QWidget;

namespace tessellon {

class CutOptionsMenu : public QObject {
  Q_OBJECT

 public:
  // Adds the items to `options`; `dialogParent` parents the height dialog.
  CutOptionsMenu(QMenu* options, QWidget* dialogParent);
  CutOptionsMenu(const CutOptionsMenu&) = delete;
  CutOptionsMenu& operator=(const CutOptionsMenu&) = delete;

  const CutChoice& choice() const { return choice_; }
  // Shows `choice` (a height of 0 or below: no limit); does not call `changed`.
  void SetChoice(const CutChoice& choice);

  // Reads the choice kept in `options` (nothing kept: equal cuts, no limit), and
  // writes it there.
  void Load(QSettings& options);
  void Save(QSettings& options) const;

  // Called after the user changed the choice.
  std::function<void()> changed;

 private:
  void ChooseHeight(std::int32_t height);
  void AskHeight();
  void ShowChoice();

  QWidget* dialogParent_;
  CutChoice choice_;
  QAction* smartAction_ = nullptr;
  QAction* customAction_ = nullptr;
  std::vector<std::pair<std::int32_t, QAction*>> heightActions_;  // 0: no limit
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_CUT_OPTIONS_MENU_H_
