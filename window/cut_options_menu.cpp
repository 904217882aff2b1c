#include "window/cut_options_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QSettings>

namespace tessellon {
namespace {

constexpr char kSmartCutsOption[] = "publish/smartCuts";
constexpr char kMaxHeightOption[] = "publish/maxHeight";
// The heights offered besides no limit and one typed: the detail-page sizes
// users pick most often.
constexpr std::int32_t kCommonHeights[] = {800, 1000, 1500, 2000};
// The largest height accepted: no picture the program reads is higher.
constexpr int kLargestHeight = 1 << 27;

}  // namespace

CutOptionsMenu::CutOptionsMenu(QMenu* options, QWidget* dialogParent)
    : QObject(options), dialogParent_(dialogParent) {
  smartAction_ = options->addAction(QString::fromUtf8("智能切割"));
  smartAction_->setObjectName(QStringLiteral("smartCutsAction"));
  smartAction_->setCheckable(true);
  smartAction_->setToolTip(QString::fromUtf8("把每一刀挪到附近最空白的一行，避免切断文字"));
  connect(smartAction_, &QAction::triggered, this, [this](bool on) {
    choice_.mode = on ? CutMode::kSmart : CutMode::kEqual;
    if (changed) changed();
  });

  QMenu* heights = options->addMenu(QString::fromUtf8("最大高度"));
  heights->setObjectName(QStringLiteral("maxHeightMenu"));
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  auto add = [&](std::int32_t height, const QString& caption) {
    QAction* action = heights->addAction(caption);
    action->setObjectName(QStringLiteral("maxHeight_%1").arg(height));
    action->setCheckable(true);
    group->addAction(action);
    heightActions_.emplace_back(height, action);
    connect(action, &QAction::triggered, this, [this, height] { ChooseHeight(height); });
  };
  add(0, QString::fromUtf8("不限"));
  for (std::int32_t height : kCommonHeights) {
    add(height, QString::fromUtf8("%1 像素").arg(height));
  }
  customAction_ = heights->addAction(QString::fromUtf8("自定义…"));
  customAction_->setObjectName(QStringLiteral("maxHeight_custom"));
  customAction_->setCheckable(true);
  group->addAction(customAction_);
  connect(customAction_, &QAction::triggered, this, &CutOptionsMenu::AskHeight);
  ShowChoice();
}

void CutOptionsMenu::SetChoice(const CutChoice& choice) {
  choice_ = choice;
  if (choice_.maxHeight < 0) choice_.maxHeight = 0;
  ShowChoice();
}

void CutOptionsMenu::Load(QSettings& options) {
  CutChoice choice;
  if (options.value(QString::fromUtf8(kSmartCutsOption), false).toBool()) {
    choice.mode = CutMode::kSmart;
  }
  // A height the file holds wrong (not a number, out of range) means no limit.
  bool number = false;
  const int height = options.value(QString::fromUtf8(kMaxHeightOption), 0).toInt(&number);
  if (number && height > 0 && height <= kLargestHeight) choice.maxHeight = height;
  SetChoice(choice);
}

void CutOptionsMenu::Save(QSettings& options) const {
  options.setValue(QString::fromUtf8(kSmartCutsOption), choice_.mode == CutMode::kSmart);
  options.setValue(QString::fromUtf8(kMaxHeightOption), choice_.maxHeight);
}

void CutOptionsMenu::ChooseHeight(std::int32_t height) {
  choice_.maxHeight = height;
  ShowChoice();
  if (changed) changed();
}

void CutOptionsMenu::AskHeight() {
  bool ok = false;
  const int start = choice_.maxHeight > 0 ? choice_.maxHeight : kCommonHeights[1];
  const int height = QInputDialog::getInt(dialogParent_, QString::fromUtf8("最大高度"),
                                          QString::fromUtf8("每条图片最多多少像素高："), start, 1,
                                          kLargestHeight, 1, &ok);
  if (ok) {
    ChooseHeight(height);
  } else {
    ShowChoice();  // the check goes back to the height in force
  }
}

void CutOptionsMenu::ShowChoice() {
  smartAction_->setChecked(choice_.mode == CutMode::kSmart);
  bool listed = false;
  for (const auto& [height, action] : heightActions_) {
    action->setChecked(height == choice_.maxHeight);
    listed = listed || height == choice_.maxHeight;
  }
  customAction_->setChecked(!listed);
  customAction_->setText(listed ? QString::fromUtf8("自定义…")
                                : QString::fromUtf8("自定义（%1 像素）…").arg(choice_.maxHeight));
}

}  // namespace tessellon
