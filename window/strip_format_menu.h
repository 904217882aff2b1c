// StripFormatMenu: the window's choice of the format its uploads are encoded
// in, as entries of the "选项" menu: a "格式" submenu with "默认（PNG，保留原扩展名）",
// "PNG", "JPEG" and "WebP" (one checked), "质量…" (asks for 1-100, for JPEG and
// lossy WebP) and "WebP 无损".
//
// The default entry chooses no format: strips are PNG files under keys with
// the picture's own extension, as links already pasted expect. The choice is
// kept with the window options (Load, Save); a change calls `changed`, which
// the window uses to save them at once. GUI thread only.

#ifndef TESSELLON_WINDOW_STRIP_FORMAT_MENU_H_
#define TESSELLON_WINDOW_STRIP_FORMAT_MENU_H_

#include <QObject>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "imaging/strip_format.h"

class QAction;
class QMenu;
class QSettings;

namespace tessellon {

class StripFormatMenu : public QObject {
  Q_OBJECT

 public:
  // Adds the entries to `options`; the object belongs to `parent`.
  StripFormatMenu(QMenu* options, QObject* parent);

  // The format chosen; nothing for the default entry.
  std::optional<StripFormat> format() const;

  // Chooses the encoding (nothing: the default entry), the quality (clamped to
  // 1-100) and WebP's losslessness, checking their entries.
  void SetEncoding(std::optional<StripEncoding> encoding);
  void SetQuality(int quality);
  void SetLossless(bool lossless);

  // Reads and writes the choice in the window options' file; an unknown or
  // missing value keeps the default.
  void Load(QSettings& options);
  void Save(QSettings& options) const;

  // Asks for a quality, starting from `current`; nothing when the user cancels.
  // A dialog by default; tests put in their own.
  std::function<std::optional<int>(int current)> askQuality;
  // Called after the user changed the choice from the menu.
  std::function<void()> changed;

 private:
  void Chosen();
  void ShowChoice();

  std::optional<StripEncoding> encoding_;
  int quality_ = kDefaultStripQuality;
  bool lossless_ = false;
  std::vector<std::pair<std::optional<StripEncoding>, QAction*>> encodingActions_;
  QAction* qualityAction_ = nullptr;
  QAction* losslessAction_ = nullptr;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_STRIP_FORMAT_MENU_H_
