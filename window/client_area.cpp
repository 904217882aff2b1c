#include "window/client_area.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "window/cut_preview_box.h"
#include "window/options_line.h"

namespace tessellon {
namespace {

// How far down the controls reach at the smallest size.
constexpr int kControlsBottom = 564;
// The options line and the picture box under it share the rows from just
// under the account fields (y 116) to the box's old bottom edge (y 288).
constexpr int kPictureRowHeight = 172;
constexpr int kOptionsLineHeight = 17;
constexpr int kOptionsLineGap = 1;

// The rows of the area's grid. Each box spans a row of its smallest height and
// a row that takes its share of the extra height, so the two shares are equal
// whatever the boxes' own sizes. Of an odd extra height the layout gives the
// rounded-up half to the first growing row it meets; that pixel has always
// gone to the output box, so the rows count up from the bottom edge.
enum GridRow : int {
  kButtonsRow = 0,
  kOutputGrowthRow,
  kOutputRow,
  kMiddleRows,
  kPictureGrowthRow,
  kPictureRow,
  kAccountRows,
};

// Names `control` and gives it its place's size. The layouts place the
// control's own rectangle, whatever margins a style draws around it, so that
// every style puts it on the same pixels.
template <typename Control>
Control* Sized(Control* control, const char* name, int width, int height) {
  control->setObjectName(QString::fromUtf8(name));
  control->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  control->setFixedSize(width, height);
  return control;
}

// The same for a control that widens with the area from `width`.
template <typename Control>
Control* Widening(Control* control, const char* name, int width, int height) {
  Sized(control, name, width, height);
  control->setMaximumWidth(QWIDGETSIZE_MAX);
  return control;
}

// A control in a column, `gap` pixels below what is above it.
struct Spaced {
  int gap;
  QWidget* control;
  Qt::Alignment alignment = {};
};

// Controls one under the other, down from the column's top; what is left at
// the bottom stays empty.
QVBoxLayout* Column(std::initializer_list<Spaced> controls) {
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  for (const Spaced& s : controls) {
    column->addSpacing(s.gap);
    column->addWidget(s.control, 0, s.alignment);
  }
  column->addStretch();
  return column;
}

// Controls side by side with only the gaps added between them, the given
// margins around them.
QHBoxLayout* Row(int left, int top, int right, int bottom = 0) {
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  row->setContentsMargins(left, top, right, bottom);
  return row;
}

}  // namespace

ClientArea::ClientArea(int smallestHeight, const QString& uploadCaption, QWidget* parent)
    : QWidget(parent) {
  setObjectName("clientArea");
  Controls& c = controls_;

  auto label = [this](const char* name, const char* text, int width, int height) {
    return Sized(new QLabel(QString::fromUtf8(text), this), name, width, height);
  };
  auto button = [this](const char* name, const QString& text, int width, int height) {
    return Sized(new QPushButton(text, this), name, width, height);
  };
  // The account captions are 40 pixels wide; one pixel less of type keeps
  // "Bucket:" whole.
  auto caption = [&label](const char* name, const char* text) {
    QLabel* l = label(name, text, 40, 24);
    QFont smaller = l->font();
    smaller.setPixelSize(11);
    l->setFont(smaller);
    return l;
  };
  auto accountField = [this](const char* name) {
    return Widening(new QLineEdit(this), name, 240, 24);
  };

  // Made in the order the focus moves through them.
  QLabel* idCaption = caption("标签4", "ID:");
  c.idField = accountField("编辑框_id");
  QLabel* secretCaption = caption("标签5", "Secret:");
  c.secretField = accountField("编辑框_sec");
  QLabel* bucketCaption = caption("Bucket", "Bucket:");
  c.bucketField = accountField("编辑框_Bucket");
  QLabel* siteCaption = caption("标签7", "Site:");
  c.siteField = accountField("编辑框_site");

  // The options line fills the gap under the account fields and the top of
  // the box's place, in the captions' smaller type.
  c.optionsLine = Widening(new OptionsLine(this), "optionsLine", 285, kOptionsLineHeight);
  QFont smaller = c.optionsLine->font();
  smaller.setPixelSize(11);
  c.optionsLine->setFont(smaller);
  c.pictureBox = Widening(new CutPreviewBox(this), "图片框_原图", 285,
                          kPictureRowHeight - kOptionsLineHeight - kOptionsLineGap);
  c.pictureBox->setMaximumHeight(QWIDGETSIZE_MAX);

  QLabel* widthCaption = label("标签1", "宽度", 32, 16);
  c.widthField = Sized(new QLineEdit(this), "编辑框_宽度", 72, 24);
  QLabel* heightCaption = label("标签2", "高度", 24, 16);
  c.heightField = Sized(new QLineEdit(this), "编辑框_高度", 72, 24);
  c.resizeButton = button("按钮_改尺寸", QString::fromUtf8("改尺寸"), 64, 48);
  c.uploadButton = button("按钮_上传", uploadCaption, 64, 48);
  // Beside the upload button, in the narrow room the smallest layout leaves
  // between it and the resize button: the caption a pixel smaller than the
  // others', so that it fits.
  c.retryButton = button("按钮_重传", QString::fromUtf8("重传"), 30, 48);
  QFont smallerCaption = c.retryButton->font();
  smallerCaption.setPixelSize(11);
  c.retryButton->setFont(smallerCaption);

  // Both radio buttons share one parent, which makes them exclusive.
  c.proportionalRadio = Sized(new QRadioButton(QString::fromUtf8("等比"), this), "单选框1", 69, 24);
  c.freeRadio = Sized(new QRadioButton(QString::fromUtf8("自由"), this), "单选框2", 64, 24);
  c.proportionalRadio->setChecked(true);
  QLabel* countCaption = label("标签3", "分割数：", 51, 24);
  c.sliceCountField = Sized(new QLineEdit(this), "编辑框_切图数量", 48, 22);

  c.outputBox = Widening(new QPlainTextEdit(this), "编辑框_输出框", 287, 144);
  c.outputBox->setMaximumHeight(QWIDGETSIZE_MAX);
  c.outputBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  c.outputBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);

  c.copyButton = button("按钮_复制", QString::fromUtf8("复制单图链接"), 101, 35);
  c.clearButton = button("按钮_清空", QString::fromUtf8("清空"), 101, 35);
  // Between the two buttons under the output box: the one free place wide
  // enough for its caption.
  c.overwriteBox =
      Sized(new QCheckBox(QString::fromUtf8("覆盖同名"), this), "选择框_覆盖同名", 73, 24);

  // The account rows: the captions in one column, each a little above the
  // middle of its field, and the fields in the other.
  QHBoxLayout* account = Row(8, 0, 8, 1);
  account->addLayout(
      Column({{0, idCaption}, {3, secretCaption}, {4, bucketCaption}, {2, siteCaption}}));
  account->addSpacing(6);
  account->addLayout(
      Column({{5, c.idField}, {2, c.secretField}, {2, c.bucketField}, {2, c.siteField}}), 1);

  auto* picture = new QVBoxLayout;
  picture->setSpacing(0);
  picture->setContentsMargins(3, 0, 14, 0);
  picture->addWidget(c.optionsLine);
  picture->addSpacing(kOptionsLineGap);
  picture->addWidget(c.pictureBox, 1);

  // Between the boxes: the size fields with their captions and the two
  // buttons, then the resize modes and the slice count.
  QHBoxLayout* sizes = Row(8, 0, 17);
  sizes->addLayout(Column({{5, widthCaption, Qt::AlignLeft}, {8, heightCaption, Qt::AlignLeft}}));
  sizes->addSpacing(5);
  sizes->addLayout(Column({{0, c.widthField}, {1, c.heightField}}));
  sizes->addSpacing(6);
  sizes->addLayout(Column({{1, c.resizeButton}}));
  sizes->addStretch();
  sizes->addLayout(Column({{1, c.retryButton}}));
  sizes->addSpacing(2);
  sizes->addLayout(Column({{1, c.uploadButton}}));
  QHBoxLayout* modes = Row(11, 5, 24);
  modes->addWidget(c.proportionalRadio, 0, Qt::AlignTop);
  modes->addSpacing(9);
  modes->addWidget(c.freeRadio, 0, Qt::AlignTop);
  modes->addStretch();
  modes->addWidget(countCaption, 0, Qt::AlignTop);
  modes->addSpacing(11);
  modes->addWidget(c.sliceCountField, 0, Qt::AlignTop);
  auto* middle = new QVBoxLayout;
  middle->setSpacing(0);
  middle->setContentsMargins(0, 4, 0, 6);
  middle->addLayout(sizes);
  middle->addLayout(modes);

  auto* output = Row(3, 0, 12);
  output->addWidget(c.outputBox);

  // Under the output box: the overwrite box centred between the buttons.
  QHBoxLayout* buttons = Row(8, 8, 17);
  buttons->addLayout(Column({{1, c.copyButton}}));
  buttons->addLayout(Column({{6, c.overwriteBox, Qt::AlignHCenter}}), 1);
  buttons->addLayout(Column({{0, c.clearButton}}));

  auto* grid = new QGridLayout(this);
  grid->setSpacing(0);
  grid->setContentsMargins(0, 8, 0, std::max(0, smallestHeight - kControlsBottom));
  grid->setOriginCorner(Qt::BottomLeftCorner);
  grid->addLayout(account, kAccountRows, 0);
  grid->addLayout(picture, kPictureGrowthRow, 0, 2, 1);
  grid->setRowMinimumHeight(kPictureRow, kPictureRowHeight);
  grid->setRowStretch(kPictureGrowthRow, 1);
  grid->addLayout(middle, kMiddleRows, 0);
  grid->addLayout(output, kOutputGrowthRow, 0, 2, 1);
  grid->setRowMinimumHeight(kOutputRow, 144);
  grid->setRowStretch(kOutputGrowthRow, 1);
  grid->addLayout(buttons, kButtonsRow, 0);
}

}  // namespace tessellon
