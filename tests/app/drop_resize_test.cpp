// Taking a dropped picture and resizing it, without the window.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/present/command_messages.h"
#include "app/present/workspace_text.h"
#include "app/workspace/drop_command.h"
#include "app/workspace/resize_command.h"
#include "app/workspace/working_folder.h"
#include "platform/file_io.h"
#include "platform/temporary_folder.h"
#include "tests/app/picture_files.h"
#include "tests/imaging/crafted_pictures.h"

namespace tessellon {
namespace {

// What the output box shows for an outcome: the flows return values, and
// these words are what the user reads of them.
std::string Words(const DropOutcome& outcome) { return DropText(outcome); }
std::string Words(const ResizeOutcome& outcome) { return ResizeText(outcome); }

namespace fs = std::filesystem;
using testing::MakePng;
using testing::SizeOf;
using testing::WritePicture;

class DropResizeTest : public ::testing::Test {
 protected:
  fs::path Temp() const { return dir_.path() / "temp"; }
  WorkingPicture Drop(const fs::path& file) {
    DropOutcome outcome = DropPicture({file}, Temp());
    EXPECT_TRUE(outcome.picture.has_value());
    return outcome.picture.value_or(WorkingPicture());
  }
  TemporaryFolder dir_;
};

TEST_F(DropResizeTest, DropReportsSizeProposesCountAndEmptiesTheWorkingFolder) {
  fs::create_directories(Temp() / "old");
  std::ofstream(Temp() / "old" / "old_1.png") << "x";
  fs::path file = WritePicture(dir_.path() / "banner.jpg", MakePng(640, 1200));

  DropOutcome outcome = DropPicture({file}, Temp());
  ASSERT_TRUE(outcome.picture);
  EXPECT_EQ(outcome.picture->pictureName, "banner");
  EXPECT_EQ(outcome.picture->pictureExtension, ".jpg");
  EXPECT_EQ(outcome.picture->sourceWidth, 640);
  EXPECT_EQ(outcome.picture->sourceHeight, 1200);
  EXPECT_EQ(outcome.picture->width, 640);  // the size of what the picture box holds
  EXPECT_EQ(outcome.picture->height, 1200);
  EXPECT_EQ(outcome.picture->data, ReadWholeFile(file));
  EXPECT_FALSE(outcome.picture->resized);
  EXPECT_EQ(Words(outcome), "\r\n========= 图片信息 ===========\r\n图片宽度:640\r\n图片高度：1200");
  EXPECT_EQ(outcome.sliceCount, 3);
  EXPECT_EQ(DropStatus(outcome), "");
  EXPECT_TRUE(fs::is_directory(Temp()));
  EXPECT_TRUE(fs::is_empty(Temp()));
}

// The window reads a drop off its GUI thread: the read alone leaves the
// working folder as it was (its thread settles it once the picture is taken),
// and a stopped read takes nothing.
TEST_F(DropResizeTest, ReadingADropTouchesNoFolderAndAStoppedReadTakesNothing) {
  fs::create_directories(Temp());
  std::ofstream(Temp() / "old.png") << "x";
  const fs::path file = WritePicture(dir_.path() / "banner.png", MakePng(640, 1200));

  std::stop_source stop;
  DropOutcome read = ReadDroppedPicture({file}, stop.get_token());
  ASSERT_TRUE(read.picture);
  EXPECT_EQ(read.picture->sourceHeight, 1200);
  EXPECT_TRUE(fs::exists(Temp() / "old.png"));
  SettleDroppedPicture(read, Temp());
  EXPECT_TRUE(fs::is_empty(Temp()));

  std::ofstream(Temp() / "old.png") << "x";
  stop.request_stop();
  DropOutcome stopped = ReadDroppedPicture({file}, stop.get_token());
  EXPECT_FALSE(stopped.picture);
  EXPECT_EQ(stopped.notice.code, ReasonCode::kStopped);
  SettleDroppedPicture(stopped, Temp());
  EXPECT_TRUE(fs::exists(Temp() / "old.png"));
}

TEST_F(DropResizeTest, ProposedCountsAndTheShortPictureNotice) {
  struct Case {
    int height;
    const char* count;
    bool notice;
  } cases[] = {{500, "1", true}, {501, "2", false}, {1000, "3", false}, {1500, "4", false}};
  for (const Case& c : cases) {
    fs::path file = WritePicture(dir_.path() / "p.png", MakePng(20, c.height));
    DropOutcome outcome = DropPicture({file}, Temp());
    EXPECT_EQ(std::to_string(outcome.sliceCount), c.count) << c.height;
    EXPECT_EQ(DropStatus(outcome), c.notice ? "图片高度小于500，无需切片" : "") << c.height;
  }
}

// A file that is no picture is refused with its reason and touches nothing: the
// caller keeps its picture, the working folder keeps its files, and no page
// can be published from a text file or a missing one.
TEST_F(DropResizeTest, FilesThatAreNoPictureAreRefused) {
  std::ofstream(dir_.path() / "notes.txt") << "not a picture";
  std::ofstream(dir_.path() / "empty.png").flush();
  fs::create_directories(dir_.path() / "folder.png");
  ASSERT_EQ(mkfifo((dir_.path() / "pipe.png").c_str(), 0600), 0);
  struct Case {
    const char* name;
    ReasonCode code;
    const char* words;
  } cases[] = {
      {"notes.txt", ReasonCode::kNotAPicture, "*不是可以识别的图片，没有加载：notes.txt\r\n"},
      {"empty.png", ReasonCode::kNotAPicture, "*不是可以识别的图片，没有加载：empty.png\r\n"},
      {"missing.png", ReasonCode::kNotAFile, "*文件不存在，没有加载：missing.png\r\n"},
      {"folder.png", ReasonCode::kNotAFile, "*不是文件，没有加载：folder.png\r\n"},
      {"pipe.png", ReasonCode::kNotAFile, "*不是文件，没有加载：pipe.png\r\n"},
  };
  fs::create_directories(Temp());
  std::ofstream(Temp() / "keep.png") << "x";
  for (const Case& c : cases) {
    DropOutcome outcome = DropPicture({dir_.path() / c.name}, Temp());
    EXPECT_FALSE(outcome.picture) << c.name;
    EXPECT_EQ(outcome.notice.code, c.code) << c.name;
    EXPECT_EQ(Words(outcome), std::string("\r\n========= 操作信息 ===========\r\n") + c.words);
    EXPECT_EQ(DropStatus(outcome), "") << c.name;
    EXPECT_EQ(outcome.sliceCount, 0) << c.name;
  }
  EXPECT_TRUE(fs::exists(Temp() / "keep.png"));
}

// Several files: the first picture among them is taken, those refused before
// it named, those after it queued unread, to be published after it.
TEST_F(DropResizeTest, SeveralFilesTakeTheFirstPictureAndQueueTheRest) {
  fs::path first = WritePicture(dir_.path() / "first.png", MakePng(30, 40));
  fs::path second = WritePicture(dir_.path() / "second.png", MakePng(50, 60));
  std::ofstream(dir_.path() / "notes.txt") << "not a picture";
  const fs::path notes = dir_.path() / "notes.txt";
  fs::create_directories(Temp());
  std::ofstream(Temp() / "old.png") << "x";

  DropOutcome outcome = DropPicture({notes, first, second, notes}, Temp());
  ASSERT_TRUE(outcome.picture);
  EXPECT_EQ(outcome.picture->pictureName, "first");
  EXPECT_EQ(outcome.file, first);
  ASSERT_EQ(outcome.skipped.size(), 1u);
  EXPECT_EQ(outcome.skipped[0].notice.code, ReasonCode::kNotAPicture);
  EXPECT_EQ(outcome.queued, (std::vector<fs::path>{second, notes}));
  EXPECT_EQ(Words(outcome),
            "\r\n========= 操作信息 ===========\r\n*不是可以识别的图片，没有加载：notes.txt\r\n"
            "\r\n========= 操作信息 ===========\r\n*共 3 张图片，上传时依次发布：first.png、"
            "second.png、notes.txt\r\n"
            "\r\n========= 图片信息 ===========\r\n图片宽度:30\r\n图片高度：40");
  EXPECT_FALSE(fs::exists(Temp() / "old.png"));  // a picture was taken

  // None of them a picture: each named, nothing taken, the folder kept.
  std::ofstream(Temp() / "old.png") << "x";
  outcome = DropPicture({notes, dir_.path() / "missing.png"}, Temp());
  EXPECT_FALSE(outcome.picture);
  EXPECT_TRUE(outcome.queued.empty());
  EXPECT_EQ(Words(outcome),
            "\r\n========= 操作信息 ===========\r\n*不是可以识别的图片，没有加载：notes.txt\r\n"
            "\r\n========= 操作信息 ===========\r\n*文件不存在，没有加载：missing.png\r\n");
  EXPECT_TRUE(fs::exists(Temp() / "old.png"));
}

TEST_F(DropResizeTest, PathsCodePage936CannotHoldAreRefused) {
  fs::path file = WritePicture(dir_.path() / "pic\u2400.png", MakePng(30, 40));
  fs::create_directories(Temp());
  std::ofstream(Temp() / "keep.png") << "x";
  DropOutcome outcome = DropPicture({file}, Temp());
  EXPECT_FALSE(outcome.picture);
  EXPECT_NE(Words(outcome).find("无法处理的字符"), std::string::npos);
  EXPECT_NE(Words(outcome).find(file.string()), std::string::npos);
  EXPECT_EQ(outcome.sliceCount, 0);
  EXPECT_TRUE(fs::exists(Temp() / "keep.png"));  // nothing of the old state is touched
}

TEST_F(DropResizeTest, HugeFilesAreNotReadIntoMemory) {
  fs::path file = dir_.path() / "huge.bmp";
  { std::ofstream(file) << "BM"; }
  fs::resize_file(file, kMaxPictureFileBytes + 1);  // sparse: takes no disk space
  DropOutcome outcome = DropPicture({file}, Temp());
  EXPECT_FALSE(outcome.picture);
  EXPECT_EQ(outcome.notice.code, ReasonCode::kTooLarge);
  EXPECT_NE(Words(outcome).find("文件太大"), std::string::npos);
}

TEST_F(DropResizeTest, ProportionalResizesKeepTheDroppedProportions) {
  WorkingPicture picture = Drop(WritePicture(dir_.path() / "shoe.png", MakePng(800, 1200)));
  struct Step {
    const char* width;
    const char* height;
    const char* size;
    const char* count;
  } steps[] = {{"400", "600", "400x600", "2"},
               {"333", "499", "333x499", "1"},
               // From the dropped 800 x 1200, not from the picture shown.
               {"200", "300", "200x300", "1"}};
  for (const Step& s : steps) {
    ResizeOutcome outcome =
        ResizeWorkingPicture(picture, ResizeMode::kProportional, s.width, "", Temp());
    EXPECT_TRUE(outcome.resized);
    EXPECT_FALSE(outcome.pictureMissing);
    EXPECT_EQ(outcome.heightField, s.height);
    EXPECT_EQ(SizeOf(picture.data), s.size);
    EXPECT_EQ(std::to_string(picture.width) + "x" + std::to_string(picture.height), s.size);
    EXPECT_EQ(std::to_string(outcome.sliceCount), s.count);
    EXPECT_EQ(Words(outcome), std::string(messages::kResetNotice) +
                                  "\r\n========= 修改图片成功 ===========\r\n修改图片尺寸=真\r\n"
                                  "图片宽度:" +
                                  s.width + "\r\n图片高度：" + s.height + "\r\n");
    // The working folder holds exactly the resized copy, a PNG file.
    fs::path copy = Temp() / "shoe.png";
    EXPECT_EQ(ReadWholeFile(copy), picture.data);
    EXPECT_EQ(std::distance(fs::directory_iterator(Temp()), fs::directory_iterator()), 1);
    EXPECT_EQ(picture.sourceWidth, 800);
    EXPECT_EQ(picture.sourceHeight, 1200);
  }
  EXPECT_TRUE(picture.resized);
}

TEST_F(DropResizeTest, FreeResizeUsesBothFields) {
  WorkingPicture picture = Drop(WritePicture(dir_.path() / "shoe.png", MakePng(800, 1200)));
  ResizeOutcome outcome = ResizeWorkingPicture(picture, ResizeMode::kFree, "500", "1000", Temp());
  EXPECT_TRUE(outcome.resized);
  EXPECT_EQ(outcome.heightField, "");
  EXPECT_EQ(SizeOf(picture.data), "500x1000");
  EXPECT_EQ(outcome.sliceCount, 3);
  EXPECT_NE(Words(outcome).find("修改图片尺寸==真\r\n图片宽度:500\r\n图片高度：1000\r\n"),
            std::string::npos);
}

TEST_F(DropResizeTest, ResizesThatCannotWorkLeaveThePictureAsItWas) {
  WorkingPicture picture = Drop(WritePicture(dir_.path() / "shoe.png", MakePng(80, 120)));
  const Bytes before = picture.data;
  struct Case {
    ResizeMode mode;
    const char* width;
    const char* height;
    const char* reason;
  } cases[] = {
      {ResizeMode::kFree, "0", "10", "必须是大于0的整数"},
      {ResizeMode::kFree, "abc", "10", "必须是大于0的整数"},
      {ResizeMode::kFree, "-5", "-5", "必须是大于0的整数"},
      {ResizeMode::kFree, "10", "", "必须是大于0的整数"},
      {ResizeMode::kProportional, "", "", "必须是大于0的整数"},
      {ResizeMode::kFree, "100000", "100000", "图片太大"},
      {ResizeMode::kProportional, "2000000000", "", "图片太大"},
  };
  for (const Case& c : cases) {
    ResizeOutcome outcome = ResizeWorkingPicture(picture, c.mode, c.width, c.height, Temp());
    EXPECT_FALSE(outcome.resized) << c.width << "x" << c.height;
    EXPECT_NE(Words(outcome).find(c.reason), std::string::npos) << Words(outcome);
    EXPECT_EQ(Words(outcome).find("修改图片成功"), std::string::npos);
    EXPECT_EQ(outcome.sliceCount, 0);
    EXPECT_EQ(picture.data, before);
    EXPECT_EQ(picture.width, 80);
    EXPECT_EQ(picture.height, 120);
    EXPECT_FALSE(picture.resized);
  }

  // Bytes that are no picture are not "resized" into a black pixel.
  WorkingPicture notPicture = picture;
  const std::string words = "not a picture";
  notPicture.data = Bytes(words.begin(), words.end());
  for (const char* size : {"10", "1"}) {
    ResizeOutcome outcome = ResizeWorkingPicture(notPicture, ResizeMode::kFree, size, size, Temp());
    EXPECT_FALSE(outcome.resized) << size;
    EXPECT_NE(Words(outcome).find("图片无法识别"), std::string::npos);
  }

  // Bytes that merely name a picture file are no picture either.
  fs::path other = WritePicture(dir_.path() / "other.png", MakePng(30, 30));
  WorkingPicture namesAFile = picture;
  const std::string otherPath = other.string();
  namesAFile.data = Bytes(otherPath.begin(), otherPath.end());
  ResizeOutcome outcome = ResizeWorkingPicture(namesAFile, ResizeMode::kFree, "10", "10", Temp());
  EXPECT_FALSE(outcome.resized);

  // A real picture may be made one pixel small.
  outcome = ResizeWorkingPicture(picture, ResizeMode::kFree, "1", "1", Temp());
  EXPECT_TRUE(outcome.resized);
  EXPECT_EQ(SizeOf(picture.data), "1x1");
}

// The picture box keeps the very bytes of the resized copy, a picture without
// alpha: what was transparent is white.
TEST_F(DropResizeTest, AResizedPictureWithAlphaIsKeptOverWhite) {
  ImageObject source;
  source.Adopt(testing::MakePicture(40, 60, [](int x, int y) {
    return y < 30 ? 0x00FF0000u : testing::Distinct(x, y);  // transparent red on top
  }));
  WorkingPicture picture =
      Drop(WritePicture(dir_.path() / "clear.png", source.EncodeToBytes(kEncodePng)));
  ResizeOutcome outcome = ResizeWorkingPicture(picture, ResizeMode::kFree, "20", "30", Temp());
  ASSERT_TRUE(outcome.resized) << Words(outcome);
  EXPECT_EQ(ReadWholeFile(Temp() / "clear.png"), picture.data);
  EXPECT_EQ(std::distance(fs::directory_iterator(Temp()), fs::directory_iterator()), 1);
  ImageObject kept;
  ASSERT_TRUE(kept.LoadFromBytes(picture.data));
  ASSERT_EQ(SizeOf(picture.data), "20x30");
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 20; ++x) {
      const std::uint32_t pixel = kept.Pixels().Row(y)[x];
      if (y < 15) {
        EXPECT_EQ(pixel, 0xFFFFFFFFu) << x << "," << y;
      } else {
        EXPECT_EQ(pixel >> 24, 0xFFu) << x << "," << y;
      }
    }
  }
}

// A copy that cannot be written leaves the picture box as it was (here, an
// earlier resize) and says so; the working folder keeps nothing half made. Any
// name the file system takes is written, however long.
TEST_F(DropResizeTest, ACopyThatCannotBeWrittenLeavesThePictureAsItWas) {
  WorkingPicture picture = Drop(WritePicture(dir_.path() / "shoe.png", MakePng(80, 120)));
  picture.pictureName = std::string(251, 'n');  // with ".png", the longest name
  ResizeOutcome outcome = ResizeWorkingPicture(picture, ResizeMode::kFree, "40", "60", Temp());
  ASSERT_TRUE(outcome.resized) << Words(outcome);
  EXPECT_EQ(ReadWholeFile(Temp() / (picture.pictureName + ".png")), picture.data);
  const Bytes before = picture.data;

  picture.pictureName += "n";  // one character too long
  outcome = ResizeWorkingPicture(picture, ResizeMode::kFree, "20", "30", Temp());
  EXPECT_FALSE(outcome.resized);
  EXPECT_EQ(Words(outcome), std::string(messages::kResetNotice) +
                                "\r\n========= 修改图片失败 ===========\r\n*" +
                                "无法写入临时文件夹，图片没有修改。\r\n");
  EXPECT_EQ(outcome.sliceCount, 0);
  EXPECT_EQ(picture.data, before);
  EXPECT_EQ(picture.width, 40);
  EXPECT_EQ(picture.height, 60);
  EXPECT_TRUE(fs::is_empty(Temp()));
}

// A file whose header declares more than the file holds is found damaged on the
// drop, from its header alone; one cut short after its header measures, and the
// resize, which decodes it, refuses it as damaged.
TEST_F(DropResizeTest, DamagedPicturesAreReportedOnDropAndResize) {
  Bytes bomb = testing::WithJpegFrameSize(
      [] {
        ImageObject image;
        image.Adopt(testing::MakePicture(16, 16, testing::Distinct));
        return image.EncodeToBytes(kEncodeJpeg);
      }(),
      11000, 12000);
  DropOutcome dropped = DropPicture({WritePicture(dir_.path() / "bomb.jpg", bomb)}, Temp());
  ASSERT_TRUE(dropped.picture.has_value());
  EXPECT_TRUE(dropped.damaged());
  EXPECT_NE(Words(dropped).find("图片文件不完整或已损坏，不能使用：bomb.jpg"), std::string::npos)
      << Words(dropped);
  EXPECT_EQ(dropped.picture->width, 0);
  EXPECT_EQ(DropStatus(dropped), "图片文件不完整或已损坏");

  ImageObject image;
  image.Adopt(testing::MakePicture(60, 90, testing::Distinct));
  const Bytes jpeg = image.EncodeToBytes(kEncodeJpeg);
  WorkingPicture cut =
      Drop(WritePicture(dir_.path() / "cut.jpg", Bytes(jpeg.begin(), jpeg.end() - 100)));
  EXPECT_EQ(cut.width, 60);
  ResizeOutcome outcome = ResizeWorkingPicture(cut, ResizeMode::kFree, "30", "45", Temp());
  EXPECT_FALSE(outcome.resized);
  EXPECT_NE(
      Words(outcome).find("修改图片失败 ===========\r\n*图片文件不完整或已损坏，图片没有修改。"),
      std::string::npos)
      << Words(outcome);
}

TEST_F(DropResizeTest, EmptyPictureBoxAsksForThePictureAfterEmptyingTheFolder) {
  WorkingPicture nothing;
  fs::create_directories(Temp());
  std::ofstream(Temp() / "left.png") << "x";
  ResizeOutcome outcome =
      ResizeWorkingPicture(nothing, ResizeMode::kProportional, "400", "", Temp());
  EXPECT_TRUE(outcome.pictureMissing);
  EXPECT_FALSE(outcome.resized);
  EXPECT_EQ(Words(outcome), messages::kResetNotice);
  EXPECT_TRUE(fs::is_empty(Temp()));
}

}  // namespace
}  // namespace tessellon
