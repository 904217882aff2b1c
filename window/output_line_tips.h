// OutputLineTips: a tip on the line of the output box under the mouse, saying
// which picture the line is of (app/present/output_line_tip.h): its name
// decoded for reading, and for a line of the last job its strip's number and
// size, from that job's plan as the PublishController keeps it. The lines
// themselves stay as they were written, links percent-encoded.
//
// It watches the box's viewport for tooltip events; GUI thread only. It lives
// as long as the box.

#ifndef TESSELLON_WINDOW_OUTPUT_LINE_TIPS_H_
#define TESSELLON_WINDOW_OUTPUT_LINE_TIPS_H_

#include <QObject>
#include <QPoint>
#include <QString>

class QPlainTextEdit;

namespace tessellon {

class PublishController;

class OutputLineTips : public QObject {
  Q_OBJECT

 public:
  // Shows tips on `box`, with the plans of the jobs `jobs` runs.
  OutputLineTips(QPlainTextEdit* box, const PublishController* jobs);
  OutputLineTips(const OutputLineTips&) = delete;
  OutputLineTips& operator=(const OutputLineTips&) = delete;

  // The tip at `at` in the box's viewport: empty off the lines, and on a line
  // without a link.
  QString TipAt(const QPoint& at) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPlainTextEdit* box_;
  const PublishController* jobs_;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_OUTPUT_LINE_TIPS_H_
