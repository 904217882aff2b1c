// The line above the picture box that tells the options an upload would use
// (app/present/options_summary.h words it), so they are seen without opening
// the 选项 menu. A click on it asks for that menu.
//
// Its text is elided at the end when the line is too narrow for it (a largest
// height of many digits at the window's smallest width); the tooltip always
// holds the whole of it. GUI thread only.

#ifndef TESSELLON_WINDOW_OPTIONS_LINE_H_
#define TESSELLON_WINDOW_OPTIONS_LINE_H_

#include <QLabel>
#include <QString>

namespace tessellon {

class OptionsLine : public QLabel {
  Q_OBJECT

 public:
  explicit OptionsLine(QWidget* parent = nullptr);

  // Shows `summary` (the whole line, before any elision).
  void SetSummary(const QString& summary);
  const QString& summary() const { return summary_; }

 signals:
  void Clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowSummary();

  QString summary_;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_OPTIONS_LINE_H_
