// The account fields and the environment of the window, on Qt's offscreen
// platform against the storage emulator: the window reaches the emulator only
// through the TESSELLON_* variables, as a user trying it would point it there,
// and its account only through what is typed into its fields.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdlib>
#include <fstream>

#include "app/config/service_environment.h"
#include "tests/app/picture_files.h"
#include "tests/app/window_test_support.h"
#include "tests/support/emulator_fixture.h"
#include "tests/support/file_text.h"
#include "tests/support/test_certificate.h"
#include "window/main_window.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::U;

class WindowAccountTest : public testing::WindowTestOn<testing::EmulatorTest> {
 protected:
  void SetUp() override {
    WindowTestOn::SetUp();
    if (HasFatalFailure()) return;
    site_ = Site();
    settingsFile_ = SettingsFile();
  }

  void TearDown() override {
    if (window_) window_->close();
  }

  // Starts the window as main does, with the variables naming the emulator as
  // every host (and `caFile` as the certificate file when not empty) set while
  // the environment is read.
  void StartWindow(const std::string& caFile = "") {
    const std::string host = emulator_->serviceHost();
    setenv(kUploadHostVariable, host.c_str(), 1);
    setenv(kRsHostVariable, host.c_str(), 1);
    setenv(kRsfHostVariable, host.c_str(), 1);
    if (!caFile.empty()) setenv(kCaFileVariable, caFile.c_str(), 1);
    WindowEnvironment env = BaseEnvironment();
    env.warn = [this](const QString& caption, const QString& text) {
      warned_.push_back(caption + "|" + text);
    };
    env.service = ReadServiceEnvironment();
    for (const char* name :
         {kUploadHostVariable, kRsHostVariable, kRsfHostVariable, kCaFileVariable}) {
      unsetenv(name);
    }
    window_ = std::make_unique<MainWindow>(client_, env);
    ASSERT_TRUE(window_->OnWindowCreated());
  }

  void Type(const char* field, const std::string& text) {
    window_->findChild<QLineEdit*>(QString::fromUtf8(field))->setText(U(text));
  }
  void TypeAccount(const std::string& accessKey, const std::string& secretKey,
                   const std::string& bucket, const std::string& site) {
    Type("编辑框_id", accessKey);
    Type("编辑框_sec", secretKey);
    Type("编辑框_Bucket", bucket);
    Type("编辑框_site", site);
  }
  QString Output() { return testing::OutputOf(*window_); }
  void DropAndUpload(const std::string& name) {
    window_->OnFileDropped({testing::WritePicture(dir_.path() / name, testing::MakePng(300, 400))});
    EXPECT_TRUE(window_->WaitForDrop());
    window_->OnUploadClicked();
    window_->WaitForUpload();
  }
  bool Stored(const std::string& key) {
    std::string content;
    return emulator_->Fetch(key, &content);
  }
  std::string AccountLine(const std::string& secretKey, const std::string& site) {
    const testing::EmulatorAccount& a = emulator_->account();
    return a.accessKey + "|" + secretKey + "|" + a.bucket + "|" + site;
  }

  fs::path settingsFile_;
  std::string site_;
  std::unique_ptr<MainWindow> window_;
  std::vector<QString> warned_;
};

TEST_F(WindowAccountTest, KeysTypedIntoANewWindowAreUsedByTheNextUploadAndKept) {
  // A new user: no settings file; the certificate file only shows that the
  // variable reached the client (the emulator is reached over plain HTTP).
  testing::TestCertificate certificate;
  ASSERT_TRUE(certificate.made());
  StartWindow(certificate.certFile());
  EXPECT_EQ(client_.uploadHost(), emulator_->serviceHost());
  EXPECT_EQ(client_.resourceHost(), emulator_->serviceHost());
  EXPECT_EQ(client_.listingHost(), emulator_->serviceHost());
  EXPECT_NE(client_.connection().caBundle, nullptr);
  EXPECT_EQ(client_.accessKey(), "");

  const testing::EmulatorAccount& a = emulator_->account();
  TypeAccount(a.accessKey, a.secretKey, a.bucket, site_);
  DropAndUpload("first.png");
  EXPECT_EQ(Output(), U("<img src=\"" + site_ +
                        "/first.png\" width=\"300\" height=\"400\" border=\"0\" vspace=\"0\" "
                        "hspace=\"0\" style=\"display:block;max-width:100%;height:auto\"/>\n"));
  EXPECT_TRUE(Stored("first.png"));
  EXPECT_EQ(window_->siteAddress(), site_);
  // Kept at once, before any close: a crash now loses nothing.
  EXPECT_EQ(FileText(settingsFile_), AccountLine(a.secretKey, site_));
  EXPECT_TRUE(warned_.empty());
}

// A settings file refused at start (here one saved as UTF-16) keeps its bytes
// through an upload with an account typed in, which is kept after every other
// upload, and through the close.
TEST_F(WindowAccountTest, ARefusedSettingsFileOutlivesAnUploadAndTheClose) {
  const std::string utf16(
      "\xFF\xFE"
      "A\0K\0|\0S\0K\0",
      12);
  std::ofstream(settingsFile_, std::ios::binary) << utf16;
  StartWindow();
  ASSERT_EQ(warned_.size(), 1u);
  EXPECT_TRUE(warned_[0].contains(U("是 UTF-16LE 编码的，不能使用"))) << warned_[0].toStdString();

  const testing::EmulatorAccount& a = emulator_->account();
  TypeAccount(a.accessKey, a.secretKey, a.bucket, site_);
  DropAndUpload("typed.png");
  EXPECT_TRUE(Stored("typed.png"));
  EXPECT_EQ(FileText(settingsFile_), utf16);
  window_->close();
  EXPECT_EQ(FileText(settingsFile_), utf16);
  ASSERT_EQ(warned_.size(), 2u);
  EXPECT_TRUE(warned_[1].startsWith(U("提示|设置未保存："))) << warned_[1].toStdString();
}

// A file's link pasted into a field is named before anything is sent, and
// never saved: the file keeps the account before it.
TEST_F(WindowAccountTest, AFieldHoldingALinkIsNamedAndNeverSaved) {
  StartWindow();
  const testing::EmulatorAccount& a = emulator_->account();
  TypeAccount(a.accessKey, a.secretKey, a.bucket, site_);
  DropAndUpload("first.png");
  ASSERT_TRUE(Stored("first.png"));
  const std::string saved = FileText(settingsFile_);

  TypeAccount("file:///home/me/shoe.png", a.secretKey, a.bucket, site_);
  DropAndUpload("banner.png");
  EXPECT_FALSE(window_->IsUploading());
  EXPECT_EQ(Output(), U("\n========= 操作信息 ===========\n*ID 中含有账号不会有的字符（只能是字母、"
                        "数字、- 和 _），不能使用。没有上传任何图片。\n"));
  EXPECT_FALSE(Stored("banner.png"));
  window_->close();
  EXPECT_EQ(FileText(settingsFile_), saved);
  ASSERT_FALSE(warned_.empty());
  EXPECT_EQ(warned_.back(), U("提示|设置未保存：ID 中含有账号不会有的字符（只能是字母、数字、- 和 "
                              "_），原来的文件保持不变。"));
}

TEST_F(WindowAccountTest, EmptyFieldsAreNamedAndNothingIsSent) {
  StartWindow();
  const testing::EmulatorAccount& a = emulator_->account();
  struct Case {
    std::string accessKey, secretKey, bucket;
    const char* notice;
  } cases[] = {
      {"", "", "", "请先填写 ID、Secret 和 Bucket"},
      {a.accessKey, "", a.bucket, "请先填写 Secret"},
      {"", a.secretKey, "", "请先填写 ID 和 Bucket"},
      {a.accessKey, "", "", "请先填写 Secret 和 Bucket"},
  };
  for (const Case& c : cases) {
    TypeAccount(c.accessKey, c.secretKey, c.bucket, site_);
    DropAndUpload("banner.png");
    EXPECT_FALSE(window_->IsUploading());
    EXPECT_EQ(Output(), U(std::string("\n========= 操作信息 ===========\n*") + c.notice +
                          "。没有上传任何图片。\n"))
        << c.notice;
  }
  EXPECT_EQ(emulator_->Log(), "[]");  // not one request reached the service
  EXPECT_FALSE(fs::exists(settingsFile_));
}

TEST_F(WindowAccountTest, SettingsAreRewrittenOnlyAfterChangedFieldsStoredAPicture) {
  const testing::EmulatorAccount& a = emulator_->account();
  ASSERT_TRUE(WriteSettingsFile(settingsFile_, site_));
  const std::string original = AccountLine(a.secretKey, site_);
  StartWindow();

  // A mistyped secret: the service refuses, and the file keeps the old one.
  Type("编辑框_sec", "mistyped");
  DropAndUpload("one.png");
  EXPECT_FALSE(Stored("one.png"));
  EXPECT_TRUE(Output().contains(U("上传中止"))) << Output().toStdString();
  EXPECT_EQ(FileText(settingsFile_), original);

  // Mended, and another site: stored, and written.
  const std::string site = site_ + "/pictures";
  Type("编辑框_sec", a.secretKey);
  Type("编辑框_site", site);
  DropAndUpload("two.png");
  EXPECT_TRUE(Stored("two.png"));
  EXPECT_EQ(FileText(settingsFile_), AccountLine(a.secretKey, site));

  // The same fields again change nothing, so nothing is written.
  fs::remove(settingsFile_);
  DropAndUpload("three.png");
  EXPECT_TRUE(Stored("three.png"));
  EXPECT_FALSE(fs::exists(settingsFile_));

  // Closing writes the fields as ever.
  window_->close();
  EXPECT_EQ(FileText(settingsFile_), AccountLine(a.secretKey, site));
  EXPECT_TRUE(warned_.empty());
}

}  // namespace
}  // namespace tessellon
