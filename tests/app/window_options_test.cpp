// The window on Qt's offscreen platform: how it grows past its smallest size,
// what it remembers of its size and place and of the link format, and the
// Secret field's hiding.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <fstream>

#include "app/config/settings_file.h"
#include "imaging/image_object.h"
#include "tests/app/window_test_support.h"
#include "tests/imaging/test_pictures.h"
#include "tests/support/file_text.h"
#include "window/main_window.h"
#include "window/options_line.h"
#include "window/strip_format_menu.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::U;

class WindowOptionsTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    testing::WindowTest::SetUp();  // the window options of this test alone
    if (HasFatalFailure()) return;
    ASSERT_TRUE(SaveSettingsFile(dir_.path() / "qnconfig.ini", {"AK", "SK", "b", "http://s.cn"}));
  }

  std::unique_ptr<MainWindow> Start() {
    auto window = std::make_unique<MainWindow>(client_, BaseEnvironment());
    EXPECT_TRUE(window->OnWindowCreated());
    return window;
  }
  static void Show(MainWindow& window) {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Every named control of the client area, by name, with its geometry.
  static QMap<QString, QRect> Places(MainWindow& window) {
    QMap<QString, QRect> places;
    for (QWidget* w :
         window.centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      places.insert(w->objectName(), w->geometry());
    }
    return places;
  }
};

// The controls' own layout is the smallest window; a larger one gives the
// extra room to the picture box and the output box, and the rest keep their
// sizes, their order and their edges, without overlapping.
TEST_F(WindowOptionsTest, AGrowingWindowGivesTheRoomToThePictureAndOutputBoxes) {
  auto window = Start();
  const QMap<QString, QRect> placed = Places(*window);
  ASSERT_EQ(placed.size(), 25);
  Show(*window);
  // The client area below the menu bar is 302 x 592, status bar included, and
  // the controls are where they were placed.
  auto clientSize = [&window] {
    const QWidget* client = window->centralWidget();
    return QSize(client->width(),
                 window->statusBar()->geometry().bottom() + 1 - client->geometry().top());
  };
  EXPECT_EQ(window->size(), window->minimumSize());
  EXPECT_EQ(clientSize(), QSize(302, 592));
  EXPECT_EQ(Places(*window), placed);
  EXPECT_TRUE(window->statusBar()->isSizeGripEnabled());
  const int smallestClientHeight = window->centralWidget()->height();

  window->resize(200, 300);  // below the smallest size: refused
  QCoreApplication::processEvents();
  EXPECT_EQ(window->size(), window->minimumSize());

  window->resize(window->minimumSize() + QSize(100, 201));
  QCoreApplication::processEvents();
  EXPECT_EQ(clientSize(), QSize(402, 793));
  const QMap<QString, QRect> grown = Places(*window);
  const QRect client = window->centralWidget()->rect();
  for (auto it = grown.begin(); it != grown.end(); ++it) {
    const QString& name = it.key();
    const QRect& r = it.value();
    const QRect& was = placed[name];
    EXPECT_TRUE(client.contains(r)) << name.toStdString();
    QSize growth = r.size() - was.size();
    if (name == U("图片框_原图")) {
      EXPECT_EQ(growth, QSize(100, 100));
    } else if (name == "optionsLine") {
      EXPECT_EQ(growth, QSize(100, 0));
    } else if (name == U("编辑框_输出框")) {
      EXPECT_EQ(growth, QSize(100, 101));
    } else if (name.startsWith(U("编辑框_")) && r.top() < 128) {  // the account fields
      EXPECT_EQ(growth, QSize(100, 0)) << name.toStdString();
    } else {
      EXPECT_EQ(growth, QSize(0, 0)) << name.toStdString();
    }
    for (auto other = std::next(it); other != grown.end(); ++other) {
      EXPECT_FALSE(r.intersects(other.value()))
          << name.toStdString() << " " << other.key().toStdString();
    }
  }
  // Top to bottom: the account rows, the picture, the size and count controls,
  // the output box, the buttons under it.
  const QRect picture = grown[U("图片框_原图")];
  const QRect output = grown[U("编辑框_输出框")];
  EXPECT_LT(grown[U("编辑框_site")].bottom(), grown["optionsLine"].top());
  EXPECT_EQ(grown["optionsLine"].bottom() + 2, picture.top());  // right over the box
  for (const char* middle :
       {"编辑框_宽度", "编辑框_高度", "按钮_重传", "按钮_上传", "编辑框_切图数量"}) {
    EXPECT_LT(picture.bottom(), grown[U(middle)].top()) << middle;
    EXPECT_LT(grown[U(middle)].bottom(), output.top()) << middle;
  }
  for (const char* bottom : {"按钮_复制", "按钮_清空", "选择框_覆盖同名"}) {
    EXPECT_LT(output.bottom(), grown[U(bottom)].top()) << bottom;
    EXPECT_EQ(client.height() - grown[U(bottom)].bottom(),
              smallestClientHeight - placed[U(bottom)].bottom())
        << bottom;
  }
  // The buttons on the right keep to the right edge of the boxes.
  for (const char* right : {"按钮_上传", "按钮_重传", "编辑框_切图数量", "按钮_清空"}) {
    EXPECT_EQ(picture.right() - grown[U(right)].right(),
              placed[U("图片框_原图")].right() - placed[U(right)].right())
        << right;
  }

  // Back to the smallest size: every control where it was placed.
  window->resize(window->minimumSize());
  QCoreApplication::processEvents();
  EXPECT_EQ(Places(*window), placed);
  window->close();
}

// Every caption fits its control at the smallest size. The layout is in
// device-independent pixels, so this holds at any scaling as long as the text
// does: the test also runs with QT_SCALE_FACTOR 1.25 and 2 (tests/app/CMakeLists.txt).
TEST_F(WindowOptionsTest, CaptionsFitTheirControls) {
  auto window = Start();
  Show(*window);
  int checked = 0;
  for (QWidget* w :
       window->centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const std::string name = w->objectName().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                label->contentsRect().width())
          << name;
      ++checked;
    } else if (auto* push = qobject_cast<QPushButton*>(w)) {
      // The caption with a little of the bevel on either side.
      EXPECT_LE(push->fontMetrics().horizontalAdvance(push->text()) + 8, push->width()) << name;
      ++checked;
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // The style's own size for the box or circle and the caption.
      EXPECT_LE(button->sizeHint().width(), button->width()) << name;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 16);
  for (QAction* menu : window->menuBar()->actions()) {
    EXPECT_TRUE(window->menuBar()->actionGeometry(menu).right() < window->width())
        << menu->text().toStdString();
  }
  window->close();
}

// The line over the picture box tells the options in force as soon as a menu
// changes one; the longest the menus offer fits the smallest window whole (the
// test also runs at 125 % and 200 %), a typed height too long for it is
// elided with the whole line in the tooltip, and a click opens the menu.
TEST_F(WindowOptionsTest, TheOptionsLineTellsTheChoicesAndFits) {
  const QString longest = U("WebP 100 · 智能切割 · 最大高度 2000 · Markdown");
  {
    auto window = Start();
    Show(*window);
    auto* line = window->findChild<OptionsLine*>("optionsLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), U("PNG · 等分切割 · HTML 代码"));
    window->findChild<QAction*>("linkFormat_markdown")->trigger();
    EXPECT_EQ(line->text(), U("PNG · 等分切割 · Markdown"));
    window->findChild<QAction*>("smartCutsAction")->trigger();
    EXPECT_EQ(line->text(), U("PNG · 智能切割 · Markdown"));
    window->findChild<QAction*>("maxHeight_2000")->trigger();
    window->findChild<QAction*>("stripFormat_webp")->trigger();
    EXPECT_EQ(line->text(), U("WebP 85 · 智能切割 · 最大高度 2000 · Markdown"));
    window->findChild<StripFormatMenu*>("stripFormatMenu")->askQuality = [](int) {
      return std::optional<int>(100);
    };
    window->findChild<QAction*>("stripQuality")->trigger();
    EXPECT_EQ(line->text(), longest);
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width());
    EXPECT_TRUE(line->toolTip().startsWith(longest + "\n"));

    // Content names add a part; at the smallest width it may be elided, with
    // the whole line in the tooltip, and a wider window shows it whole.
    window->findChild<QAction*>("names_content")->trigger();
    const QString named = longest + U(" · 内容指纹");
    EXPECT_EQ(line->summary(), named);
    EXPECT_TRUE(line->toolTip().startsWith(named + "\n"));
    EXPECT_TRUE(line->text() == named || line->text().endsWith(QChar(0x2026)))
        << line->text().toStdString();
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width());
    const QSize smallest = window->size();
    window->resize(window->width() + 100, window->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(line->text(), named);
    window->resize(smallest);
    window->findChild<QAction*>("names_original")->trigger();
    EXPECT_EQ(line->text(), longest);

    QMenu* options = window->menuBar()->actions().at(1)->menu();
    ASSERT_EQ(options->title(), U("选项"));
    EXPECT_FALSE(options->isVisible());
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_TRUE(options->isVisible());
    options->close();
    window->close();
  }
  Options().setValue("publish/maxHeight", 123456789);
  auto window = Start();
  Show(*window);
  auto* line = window->findChild<OptionsLine*>("optionsLine");
  const QString whole = U("WebP 100 · 智能切割 · 最大高度 123456789 · Markdown");
  EXPECT_EQ(line->summary(), whole);
  EXPECT_TRUE(line->toolTip().startsWith(whole + "\n"));
  EXPECT_TRUE(line->text().endsWith(QChar(0x2026))) << line->text().toStdString();
  EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width());
  // A wider window has room for all of it.
  window->resize(window->width() + 100, window->height());
  QCoreApplication::processEvents();
  EXPECT_EQ(line->text(), whole);
  window->close();
}

TEST_F(WindowOptionsTest, SizeAndPlaceAreRememberedAcrossStarts) {
  {
    auto window = Start();
    Show(*window);
    window->resize(430, 700);
    window->move(120, 40);
    QCoreApplication::processEvents();
    window->close();
  }
  EXPECT_EQ(FileText(dir_.path() / "qnconfig.ini"), "AK|SK|b|http://s.cn");  // not in there
  {
    auto window = Start();
    EXPECT_EQ(window->size(), QSize(430, 700));
    EXPECT_EQ(window->pos(), QPoint(120, 40));
    Show(*window);
    EXPECT_EQ(window->findChild<QPlainTextEdit*>(U("编辑框_输出框"))->width(), 287 + 128);
    window->close();
  }
  // A size below the smallest is raised to it; a place on no screen is left
  // for the usual one.
  {
    QSettings options = Options();
    options.setValue("window/size", QSize(100, 100));
    options.setValue("window/place", QPoint(-5000, -5000));
  }
  auto window = Start();
  EXPECT_EQ(window->size(), window->minimumSize());
  EXPECT_EQ(window->pos(), QPoint(50, 50));
  window->close();
}

TEST_F(WindowOptionsTest, TheLinkFormatChosenIsKeptWithTheWindowOptions) {
  struct Case {
    const char* action;
    LinkFormat format;
  } cases[] = {{"linkFormat_markdown", LinkFormat::kMarkdown},
               {"linkFormat_url", LinkFormat::kUrl},
               {"linkFormat_html", LinkFormat::kHtml}};
  {
    auto window = Start();
    EXPECT_EQ(window->linkFormat(), LinkFormat::kHtml);  // the default
    EXPECT_TRUE(window->findChild<QAction*>("linkFormat_html")->isChecked());
    window->close();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    {
      auto window = Start();
      QAction* action = window->findChild<QAction*>(c.action);
      ASSERT_NE(action, nullptr);
      action->trigger();
      EXPECT_EQ(window->linkFormat(), c.format);
      EXPECT_EQ(Options().value("publish/links").toString().toStdString(),
                LinkFormatName(c.format));  // written at once
      window->close();
    }
    auto window = Start();
    EXPECT_EQ(window->linkFormat(), c.format);
    int checked = 0;
    for (const char* name : {"linkFormat_html", "linkFormat_markdown", "linkFormat_url"}) {
      checked += window->findChild<QAction*>(name)->isChecked() ? 1 : 0;
    }
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(window->findChild<QAction*>(c.action)->isChecked());
    window->close();
  }
  Options().setValue("publish/links", "bbcode");  // a name the program does not know
  auto window = Start();
  EXPECT_EQ(window->linkFormat(), LinkFormat::kHtml);
  window->close();
}

// 智能切割 and 最大高度 are kept with the window options; with a height, the
// slice-count field shows the count it gives and cannot be typed in.
TEST_F(WindowOptionsTest, TheCutsChosenAreKeptAndAHeightDecidesTheCount) {
  const fs::path file = dir_.path() / "long.png";
  {
    ImageObject image;
    image.Adopt(testing::MakePicture(20, 2500, [](int, int) { return 0xFFFFFFFFu; }));
    const Bytes png = image.EncodeToBytes(kEncodePng);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  {
    auto window = Start();
    EXPECT_EQ(window->cutChoice(), CutChoice());  // equal cuts, no limit
    EXPECT_TRUE(window->findChild<QAction*>("maxHeight_0")->isChecked());
    window->OnFileDropped({file});
    EXPECT_TRUE(window->WaitForDrop());
    QLineEdit* count = window->findChild<QLineEdit*>("编辑框_切图数量");
    const QString proposed = count->text();
    EXPECT_FALSE(count->isReadOnly());

    window->findChild<QAction*>("smartCutsAction")->trigger();
    window->findChild<QAction*>("maxHeight_1000")->trigger();
    EXPECT_EQ(window->cutChoice(), (CutChoice{CutMode::kSmart, 1000}));
    EXPECT_EQ(count->text(), "3");  // 2500 rows, at most 1000 a strip
    EXPECT_TRUE(count->isReadOnly());
    // and looks it: the window's background, not a field's
    EXPECT_EQ(count->palette().color(QPalette::Base),
              count->parentWidget()->palette().color(QPalette::Window));
    EXPECT_TRUE(Options().value("publish/smartCuts").toBool());
    EXPECT_EQ(Options().value("publish/maxHeight").toInt(), 1000);
    window->findChild<QAction*>("maxHeight_800")->trigger();
    EXPECT_EQ(count->text(), "4");
    window->close();
  }
  {
    auto window = Start();
    EXPECT_EQ(window->cutChoice(), (CutChoice{CutMode::kSmart, 800}));
    EXPECT_TRUE(window->findChild<QAction*>("maxHeight_800")->isChecked());
    EXPECT_TRUE(window->findChild<QAction*>("smartCutsAction")->isChecked());
    window->OnFileDropped({file});
    EXPECT_TRUE(window->WaitForDrop());
    QLineEdit* count = window->findChild<QLineEdit*>("编辑框_切图数量");
    EXPECT_EQ(count->text(), "4");  // the height wins over the count a drop proposes
    window->findChild<QAction*>("maxHeight_0")->trigger();
    EXPECT_FALSE(count->isReadOnly());  // the user's again, starting from the count shown
    EXPECT_EQ(count->palette().color(QPalette::Base),
              count->parentWidget()->palette().color(QPalette::Base));
    EXPECT_EQ(count->text(), "4");
    window->close();
  }
  // A height kept that is no height means no limit; one not offered shows as typed.
  Options().setValue("publish/maxHeight", "tall");
  EXPECT_EQ(Start()->cutChoice().maxHeight, 0);
  Options().setValue("publish/maxHeight", 1234);
  auto window = Start();
  EXPECT_EQ(window->cutChoice().maxHeight, 1234);
  EXPECT_TRUE(window->findChild<QAction*>("maxHeight_custom")->isChecked());
  window->close();
}

TEST_F(WindowOptionsTest, TheStripFormatChosenIsKeptWithTheWindowOptions) {
  {
    auto window = Start();
    EXPECT_EQ(window->stripFormat(), std::nullopt);  // the default: no format chosen
    EXPECT_TRUE(window->findChild<QAction*>("stripFormat_default")->isChecked());
    window->findChild<QAction*>("stripFormat_webp")->trigger();
    auto* menu = window->findChild<StripFormatMenu*>("stripFormatMenu");
    ASSERT_NE(menu, nullptr);
    menu->askQuality = [](int current) {
      EXPECT_EQ(current, kDefaultStripQuality);
      return std::optional<int>(70);
    };
    window->findChild<QAction*>("stripQuality")->trigger();
    EXPECT_EQ(Options().value("publish/format").toString(), "webp");  // written at once
    EXPECT_EQ(Options().value("publish/quality").toInt(), 70);
    window->close();
  }
  {
    auto window = Start();
    EXPECT_EQ(window->stripFormat(), (StripFormat{StripEncoding::kWebp, 70, false}));
    EXPECT_TRUE(window->findChild<QAction*>("stripFormat_webp")->isChecked());
    EXPECT_FALSE(window->findChild<QAction*>("stripFormat_default")->isChecked());
    window->findChild<QAction*>("stripLossless")->trigger();
    window->close();
  }
  {
    auto window = Start();
    EXPECT_EQ(window->stripFormat(), (StripFormat{StripEncoding::kWebp, 70, true}));
    // Lossless belongs to WebP alone; JPEG keeps the quality.
    window->findChild<QAction*>("stripFormat_jpeg")->trigger();
    EXPECT_EQ(window->stripFormat(), (StripFormat{StripEncoding::kJpeg, 70, false}));
    window->findChild<QAction*>("stripFormat_default")->trigger();
    window->close();
  }
  {
    auto window = Start();
    EXPECT_EQ(window->stripFormat(), std::nullopt);
    window->close();
  }
  Options().setValue("publish/format", "tiff");  // a name the program does not know
  auto window = Start();
  EXPECT_EQ(window->stripFormat(), std::nullopt);
  window->close();
}

// 选项 - 文件名 is kept with the window options, shown in the options line,
// and names the keys of the plan the upload and the preview carry out.
TEST_F(WindowOptionsTest, TheNamesChosenAreKeptAndShown) {
  {
    auto window = Start();
    EXPECT_EQ(window->nameMode(), NameMode::kOriginal);  // the default
    EXPECT_TRUE(window->findChild<QAction*>("names_original")->isChecked());
    window->findChild<QAction*>("names_content")->trigger();
    EXPECT_EQ(window->nameMode(), NameMode::kContent);
    EXPECT_EQ(Options().value("publish/names").toString(), "content");  // written at once
    EXPECT_EQ(window->findChild<OptionsLine*>("optionsLine")->summary(),
              U("PNG · 等分切割 · HTML 代码 · 内容指纹"));
    window->close();
  }
  {
    auto window = Start();
    EXPECT_EQ(window->nameMode(), NameMode::kContent);
    EXPECT_TRUE(window->findChild<QAction*>("names_content")->isChecked());
    EXPECT_FALSE(window->findChild<QAction*>("names_original")->isChecked());
    EXPECT_EQ(window->CurrentPlan().names, NameMode::kContent);
    window->findChild<QAction*>("names_original")->trigger();
    EXPECT_EQ(window->findChild<OptionsLine*>("optionsLine")->summary(),
              U("PNG · 等分切割 · HTML 代码"));
    window->close();
  }
  {
    auto window = Start();
    EXPECT_EQ(window->nameMode(), NameMode::kOriginal);
    window->close();
  }
  Options().setValue("publish/names", "sha1");  // a name the program does not know
  auto window = Start();
  EXPECT_EQ(window->nameMode(), NameMode::kOriginal);
  window->close();
}

// The Secret shows as dots until the eye in the field is pressed; what the
// field holds, and what is saved, is the same either way.
TEST_F(WindowOptionsTest, TheSecretIsHiddenUntilItsToggleShowsIt) {
  auto window = Start();
  auto* secret = window->findChild<QLineEdit*>(U("编辑框_sec"));
  ASSERT_NE(secret, nullptr);
  EXPECT_EQ(secret->text(), "SK");
  EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
  EXPECT_EQ(secret->displayText().indexOf("SK"), -1);
  EXPECT_EQ(window->findChild<QLineEdit*>(U("编辑框_id"))->echoMode(), QLineEdit::Normal);

  QAction* toggle = secret->findChild<QAction*>("secretToggle");
  ASSERT_NE(toggle, nullptr);
  ASSERT_TRUE(secret->actions().contains(toggle));  // inside the field
  EXPECT_TRUE(toggle->isCheckable());
  EXPECT_EQ(toggle->toolTip(), U("显示密钥"));
  const QImage eye = toggle->icon().pixmap(16, 16).toImage();
  int drawn = 0;
  for (int y = 0; y < eye.height(); ++y) {
    for (int x = 0; x < eye.width(); ++x) drawn += qAlpha(eye.pixel(x, y)) > 0 ? 1 : 0;
  }
  EXPECT_GT(drawn, 20);

  toggle->trigger();
  EXPECT_EQ(secret->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(secret->displayText(), "SK");
  EXPECT_EQ(toggle->toolTip(), U("隐藏密钥"));
  EXPECT_NE(toggle->icon().pixmap(16, 16).toImage(), eye);  // the eye struck through

  secret->setText("SK2");
  toggle->trigger();
  EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
  EXPECT_EQ(toggle->toolTip(), U("显示密钥"));
  EXPECT_EQ(toggle->icon().pixmap(16, 16).toImage(), eye);
  window->close();
  EXPECT_EQ(FileText(dir_.path() / "qnconfig.ini"), "AK|SK2|b|http://s.cn");
}

}  // namespace
}  // namespace tessellon
