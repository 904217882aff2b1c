/*
 * Offers the two NameMode choices as checkable actions in one exclusive group and keeps `mode_`
 * and the checked action in step through SetMode. A pick from the menu goes through SetMode and
 * then `changed`. Load and Save move the mode to and from QSettings as its NameModeName text.
 */
#include "window/name_mode_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSettings>

namespace tessellon {
namespace {

// The settings key that both Load and Save use.
constexpr char kNamesOption[] = "publish/names";

}  // namespace

NameModeMenu::NameModeMenu(QMenu* options, QObject* parent) : QObject(parent) {
  setObjectName("nameModeMenu");
  QMenu* menu = options->addMenu(QString::fromUtf8("文件名"));
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  const struct {
    NameMode mode;
    const char* caption;
  } entries[] = {{NameMode::kOriginal, "原文件名（a_1.png）"},
                 {NameMode::kContent, "内容指纹（a_1-1a2b3c4d.png，已有的不重传）"}};
  for (const auto& entry : entries) {
    QAction* action = menu->addAction(QString::fromUtf8(entry.caption));
    // Each action gets its own object name, made from its mode's name.
    action->setObjectName(QStringLiteral("names_") + QString::fromUtf8(NameModeName(entry.mode)));
    action->setCheckable(true);
    group->addAction(action);
    actions_.emplace_back(entry.mode, action);
    // Each lambda captures its own entry's mode by value. SetMode runs before `changed`, so
    // `changed` already sees the new mode. When `changed` is unset, it is skipped.
    connect(action, &QAction::triggered, this, [this, mode = entry.mode] {
      SetMode(mode);
      if (changed) changed();
    });
  }
  // No action starts checked, so this checks the action of the default mode.
  SetMode(mode_);
}

void NameModeMenu::SetMode(NameMode mode) {
  mode_ = mode;
  // This sets the check of every action, not only the new one, so a call from code shows the same
  // state as a click.
  for (const auto& [m, action] : actions_) action->setChecked(m == mode);
}

void NameModeMenu::Load(QSettings& options) {
  const QString name = options.value(QString::fromUtf8(kNamesOption)).toString();
  // When NameModeFromName gives nothing for the stored text, original names are kept.
  SetMode(NameModeFromName(name.toStdString()).value_or(NameMode::kOriginal));
}

void NameModeMenu::Save(QSettings& options) const {
  options.setValue(QString::fromUtf8(kNamesOption), QString::fromUtf8(NameModeName(mode_)));
}

}  // namespace tessellon
