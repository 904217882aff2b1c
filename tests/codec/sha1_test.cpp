#include "codec/sha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace tessellon {
namespace {

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string Hex(const Bytes& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

TEST(Sha1Test, Fips180Examples) {
  EXPECT_EQ(Hex(Sha1(B("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Hex(Sha1(B("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(Hex(Sha1(Bytes())), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Hex(Sha1(Bytes(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1Test, WordPacking) {
  EXPECT_EQ(BytesToWords(B("\x01\x02\x03\x04\x05")), (WordArray{0x01020304, 0x05000000}));
  EXPECT_EQ(WordsToBytes({0x01020304}), B("\x01\x02\x03\x04"));
}

// The same digest from Sha1Words, over the message packed into words, as from
// the bytes.
TEST(Sha1Test, WordsGiveTheDigestOfTheirBits) {
  WordArray abc = BytesToWords(B("abc"));
  EXPECT_EQ(Sha1Words(abc, 24),
            (Sha1Digest{0xa9993e36, 0x4706816a, 0xba3e2571, 0x7850c26c, 0x9cd0d89d}));
  // 56 bytes: the padding takes a block of its own.
  const Bytes fiftySix = B("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
  WordArray words = BytesToWords(fiftySix);
  const Sha1Digest digest = Sha1Words(words, 56 * 8);
  EXPECT_EQ(WordsToBytes(WordArray(digest.begin(), digest.end())), Sha1(fiftySix));
}

// The engines a test can run here: the portable code always, the processor's
// SHA instructions where it has them.
std::vector<Sha1Engine> EnginesHere() {
  std::vector<Sha1Engine> engines = {Sha1Engine::kPortable};
  if (Sha1EngineAvailable(Sha1Engine::kShaInstructions)) {
    engines.push_back(Sha1Engine::kShaInstructions);
  }
  return engines;
}

const char* EngineName(Sha1Engine engine) {
  return engine == Sha1Engine::kPortable ? "portable" : "SHA instructions";
}

// `data` hashed by `engine`, handed over in pieces of `piece` bytes (the last
// one shorter), from a copy placed one byte past an aligned address so that no
// block is read from where the allocator put it.
std::string HexInPieces(Sha1Engine engine, const Bytes& data, std::size_t piece) {
  Bytes shifted(data.size() + 1);
  std::copy(data.begin(), data.end(), shifted.begin() + 1);
  Sha1Hasher hasher(engine);
  for (std::size_t at = 0; at < data.size(); at += piece) {
    hasher.Update(shifted.data() + 1 + at, std::min(piece, data.size() - at));
  }
  return Hex(hasher.Finish());
}

// FIPS 180's examples on each engine, whole and in pieces; a hasher is empty
// again after Finish.
TEST(Sha1Test, Fips180ExamplesOnEveryEngine) {
  const struct {
    Bytes data;
    const char* digest;
  } cases[] = {
      {B("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {B("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {Bytes(), "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {Bytes(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (Sha1Engine engine : EnginesHere()) {
    SCOPED_TRACE(EngineName(engine));
    for (const auto& c : cases) {
      EXPECT_EQ(HexInPieces(engine, c.data, std::max<std::size_t>(c.data.size(), 1)), c.digest)
          << c.data.size() << " bytes";
      EXPECT_EQ(HexInPieces(engine, c.data, 7), c.digest) << c.data.size() << " bytes by 7";
    }
    Sha1Hasher hasher(engine);
    hasher.Update(B("some other message"));
    hasher.Finish();
    hasher.Update(B("abc"));
    EXPECT_EQ(Hex(hasher.Finish()), "a9993e364706816aba3e25717850c26c9cd0d89d");
  }
}

// Lengths around the padding's edges (55 bytes is the longest message that
// pads within its block) and a few megabytes.
const std::size_t kEdgeLengths[] = {0, 1, 55, 56, 63, 64, 65, 119, 120, 1000, 4159, 3000017};
// Pieces that split blocks anywhere.
const std::size_t kPieceSizes[] = {1, 3, 55, 63, 64, 65, 127, 4096 + 5};

Bytes RandomBytes(std::mt19937& random, std::size_t size) {
  Bytes data(size);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  return data;
}

// A message handed over in pieces of any size, or in place by pointer, has the
// digest of the whole message.
TEST(Sha1Test, PiecesOfAnySizeGiveTheWholeMessagesDigest) {
  std::mt19937 random(20240917);
  for (std::size_t length : kEdgeLengths) {
    const Bytes data = RandomBytes(random, length);
    Sha1Hasher whole(Sha1Engine::kPortable);
    whole.Update(data);
    const std::string expected = Hex(whole.Finish());
    EXPECT_EQ(Hex(Sha1(data)), expected) << length;
    EXPECT_EQ(Hex(Sha1(data.data(), data.size())), expected) << length;
    for (std::size_t piece : kPieceSizes) {
      if (length > 100000 && piece < 55) continue;  // megabytes byte by byte add nothing
      EXPECT_EQ(HexInPieces(Sha1Engine::kPortable, data, piece), expected)
          << length << " bytes in pieces of " << piece;
    }
  }
}

// The processor's SHA instructions give the portable code's digest for every
// length, whole and in pieces. Skipped where the processor lacks them; the
// portable code then serves every hash.
TEST(Sha1Test, ShaInstructionsMatchThePortableCode) {
  if (!Sha1EngineAvailable(Sha1Engine::kShaInstructions)) {
    GTEST_SKIP() << "this processor has no SHA instructions";
  }
  std::mt19937 random(7);
  for (std::size_t length : kEdgeLengths) {
    const Bytes data = RandomBytes(random, length);
    Sha1Hasher portable(Sha1Engine::kPortable);
    portable.Update(data);
    const std::string expected = Hex(portable.Finish());
    for (std::size_t piece : kPieceSizes) {
      if (length > 100000 && piece < 55) continue;
      EXPECT_EQ(HexInPieces(Sha1Engine::kShaInstructions, data, piece), expected)
          << length << " bytes in pieces of " << piece;
    }
    EXPECT_EQ(HexInPieces(Sha1Engine::kShaInstructions, data, std::max<std::size_t>(length, 1)),
              expected)
        << length << " bytes whole";
  }
}

// RFC 2202 test cases for HMAC-SHA1.
TEST(HmacSha1Test, Rfc2202Vectors) {
  struct Case {
    Bytes key, data;
    std::string digest;
  };
  const Case cases[] = {
      {Bytes(20, 0x0b), B("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {B("Jefe"), B("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {Bytes(20, 0xaa), Bytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {B("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15"
         "\x16\x17\x18\x19"),
       Bytes(50, 0xcd), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {Bytes(20, 0x0c), B("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {Bytes(80, 0xaa), B("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {Bytes(80, 0xaa),
       B("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
      // RFC 2104 with empty key and message.
      {Bytes(), Bytes(), "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(HmacSha1(c.key, c.data)), c.digest);
}

TEST(HmacSha1Test, Base64FormAndCodePage936Bytes) {
  // RFC 2202 case 2 as Base64.
  EXPECT_EQ(HmacSha1Base64("Jefe", "what do ya want for nothing?"), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
  Text sig = HmacSha1Base64("", "");
  EXPECT_EQ(sig.size(), 28u);
  EXPECT_EQ(sig.back(), '=');
  // "中文" signed over its code page 936 bytes D6 D0 CE C4, not over UTF-8.
  EXPECT_EQ(HmacSha1Base64("key", "\xD6\xD0\xCE\xC4"), "3xLBO/bFtqLAh4gsuGHAxc0wf70=");
  EXPECT_EQ(HmacSha1Base64("key", "\xE4\xB8\xAD\xE6\x96\x87"), "FEm/04NnTNaUDcXCRwRT8nhEVP8=");
}

#ifndef _WIN32
// Runs python3's hashlib and hmac over the given inputs (one hex line each) and
// returns their hex digests, one per line: a second, independent implementation.
std::vector<std::string> PythonDigests(const std::string& mode,
                                       const std::vector<std::pair<Bytes, Bytes>>& cases) {
  std::filesystem::path input =
      std::filesystem::temp_directory_path() /
      ("tessellon_sha1_" + std::to_string(::getpid()) + "_" + mode + ".txt");
  {
    std::ofstream file(input);
    for (const auto& [key, message] : cases) file << Hex(key) << " " << Hex(message) << "\n";
  }
  const std::string script =
      "import sys,hmac,hashlib\n"
      "for line in open(sys.argv[2]):\n"
      "    k,m=(bytes.fromhex(p) for p in line.split(' '))\n"
      "    print(hashlib.sha1(m).hexdigest() if sys.argv[1]=='sha1' else "
      "hmac.new(k,m,hashlib.sha1).hexdigest())\n";
  std::filesystem::path scriptPath = input;
  scriptPath += ".py";
  {
    std::ofstream file(scriptPath);
    file << script;
  }
  std::string command =
      "python3 '" + scriptPath.string() + "' " + mode + " '" + input.string() + "'";
  std::vector<std::string> lines;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
      std::string line(buffer);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      lines.push_back(line);
    }
    pclose(pipe);
  }
  std::filesystem::remove(input);
  std::filesystem::remove(scriptPath);
  return lines;
}
#endif

TEST(HmacSha1Test, AgreesWithPythonOnRandomInputs) {
#ifdef _WIN32
  GTEST_SKIP() << "python3 is a program of the build machine: the Windows build's tests, run "
                  "under Wine, cannot start it through popen";
#else
  std::mt19937 random(20240601);
  // Lengths around the block edges, keys around 64 bytes, and some long ones.
  const size_t edgeLengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 1000, 5000};
  std::vector<std::pair<Bytes, Bytes>> cases;
  auto randomBytes = [&](size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    return b;
  };
  for (int i = 0; i < 300; ++i) {
    size_t keyLength = (i % 3 == 0) ? edgeLengths[i % 14] : random() % 150;
    size_t messageLength = (i % 2 == 0) ? edgeLengths[(i / 2) % 14] : random() % 400;
    cases.emplace_back(randomBytes(keyLength), randomBytes(messageLength));
  }

  std::vector<std::string> hmacs = PythonDigests("hmac", cases);
  std::vector<std::string> hashes = PythonDigests("sha1", cases);
  ASSERT_EQ(hmacs.size(), cases.size()) << "python3 did not answer";
  ASSERT_EQ(hashes.size(), cases.size()) << "python3 did not answer";
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& [key, message] = cases[i];
    EXPECT_EQ(Hex(HmacSha1(key, message)), hmacs[i])
        << "key " << key.size() << " bytes, message " << message.size() << " bytes";
    EXPECT_EQ(Hex(Sha1(message)), hashes[i]) << "message " << message.size() << " bytes";
  }
#endif
}

}  // namespace
}  // namespace tessellon
