#include "window/strip_format_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QSettings>
#include <algorithm>

namespace tessellon {
namespace {

constexpr char kFormatOption[] = "publish/format";
constexpr char kQualityOption[] = "publish/quality";
constexpr char kLosslessOption[] = "publish/webpLossless";

}  // namespace

StripFormatMenu::StripFormatMenu(QMenu* options, QObject* parent) : QObject(parent) {
  setObjectName("stripFormatMenu");
  askQuality = [](int current) -> std::optional<int> {
    bool ok = false;
    const int quality = QInputDialog::getInt(
        QApplication::activeWindow(), QString::fromUtf8("质量"),
        QString::fromUtf8("JPEG 和 WebP 的质量（1 到 100）："), current, 1, 100, 1, &ok);
    return ok ? std::optional<int>(quality) : std::nullopt;
  };

  QMenu* menu = options->addMenu(QString::fromUtf8("格式"));
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  const struct {
    std::optional<StripEncoding> encoding;
    const char* caption;
    const char* name;
  } entries[] = {{std::nullopt, "默认（PNG，保留原扩展名）", "default"},
                 {StripEncoding::kPng, "PNG", "png"},
                 {StripEncoding::kJpeg, "JPEG", "jpeg"},
                 {StripEncoding::kWebp, "WebP", "webp"}};
  for (const auto& entry : entries) {
    QAction* action = menu->addAction(QString::fromUtf8(entry.caption));
    action->setObjectName(QStringLiteral("stripFormat_") + QString::fromUtf8(entry.name));
    action->setCheckable(true);
    group->addAction(action);
    encodingActions_.emplace_back(entry.encoding, action);
    connect(action, &QAction::triggered, this, [this, encoding = entry.encoding] {
      SetEncoding(encoding);
      Chosen();
    });
  }
  menu->addSeparator();
  qualityAction_ = menu->addAction(QString());
  qualityAction_->setObjectName("stripQuality");
  connect(qualityAction_, &QAction::triggered, this, [this] {
    if (!askQuality) return;
    if (std::optional<int> quality = askQuality(quality_)) {
      SetQuality(*quality);
      Chosen();
    }
  });
  losslessAction_ = menu->addAction(QString::fromUtf8("WebP 无损"));
  losslessAction_->setObjectName("stripLossless");
  losslessAction_->setCheckable(true);
  connect(losslessAction_, &QAction::triggered, this, [this](bool checked) {
    SetLossless(checked);
    Chosen();
  });
  ShowChoice();
}

std::optional<StripFormat> StripFormatMenu::format() const {
  if (!encoding_) return std::nullopt;
  StripFormat format;
  format.encoding = *encoding_;
  format.quality = quality_;
  format.lossless = lossless_ && *encoding_ == StripEncoding::kWebp;
  return format;
}

void StripFormatMenu::SetEncoding(std::optional<StripEncoding> encoding) {
  encoding_ = encoding;
  ShowChoice();
}

void StripFormatMenu::SetQuality(int quality) {
  quality_ = std::clamp(quality, 1, 100);
  ShowChoice();
}

void StripFormatMenu::SetLossless(bool lossless) {
  lossless_ = lossless;
  ShowChoice();
}

void StripFormatMenu::Load(QSettings& options) {
  const QString name = options.value(QString::fromUtf8(kFormatOption)).toString();
  SetEncoding(name.isEmpty() ? std::nullopt : StripEncodingFromName(name.toStdString()));
  bool ok = false;
  const int quality = options.value(QString::fromUtf8(kQualityOption)).toInt(&ok);
  SetQuality(ok ? quality : kDefaultStripQuality);
  SetLossless(options.value(QString::fromUtf8(kLosslessOption), false).toBool());
}

void StripFormatMenu::Save(QSettings& options) const {
  options.setValue(QString::fromUtf8(kFormatOption),
                   encoding_ ? QString::fromUtf8(StripEncodingName(*encoding_)) : QString());
  options.setValue(QString::fromUtf8(kQualityOption), quality_);
  options.setValue(QString::fromUtf8(kLosslessOption), lossless_);
}

void StripFormatMenu::Chosen() {
  if (changed) changed();
}

void StripFormatMenu::ShowChoice() {
  for (const auto& [encoding, action] : encodingActions_) action->setChecked(encoding == encoding_);
  qualityAction_->setText(QString::fromUtf8("质量…（%1）").arg(quality_));
  losslessAction_->setChecked(lossless_);
}

}  // namespace tessellon
