// The window on Qt's offscreen platform: its controls, the start-up and shutdown
// steps, and the single-instance guard.

#include "window/main_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/config/settings_file.h"
#include "storage/service_hosts.h"
#include "tests/app/picture_files.h"
#include "tests/app/window_test_support.h"
#include "tests/support/file_text.h"
#include "window/qt_translations.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::U;

class MainWindowTest : public testing::WindowTest {
 protected:
  WindowEnvironment Environment() {
    WindowEnvironment env = BaseEnvironment();
    env.inform = [this](const QString& caption, const QString& text) {
      informed_.push_back(caption + "|" + text);
    };
    env.warn = [this](const QString& caption, const QString& text) {
      warned_.push_back(caption + "|" + text);
    };
    return env;
  }

  template <typename T>
  T* Find(MainWindow& window, const char* name) {
    T* widget = window.findChild<T*>(U(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  std::vector<QString> informed_;
  std::vector<QString> warned_;
};

// Qt's own buttons and dialogs speak Chinese, as the window's texts do,
// whatever the system's language.
TEST(QtTranslationsTest, QtsOwnWordsAreChinese) {
  QTranslator* translator = InstallQtChineseTranslations(*QCoreApplication::instance());
  ASSERT_NE(translator, nullptr) << "Debian's qt6-translations-l10n is not installed";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
            QString::fromUtf8("文件名称(&N)："));
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

TEST_F(MainWindowTest, ControlsHaveTheirTextsPlacesAndSizes) {
  MainWindow window(client_, Environment());
  EXPECT_EQ(window.windowTitle(), U("七牛Tessellon- By:Orvane"));

  struct Control {
    const char* name;
    const char* className;
    const char* text;
    QRect geometry;
  } controls[] = {
      {"标签4", "QLabel", "ID:", {8, 8, 40, 24}},
      {"编辑框_id", "QLineEdit", "", {54, 13, 240, 24}},
      {"标签5", "QLabel", "Secret:", {8, 35, 40, 24}},
      {"编辑框_sec", "QLineEdit", "", {54, 39, 240, 24}},
      {"Bucket", "QLabel", "Bucket:", {8, 63, 40, 24}},
      {"编辑框_Bucket", "QLineEdit", "", {54, 65, 240, 24}},
      {"标签7", "QLabel", "Site:", {8, 89, 40, 24}},
      {"编辑框_site", "QLineEdit", "", {54, 91, 240, 24}},
      // The options line takes the top of the picture box's place.
      {"optionsLine", "tessellon::OptionsLine", "PNG · 等分切割 · HTML 代码", {3, 116, 285, 17}},
      {"图片框_原图", "tessellon::CutPreviewBox", "", {3, 134, 285, 154}},
      {"标签1", "QLabel", "宽度", {8, 297, 32, 16}},
      {"编辑框_宽度", "QLineEdit", "", {45, 292, 72, 24}},
      {"标签2", "QLabel", "高度", {8, 321, 24, 16}},
      {"编辑框_高度", "QLineEdit", "", {45, 317, 72, 24}},
      {"按钮_改尺寸", "QPushButton", "改尺寸", {123, 293, 64, 48}},
      {"按钮_上传", "QPushButton", "上  传", {221, 293, 64, 48}},
      {"按钮_重传", "QPushButton", "重传", {189, 293, 30, 48}},
      {"单选框1", "QRadioButton", "等比", {11, 346, 69, 24}},
      {"单选框2", "QRadioButton", "自由", {89, 346, 64, 24}},
      {"标签3", "QLabel", "分割数：", {168, 346, 51, 24}},
      {"编辑框_切图数量", "QLineEdit", "", {230, 346, 48, 22}},
      {"编辑框_输出框", "QPlainTextEdit", "", {3, 376, 287, 144}},
      {"按钮_复制", "QPushButton", "复制单图链接", {8, 529, 101, 35}},
      {"按钮_清空", "QPushButton", "清空", {184, 528, 101, 35}},
      {"选择框_覆盖同名", "QCheckBox", "覆盖同名", {110, 534, 73, 24}},
  };
  for (const Control& c : controls) {
    QWidget* widget = Find<QWidget>(window, c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->metaObject()->className(), c.className) << c.name;
    EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) text = box->toPlainText();
    EXPECT_EQ(text, U(c.text)) << c.name;
  }

  auto* output = Find<QPlainTextEdit>(window, "编辑框_输出框");
  EXPECT_EQ(output->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

  auto* bar = Find<QStatusBar>(window, "状态条1");
  auto* panel0 = bar->findChild<QLabel*>("statusPanel0");
  auto* panel1 = bar->findChild<QLabel*>("statusPanel1");
  ASSERT_NE(panel0, nullptr);
  ASSERT_NE(panel1, nullptr);
  EXPECT_EQ(panel0->text(), U("状态："));
  EXPECT_EQ(panel0->width(), 50);
  EXPECT_EQ(panel1->text(), "");
  EXPECT_TRUE(window.acceptDrops());
}

// The check box starts off and keeps its state across starts in the window's
// options file, which is not the account's settings file.
TEST_F(MainWindowTest, TheOverwriteBoxIsRememberedInAFileOfItsOwn) {
  const fs::path config = dir_.path() / "config";  // the fixture's options folder
  ASSERT_TRUE(SaveSettingsFile(dir_.path() / "qnconfig.ini", {"AK", "SK", "b", "http://s.cn"}));
  const std::string account = FileText(dir_.path() / "qnconfig.ini");
  const fs::path options = config / "Tessellon" / "tessellon.ini";
  for (const bool checked : {true, false}) {
    SCOPED_TRACE(checked);
    {
      MainWindow window(client_, Environment());
      ASSERT_TRUE(window.OnWindowCreated());
      auto* box = Find<QCheckBox>(window, "选择框_覆盖同名");
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->isChecked(), !checked);  // off at the first start
      box->setChecked(checked);
      EXPECT_TRUE(fs::exists(options));  // written at once, before any close
      window.close();
    }
    MainWindow window(client_, Environment());
    ASSERT_TRUE(window.OnWindowCreated());
    EXPECT_EQ(Find<QCheckBox>(window, "选择框_覆盖同名")->isChecked(), checked);
    window.close();
    EXPECT_EQ(FileText(dir_.path() / "qnconfig.ini"), account);
  }
}

TEST_F(MainWindowTest, StartUpLoadsSettingsIntoFieldsAndClient) {
  ASSERT_TRUE(SaveSettingsFile(dir_.path() / "qnconfig.ini",
                               {"AK", "SK", "\xD6\xD0\xCE\xC4", "http://cdn.example.com"}));
  MainWindow window(client_, Environment());
  ASSERT_TRUE(window.OnWindowCreated());

  EXPECT_TRUE(fs::is_directory(dir_.path() / "temp"));
  EXPECT_EQ(Find<QLineEdit>(window, "编辑框_id")->text(), "AK");
  EXPECT_EQ(Find<QLineEdit>(window, "编辑框_sec")->text(), "SK");
  EXPECT_EQ(Find<QLineEdit>(window, "编辑框_Bucket")->text(), U("中文"));
  EXPECT_EQ(Find<QLineEdit>(window, "编辑框_site")->text(), "http://cdn.example.com");
  EXPECT_EQ(client_.accessKey(), "AK");
  EXPECT_EQ(client_.secretKey(), "SK");
  EXPECT_EQ(client_.bucket(), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(client_.uploadHost(), kDefaultUploadHost);
  EXPECT_EQ(window.siteAddress(), "http://cdn.example.com");

  // Later edits reach the client when an upload starts (see the window's
  // command tests), and the settings file at shutdown.
  Find<QLineEdit>(window, "编辑框_site")->setText("http://other.example.com");
  EXPECT_EQ(window.siteAddress(), "http://cdn.example.com");
  window.close();
  EXPECT_EQ(FileText(dir_.path() / "qnconfig.ini"),
            "AK|SK|\xD6\xD0\xCE\xC4|http://other.example.com");
  EXPECT_TRUE(informed_.empty());
  EXPECT_TRUE(warned_.empty());
}

TEST_F(MainWindowTest, ClosingWritesSettingsAndEmptiesTheWorkingFolder) {
  MainWindow window(client_, Environment());
  ASSERT_TRUE(window.OnWindowCreated());
  EXPECT_EQ(client_.uploadHost(), kDefaultUploadHost);  // no settings file: empty account
  EXPECT_EQ(client_.accessKey(), "");

  fs::create_directories(dir_.path() / "temp" / "banner");
  std::ofstream(dir_.path() / "temp" / "banner" / "banner_1.png") << "x";

  window.close();
  EXPECT_EQ(FileText(dir_.path() / "qnconfig.ini"), "|||");
  EXPECT_TRUE(fs::is_directory(dir_.path() / "temp"));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "temp"));
  EXPECT_FALSE(window.acceptDrops());
  EXPECT_EQ(
      Find<QPlainTextEdit>(window, "编辑框_输出框")->toPlainText(),
      U("\n========= 操作信息 ===========\n*清空临时文件夹,如需修改图片尺寸,请重新加载。。。\n"));
}

TEST_F(MainWindowTest, FieldThatCannotBeStoredIsRefusedAndTheOldFileKept) {
  ASSERT_TRUE(SaveSettingsFile(dir_.path() / "qnconfig.ini", {"AK", "SK", "b", "s"}));
  MainWindow window(client_, Environment());
  ASSERT_TRUE(window.OnWindowCreated());
  Find<QLineEdit>(window, "编辑框_Bucket")->setText(U("b\u2400"));
  window.close();
  EXPECT_EQ(FileText(dir_.path() / "qnconfig.ini"), "AK|SK|b|s");
  ASSERT_EQ(warned_.size(), 1u);
  EXPECT_TRUE(warned_[0].contains("Bucket"));
}

TEST_F(MainWindowTest, WhatEditorsAddAroundTheLineCostsNoField) {
  struct Case {
    const char* label;
    std::string file;
  } cases[] = {
      {"byte-order mark and CR LF",
       "\xEF\xBB\xBF"
       "AK|SK|b|http://s\r\n"},
      {"a zero byte", std::string("AK|S\0K|b|http://s", 18)},
  };
  for (const Case& c : cases) {
    std::ofstream(dir_.path() / "qnconfig.ini", std::ios::binary) << c.file;
    {
      MainWindow window(client_, Environment());
      ASSERT_TRUE(window.OnWindowCreated());
      EXPECT_EQ(client_.accessKey(), "AK") << c.label;
      EXPECT_EQ(client_.secretKey(), "SK") << c.label;
      EXPECT_EQ(window.siteAddress(), "http://s") << c.label;
      window.close();
    }
    EXPECT_EQ(FileText(dir_.path() / "qnconfig.ini"), "AK|SK|b|http://s") << c.label;
  }
  EXPECT_TRUE(warned_.empty());
}

TEST_F(MainWindowTest, ALineBreakInAFieldIsNeverSentNorSaved) {
  const std::string file = "A\r\nX-Injected: 1|SK|b|http://s";
  std::ofstream(dir_.path() / "qnconfig.ini", std::ios::binary) << file;
  MainWindow window(client_, Environment());
  ASSERT_TRUE(window.OnWindowCreated());
  EXPECT_EQ(client_.accessKey(), "");  // the client never holds it

  // The upload refuses before anything else, even with no picture.
  window.OnUploadClicked();
  EXPECT_FALSE(window.IsUploading());
  EXPECT_EQ(Find<QPlainTextEdit>(window, "编辑框_输出框")->toPlainText(),
            U("\n========= 操作信息 ===========\n*设置中的 ID 含有换行符，不能使用。"
              "请删掉换行符后再上传。没有上传任何图片。\n"));

  // Typed into another field, it is refused at save too; the file stays.
  Find<QLineEdit>(window, "编辑框_id")->setText("AK");
  Find<QLineEdit>(window, "编辑框_site")->setText("http://s\r\n");
  window.close();
  EXPECT_EQ(FileText(dir_.path() / "qnconfig.ini"), file);
  ASSERT_EQ(warned_.size(), 1u);
  EXPECT_TRUE(warned_[0].contains("Site")) << warned_[0].toStdString();
  EXPECT_TRUE(warned_[0].contains(U("换行符"))) << warned_[0].toStdString();
}

// A settings file refused for what it is: the window warns at start with the
// words tessellon-cli prints, starts with empty fields, and leaves the file as
// it was when it closes; an account typed meanwhile is said to be lost.
TEST_F(MainWindowTest, ARefusedSettingsFileIsNamedAndNeverWrittenOver) {
  const fs::path path = SettingsFile();
  const std::string utf16(
      "\xFF\xFE"
      "A\0K\0|\0S\0K\0",
      12);
  struct Case {
    const char* label;
    std::function<void()> make;
    std::string refusal;  // after "设置文件 PATH "
    bool typed;           // an account is typed before the close
  } cases[] = {
      {"too large",
       [&] {
         std::ofstream(path).close();
         fs::resize_file(path, 30 << 20);
       },
       "太大（31457280 字节，最多 65536 字节），不能使用", true},
      {"UTF-16LE", [&] { std::ofstream(path, std::ios::binary) << utf16; },
       "是 UTF-16LE 编码的，不能使用（请另存为 GBK 编码）", true},
      {"a folder", [&] { fs::create_directory(path); }, "是一个文件夹，不能使用", true},
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "是一个命名管道（FIFO），不能使用", true},
      {"a folder, nothing typed", [&] { fs::create_directory(path); }, "是一个文件夹，不能使用",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(path);
    c.make();
    const fs::file_type type = fs::symlink_status(path).type();
    const std::uintmax_t size = type == fs::file_type::regular ? fs::file_size(path) : 0;
    warned_.clear();
    {
      QiniuClient client;
      MainWindow window(client, Environment());
      ASSERT_TRUE(window.OnWindowCreated());
      ASSERT_EQ(warned_.size(), 1u);
      EXPECT_EQ(warned_[0], U("提示|设置文件 " + path.string() + " " + c.refusal +
                              "。程序不读取也不改写这个文件，在窗口中填写的账号不会保存。"));
      EXPECT_EQ(Find<QLineEdit>(window, "编辑框_id")->text(), "");
      EXPECT_EQ(client.accessKey(), "");
      if (c.typed) Find<QLineEdit>(window, "编辑框_id")->setText("AK");
      window.close();
    }
    EXPECT_EQ(fs::symlink_status(path).type(), type);
    if (type == fs::file_type::regular) {
      EXPECT_EQ(fs::file_size(path), size);
      if (size < 100) {
        EXPECT_EQ(FileText(path), utf16);
      }
    }
    if (c.typed) {
      ASSERT_EQ(warned_.size(), 2u);
      EXPECT_EQ(warned_[1], U("提示|设置未保存：设置文件 " + path.string() + " " + c.refusal +
                              "，原来的文件保持不变。"));
    } else {
      EXPECT_EQ(warned_.size(), 1u);
    }
  }
  EXPECT_TRUE(informed_.empty());
}

TEST_F(MainWindowTest, ASiteThatIsNoAddressUploadsNothing) {
  ASSERT_TRUE(SaveSettingsFile(dir_.path() / "qnconfig.ini", {"AK", "SK", "b", "cdn.example.com"}));
  MainWindow window(client_, Environment());
  ASSERT_TRUE(window.OnWindowCreated());
  window.OnFileDropped(
      {testing::WritePicture(dir_.path() / "banner.png", testing::MakePng(60, 1200))});
  EXPECT_TRUE(window.WaitForDrop());
  auto* output = Find<QPlainTextEdit>(window, "编辑框_输出框");
  window.OnUploadClicked();
  window.WaitForUpload();
  // The plan's notice and nothing else: no upload was tried.
  EXPECT_EQ(output->toPlainText(),
            U("\n========= 操作信息 ===========\n*Site 网址无效：请填以 http:// 或 https:// "
              "开头的网址，例如 https://cdn.example.com。没有上传任何图片。\n"));
  window.close();
}

TEST_F(MainWindowTest, EnvironmentChoosesHostsAndACertificateFileThatCanBeUsed) {
  ASSERT_TRUE(SaveSettingsFile(dir_.path() / "qnconfig.ini", {"AK", "SK", "b", "http://s"}));
  std::ofstream(dir_.path() / "key.pem") << "-----BEGIN PRIVATE KEY-----\n";
  std::ofstream(dir_.path() / "cut.pem") << "-----BEGIN CERTIFICATE-----\nMIIBfTCCASOgAwIBAgIU\n";
  auto hosts = [](std::string upload, std::string rs, std::string rsf) {
    ServiceEnvironment service;
    service.uploadHost = std::move(upload);
    service.rsHost = std::move(rs);
    service.rsfHost = std::move(rsf);
    // Read for hosts the client does not have yet: they change nothing here.
    service.ucHost = "uc.example";
    service.fusionHost = "fusion.example";
    return service;
  };
  auto caFile = [](const fs::path& file) {
    ServiceEnvironment service;
    service.caFile = file.string();
    return service;
  };
  struct Case {
    const char* label;
    ServiceEnvironment service;
    const char* uploadHost;
    const char* resourceHost;
    const char* listingHost;
    const char* warning;  // part of the one warning at start, or nullptr for none
  } cases[] = {
      {"nothing set", {}, kDefaultUploadHost, kResourceManagementHost, kListingHost, nullptr},
      {"every host", hosts("http://127.0.0.1:9001", "http://127.0.0.1:9002", "rsf.example"),
       "http://127.0.0.1:9001", "http://127.0.0.1:9002", "rsf.example", nullptr},
      {"only the upload host", hosts("up.example", "", ""), "up.example", kResourceManagementHost,
       kListingHost, nullptr},
      {"a certificate file that is missing", caFile(dir_.path() / "missing.pem"),
       kDefaultUploadHost, kResourceManagementHost, kListingHost, "找不到证书文件"},
      {"a file without a certificate", caFile(dir_.path() / "key.pem"), kDefaultUploadHost,
       kResourceManagementHost, kListingHost, "没有 PEM 格式的证书"},
      {"a certificate cut off", caFile(dir_.path() / "cut.pem"), kDefaultUploadHost,
       kResourceManagementHost, kListingHost, "中第 1 段 PEM 内容不完整或已损坏"},
  };
  for (const Case& c : cases) {
    warned_.clear();
    QiniuClient client;
    WindowEnvironment env = Environment();
    env.service = c.service;
    MainWindow window(client, env);
    // A file that cannot be used is reported, and the window starts all the same.
    ASSERT_TRUE(window.OnWindowCreated()) << c.label;
    EXPECT_EQ(client.uploadHost(), c.uploadHost) << c.label;
    EXPECT_EQ(client.resourceHost(), c.resourceHost) << c.label;
    EXPECT_EQ(client.listingHost(), c.listingHost) << c.label;
    EXPECT_EQ(client.accessKey(), "AK") << c.label;
    EXPECT_EQ(client.connection().caBundle, nullptr) << c.label;
    if (c.warning == nullptr) {
      EXPECT_TRUE(warned_.empty()) << c.label;
    } else {
      ASSERT_EQ(warned_.size(), 1u) << c.label;
      EXPECT_TRUE(warned_[0].contains(U(c.warning))) << warned_[0].toStdString();
      EXPECT_TRUE(warned_[0].contains(QString::fromStdString(c.service.caFile)))
          << warned_[0].toStdString();
      EXPECT_TRUE(warned_[0].contains("TESSELLON_CA_FILE")) << warned_[0].toStdString();
    }
    window.close();
  }
}

TEST_F(MainWindowTest, SecondCopyShowsItsNoticeAndTouchesNothing) {
  auto first = std::make_unique<MainWindow>(client_, Environment());
  ASSERT_TRUE(first->OnWindowCreated());
  std::ofstream(dir_.path() / "temp" / "strip.png") << "x";
  ASSERT_TRUE(SaveSettingsFile(dir_.path() / "qnconfig.ini", {"AK", "SK", "b", "s"}));

  QiniuClient secondClient;
  {
    MainWindow second(secondClient, Environment());
    EXPECT_FALSE(second.OnWindowCreated());
    ASSERT_EQ(informed_.size(), 1u);
    EXPECT_EQ(informed_[0], U("友情提醒:|请不要多开"));
    second.close();
  }
  // The first copy's working folder and settings file are untouched.
  EXPECT_TRUE(fs::exists(dir_.path() / "temp" / "strip.png"));
  EXPECT_EQ(FileText(dir_.path() / "qnconfig.ini"), "AK|SK|b|s");

  // Once the first copy has gone, a new start runs normally.
  first->close();
  first.reset();
  MainWindow next(client_, Environment());
  EXPECT_TRUE(next.OnWindowCreated());
  EXPECT_EQ(informed_.size(), 1u);
}

}  // namespace
}  // namespace tessellon
