// tessellon-cli measure, slice and resize.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "crafted_pictures.h"
#include "imaging/image_object.h"
#include "imaging/picture_slicing.h"
#include "test_pictures.h"
#include "tests/support/cli_runner.h"
#include "tests/support/test_folders.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

class ImagingCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: CTest runs the tests of this file side by side.
    folder_ = fs::path(testing::BuildFolder()) /
              (std::string("imaging-cli-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ImageObject image;
    image.Adopt(testing::MakePicture(30, 10, testing::Distinct));
    Write(folder_ / "picture.png", image.EncodeToBytes(kEncodePng));
    Write(folder_ / "text.png", Bytes{'n', 'o', 't'});
  }
  void TearDown() override { fs::remove_all(folder_); }

  static void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--config", (folder_ / "none.ini").string()});
    std::ofstream(folder_ / "none.ini") << "";
    testing::ProgramRun run = testing::RunCliInProcess(args, folder_);
    out_.str(run.out);
    err_.str(run.err);
    return run.status;
  }
  std::string P(const char* name) { return (folder_ / name).string(); }

  fs::path folder_;
  std::ostringstream out_, err_;
};

TEST_F(ImagingCli, Measure) {
  EXPECT_EQ(Run({"measure", P("picture.png")}), 0);
  EXPECT_EQ(out_.str(), "30 10\n");
  EXPECT_EQ(Run({"measure", P("text.png")}), 1);
  EXPECT_NE(err_.str().find("不是可以识别的图片"), std::string::npos);
  EXPECT_EQ(Run({"measure", P("missing.png")}), 1);
  EXPECT_EQ(Run({"measure"}), 2);
}

TEST_F(ImagingCli, Slice) {
  ASSERT_EQ(Run({"slice", P("picture.png"), "3", P("out")}), 0) << err_.str();
  EXPECT_EQ(out_.str(), P("out/1.png") + "\n" + P("out/2.png") + "\n" + P("out/3.png") + "\n");
  EXPECT_TRUE(fs::exists(folder_ / "out" / "3.png"));
  ASSERT_EQ(Run({"slice", P("picture.png"), "4", P("cols"), "--columns"}), 0);
  EXPECT_EQ(Run({"slice", P("picture.png"), "11", P("x")}), 1);
  EXPECT_NE(err_.str().find("超过了图片的高度"), std::string::npos);
  EXPECT_EQ(Run({"slice", P("text.png"), "2", P("x")}), 1);
  EXPECT_EQ(Run({"slice", P("picture.png"), "1", P("x")}), 2);
  EXPECT_EQ(Run({"slice", P("picture.png"), "abc", P("x")}), 2);
  EXPECT_FALSE(fs::exists(folder_ / "x"));
}

// The strips are written as they are encoded, into a work folder inside
// OUTDIR, and take their names once all are made. A slice that fails part way
// (a PNG damaged in its last rows is found so only after earlier strips were
// written) leaves OUTDIR as it was: an earlier slice's strips untouched, no
// work folder, and no OUTDIR at all when it was not there. A strip that cannot
// take its name stops the command there, those before it written, as when
// each strip was written in turn.
TEST_F(ImagingCli, SliceThatFailsPartWayLeavesTheFolderAsItWas) {
  ImageObject image;
  image.Adopt(
      testing::MakePicture(64, 600, [](int x, int y) { return testing::Noise(x, y, true); }));
  Bytes late = image.EncodeToBytes(kEncodePng);
  for (std::size_t i = late.size() - 40; i < late.size() - 32; ++i) late[i] ^= 0x5A;
  Write(folder_ / "late.png", late);
  auto names = [](const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };

  fs::create_directories(folder_ / "out");
  for (const char* name : {"1.png", "2.png", "7.png"}) Write(folder_ / "out" / name, Bytes{'o'});
  EXPECT_EQ(Run({"slice", P("late.png"), "6", P("out")}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_NE(err_.str().find("图片文件不完整或已损坏"), std::string::npos) << err_.str();
  EXPECT_EQ(names(folder_ / "out"), (std::vector<std::string>{"1.png", "2.png", "7.png"}));
  EXPECT_EQ(fs::file_size(folder_ / "out" / "2.png"), 1u);
  EXPECT_EQ(Run({"slice", P("late.png"), "6", P("new/deeper")}), 1);
  EXPECT_FALSE(fs::exists(folder_ / "new"));

  // The picture whole: the strips replace the earlier ones, and only they are added.
  ASSERT_EQ(Run({"slice", P("picture.png"), "3", P("out")}), 0) << err_.str();
  EXPECT_EQ(names(folder_ / "out"), (std::vector<std::string>{"1.png", "2.png", "3.png", "7.png"}));
  EXPECT_GT(fs::file_size(folder_ / "out" / "2.png"), 1u);

  // A folder in the place of the second strip.
  fs::create_directories(folder_ / "blocked" / "2.png");
  EXPECT_EQ(Run({"slice", P("picture.png"), "3", P("blocked")}), 1);
  EXPECT_EQ(out_.str(), P("blocked/1.png") + "\n");
  EXPECT_NE(err_.str().find("无法写入文件 " + P("blocked/2.png")), std::string::npos) << err_.str();
  EXPECT_EQ(names(folder_ / "blocked"), (std::vector<std::string>{"1.png", "2.png"}));
  EXPECT_TRUE(fs::is_directory(folder_ / "blocked" / "2.png"));

  // OUTDIR a file: no folder can be made there.
  Write(folder_ / "file", Bytes{'f'});
  EXPECT_EQ(Run({"slice", P("picture.png"), "3", P("file")}), 1);
  EXPECT_NE(err_.str().find("无法创建目录 " + P("file")), std::string::npos) << err_.str();
  EXPECT_EQ(fs::file_size(folder_ / "file"), 1u);
}

TEST_F(ImagingCli, SliceInAFormatAndItsOptionErrors) {
  ASSERT_EQ(Run({"slice", P("picture.png"), "2", P("webp"), "--format", "webp", "--lossless"}), 0)
      << err_.str();
  EXPECT_EQ(out_.str(), P("webp/1.webp") + "\n" + P("webp/2.webp") + "\n");
  ASSERT_EQ(Run({"slice", P("picture.png"), "2", P("jpeg"), "--format", "JPEG", "--quality", "60"}),
            0);
  EXPECT_TRUE(fs::exists(folder_ / "jpeg" / "2.jpg"));
  // Each refused with a usage error (2) that names what is allowed; nothing is written.
  const struct {
    std::vector<std::string> options;
    const char* said;
  } errors[] = {{{"--format", "gif"}, "png、jpeg 或 webp"},
                {{"--lossless"}, "--format"},
                {{"--quality", "50"}, "--format"},
                {{"--format", "jpeg", "--lossless"}, "webp"},
                {{"--format", "png", "--quality", "50"}, "jpeg 或有损的 webp"},
                {{"--format", "webp", "--lossless", "--quality", "50"}, "有损的 webp"},
                {{"--format", "jpeg", "--quality", "0"}, ""},
                {{"--format", "jpeg", "--quality", "101"}, ""}};
  for (const auto& e : errors) {
    std::vector<std::string> args = {"slice", P("picture.png"), "2", P("x")};
    args.insert(args.end(), e.options.begin(), e.options.end());
    EXPECT_EQ(Run(args), 2) << e.options[0] << " " << e.options.back();
    EXPECT_NE(err_.str().find(e.said), std::string::npos) << err_.str();
  }
  EXPECT_FALSE(fs::exists(folder_ / "x"));
}

// --max-height takes COUNT's place: the fewest strips no longer than it, rows
// or columns, equal or smart; one strip when the picture fits.
TEST_F(ImagingCli, SliceByLargestLength) {
  auto sizes = [this](const char* folder, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
      std::ifstream in(folder_ / folder / (std::to_string(i) + ".png"), std::ios::binary);
      const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const PictureSize size = MeasurePicture(bytes);
      text += std::to_string(size.width) + "x" + std::to_string(size.height) + " ";
    }
    return text;
  };
  ASSERT_EQ(Run({"slice", P("picture.png"), P("whole"), "--max-height", "10"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), P("whole/1.png") + "\n");
  EXPECT_EQ(sizes("whole", 1), "30x10 ");
  ASSERT_EQ(Run({"slice", P("picture.png"), P("rows"), "--max-height", "3"}), 0);
  EXPECT_EQ(sizes("rows", 5), "30x2 30x2 30x2 30x2 30x2 ");  // 4 strips: 2, 2, 2 and 4
  ASSERT_EQ(Run({"slice", P("picture.png"), P("cols"), "--max-height", "8", "--columns", "--cuts",
                 "smart"}),
            0);
  EXPECT_EQ(sizes("cols", 5), "6x10 6x10 6x10 6x10 6x10 ");
  ASSERT_EQ(Run({"slice", P("picture.png"), "3", P("smart"), "--cuts", "smart"}), 0);
  EXPECT_EQ(sizes("smart", 3), "30x3 30x3 30x4 ");  // windows of no row: the equal cuts
  EXPECT_EQ(Run({"slice", P("text.png"), P("x"), "--max-height", "3"}), 1);
  EXPECT_NE(err_.str().find("不是可以识别的图片"), std::string::npos);
  EXPECT_EQ(Run({"slice", P("text.png"), "2", P("x"), "--cuts", "smart"}), 1);
  EXPECT_FALSE(fs::exists(folder_ / "x"));
}

TEST_F(ImagingCli, Resize) {
  ASSERT_EQ(Run({"resize", P("picture.png"), "15", "5", P("small.bmp")}), 0) << err_.str();
  EXPECT_EQ(fs::file_size(folder_ / "small.bmp"), 54u + 48 * 5);
  ASSERT_EQ(Run({"resize", P("picture.png"), "60", "20", P("big.bmp"), "--nearest"}), 0);
  EXPECT_EQ(Run({"resize", P("text.png"), "15", "5", P("bad.bmp")}), 1);
  EXPECT_FALSE(fs::exists(folder_ / "bad.bmp"));
  EXPECT_EQ(Run({"resize", P("picture.png"), "0", "5", P("bad.bmp")}), 2);
  EXPECT_EQ(Run({"resize", P("picture.png"), "100000", "100000", P("bad.bmp")}), 2);
  EXPECT_FALSE(fs::exists(folder_ / "bad.bmp"));

  ASSERT_EQ(Run({"resize", P("picture.png"), "1", "1", P("one.bmp")}), 0) << err_.str();
  EXPECT_EQ(fs::file_size(folder_ / "one.bmp"), 58u);
  // A file whose text names a picture is not a picture: the resize refuses it, and
  // so must the command, although measuring such bytes reads the named file.
  std::string name = P("picture.png");
  Write(folder_ / "name.txt", Bytes(name.begin(), name.end()));
  EXPECT_EQ(Run({"resize", P("name.txt"), "15", "5", P("bad.bmp")}), 1);
  EXPECT_NE(err_.str().find("不是可以识别的图片"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_ / "bad.bmp"));

  EXPECT_EQ(Run({"resize", P("picture.png"), "15", "5", P("missing/out.bmp")}), 1);
  EXPECT_NE(err_.str().find("无法写入文件"), std::string::npos) << err_.str();
}

// A JPEG cut short keeps its header: measuring decodes it to find the damage, as
// slicing and resizing do. A GIF whose header declares more pixels than its 43
// bytes could hold is found damaged from the header.
TEST_F(ImagingCli, DamagedPicturesAreRefusedByEveryCommand) {
  ImageObject image;
  image.Adopt(testing::MakePicture(40, 120, testing::Distinct));
  const Bytes jpeg = image.EncodeToBytes(kEncodeJpeg);
  Write(folder_ / "cut.jpg", Bytes(jpeg.begin(), jpeg.end() - 200));
  // A long one is resized as it is read: its damage shows after rows were written.
  image.Adopt(testing::MakePicture(40, 2000, testing::Distinct));
  const Bytes tall = image.EncodeToBytes(kEncodeJpeg);
  Write(folder_ / "tall-cut.jpg", Bytes(tall.begin(), tall.begin() + 2 * tall.size() / 3));
  Bytes gif = {'G', 'I',  'F',  '8',  '9',  'a',  0xF8, 0x2A, 0xE0, 0x2E, 0x80, 0,    0,    0, 0,
               0,   255,  255,  255,  0x2C, 0,    0,    0,    0,    0xF8, 0x2A, 0xE0, 0x2E, 0, 2,
               10,  0x84, 0x8F, 0xA9, 0xCB, 0xED, 0x0F, 0xA3, 0x9C, 0xB4, 0xDA, 0,    0x3B};
  Write(folder_ / "bomb.gif", gif);
  for (const char* name : {"cut.jpg", "tall-cut.jpg", "bomb.gif"}) {
    SCOPED_TRACE(name);
    const std::vector<std::vector<std::string>> commands = {
        {"measure", P(name)},
        {"slice", P(name), "2", P("strips")},
        {"resize", P(name), "10", "10", P("small.bmp")},
    };
    for (const auto& command : commands) {
      SCOPED_TRACE(command.front());
      EXPECT_EQ(Run(command), 1);
      EXPECT_EQ(out_.str(), "");
      EXPECT_NE(err_.str().find("图片文件不完整或已损坏"), std::string::npos) << err_.str();
    }
  }
  EXPECT_FALSE(fs::exists(folder_ / "strips"));
  // Nor any part of the resized file under another name.
  for (const auto& entry : fs::directory_iterator(folder_)) {
    EXPECT_EQ(entry.path().filename().string().find("small.bmp"), std::string::npos)
        << entry.path();
  }
}

// A PNG of a few dozen bytes claiming 134217728 x 1 pixels: every way of
// slicing it, smart cuts too, says it is damaged, as resizing does.
TEST_F(ImagingCli, AHeaderClaimingTheWidestPictureIsDamagedForSmartCutsToo) {
  Write(folder_ / "wide.png", testing::PngClaimingSize(std::uint32_t{1} << 27, 1));
  const std::vector<std::vector<std::string>> commands = {
      {"slice", P("wide.png"), "2", P("strips"), "--columns", "--cuts", "smart"},
      {"slice", P("wide.png"), P("strips"), "--max-height", "100000000", "--columns", "--cuts",
       "smart"},
      {"slice", P("wide.png"), "2", P("strips"), "--columns"},
      {"resize", P("wide.png"), "10", "10", P("small.bmp")},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[3] + " " + command.back());
    EXPECT_EQ(Run(command), 1);
    EXPECT_EQ(out_.str(), "");
    EXPECT_NE(err_.str().find("图片文件不完整或已损坏"), std::string::npos) << err_.str();
  }
  EXPECT_FALSE(fs::exists(folder_ / "strips"));
}

}  // namespace
}  // namespace tessellon
