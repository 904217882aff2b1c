// Upload throughput and per-file cost of QiniuClient::UploadFile against the
// local storage emulator, side by side with plain curl requests to the same
// emulator in the same run:
//
//  1. a 256 MiB file: UploadFile versus 64 curl --data-binary POSTs of 4 MiB
//     (one curl process, the blocks chained with --next);
//  2. 41 files of 500 KiB (the strips of one long picture): UploadFile per file
//     versus two raw curl requests per file (mkblk, then mkfile with its ctx);
//  3. how far the resident memory of a process rises while it uploads the
//     256 MiB file, next to an upload of 1 byte.
//
// The emulator is Python and does the service's work (hashing, checking, keeping
// every byte), so it bounds both sides; the ratios say how much the client adds.
// Needs curl (the command) on PATH. Usage: upload_bench [ROUNDS]

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/json_document.h"
#include "storage/qiniu_client.h"
#include "tests/support/emulator_process.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kBigSize = 256LL * 1024 * 1024;
constexpr std::int64_t kStripSize = 500 * 1024;
constexpr int kStripCount = 41;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void WritePattern(const fs::path& path, std::int64_t size, std::uint32_t seed) {
  std::ofstream file(path, std::ios::binary);
  std::vector<std::uint32_t> buffer(1 << 18);
  std::uint32_t x = seed;
  for (std::int64_t written = 0; written < size;) {
    for (auto& w : buffer) w = x = x * 1664525u + 1013904223u;
    const std::int64_t n = std::min<std::int64_t>(size - written, buffer.size() * 4);
    file.write(reinterpret_cast<const char*>(buffer.data()), n);
    written += n;
  }
}

// Runs a shell command and returns its standard output.
std::string Capture(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// Sum of the numbers on the lines that begin with "T " (curl's -w output).
double SumTimes(const std::string& output) {
  double sum = 0;
  std::size_t at = 0;
  while ((at = output.find("T ", at)) != std::string::npos) {
    sum += std::atof(output.c_str() + at + 2);
    at += 2;
  }
  return sum;
}

std::string CurlPost(const std::string& url, const std::string& token, const std::string& type,
                     const std::string& dataArgument) {
  return "-s -H 'Expect:' -H 'Content-Type: " + type + "' -H 'Authorization: UpToken " + token +
         "' --data-binary " + dataArgument + " -w '\\nT %{time_total}\\n' '" + url + "'";
}

// "<prefix><round>_<index>", a key of this run.
std::string KeyName(const char* prefix, int round, int index) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%d_%d", prefix, round, index);
  return name;
}

// curl's argument for a body read from `path`.
std::string FromFile(const fs::path& path) {
  std::string argument = "@'";
  argument += path.string();
  argument += "'";
  return argument;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A "VmRSS"/"VmHWM" figure (KiB) of this process.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
  }
  return -1;
}

// How far the resident set of a child process rises (KiB) while it uploads
// `path`: its peak mark is reset just before the upload, so what the parent
// left in the child's memory does not count.
long PeakRiseKiBOfUpload(const QiniuClient& client, const std::string& path,
                         const std::string& key) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKiB("VmRSS:");
    Text reply;
    const bool ok = client.UploadFile(path, key, reply);
    const long rise = ok ? StatusKiB("VmHWM:") - before : -1;
    (void)!write(pipeFds[1], &rise, sizeof rise);
    _exit(0);
  }
  close(pipeFds[1]);
  long rise = -1;
  if (read(pipeFds[0], &rise, sizeof rise) != sizeof rise) rise = -1;
  close(pipeFds[0]);
  waitpid(pid, nullptr, 0);
  return rise;
}

int Run(int rounds) {
  testing::EmulatorProcess emulator;
  if (!emulator.running()) {
    std::fprintf(stderr, "the storage emulator did not start\n");
    return 1;
  }
  const fs::path folder =
      fs::temp_directory_path() / ("tessellon_upload_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const testing::EmulatorAccount& account = emulator.account();
  QiniuClient client;
  client.SetAccount(account.accessKey, account.secretKey, account.bucket, emulator.serviceHost());
  const std::string base = "http://" + emulator.hostPort();

  // The big file and its 4 MiB pieces for curl.
  const fs::path big = folder / "big.bin";
  WritePattern(big, kBigSize, 7);
  std::vector<fs::path> pieces;
  {
    std::ifstream in(big, std::ios::binary);
    std::vector<char> block(kBlockSize);
    for (int i = 0; in.read(block.data(), kBlockSize), in.gcount() > 0; ++i) {
      pieces.push_back(folder / ("piece" + std::to_string(i)));
      std::ofstream(pieces.back(), std::ios::binary).write(block.data(), in.gcount());
    }
  }
  std::vector<fs::path> strips;
  for (int i = 0; i < kStripCount; ++i) {
    strips.push_back(folder / ("strip_" + std::to_string(i) + ".png"));
    WritePattern(strips.back(), kStripSize, 100 + i);
  }

  std::vector<double> oursBlocks, oursTotal, curlWall, curlOwn;
  std::vector<double> oursStrip, curlStripWall, curlStripOwn;
  for (int round = 0; round < rounds; ++round) {
    // 1. UploadFile: time to the last block, and with mkfile.
    emulator.ClearLog(true);
    Clock::time_point lastBlock;
    Text reply;
    const Clock::time_point start = Clock::now();
    const bool ok = client.UploadFile(big.string(), KeyName("big", round, 0), reply,
                                      [&](int) { lastBlock = Clock::now(); });
    const Clock::time_point end = Clock::now();
    if (!ok) {
      std::fprintf(stderr, "UploadFile failed: %s\n", reply.c_str());
      return 1;
    }
    oursBlocks.push_back(Seconds(start, lastBlock));
    oursTotal.push_back(Seconds(start, end));

    // The same bytes with curl: one process, 64 POSTs of 4 MiB.
    emulator.ClearLog(true);
    const std::string token = client.MakeUploadToken("");
    std::string command = "curl";
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) command += " --next";
      command += " ";
      command += CurlPost(base + "/mkblk/" + std::to_string(fs::file_size(pieces[i])), token,
                          "application/octet-stream", FromFile(pieces[i]));
    }
    const Clock::time_point curlStart = Clock::now();
    const std::string output = Capture(command);
    curlWall.push_back(Seconds(curlStart, Clock::now()));
    curlOwn.push_back(SumTimes(output));
    if (std::count(output.begin(), output.end(), '{') != static_cast<long>(pieces.size()) ||
        output.find("\"ctx\"") == std::string::npos) {
      std::fprintf(stderr, "curl blocks failed: %.200s\n", output.c_str());
      return 1;
    }

    // 2. The strips: UploadFile per file...
    emulator.ClearLog(true);
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kStripCount; ++i) {
      if (!client.UploadFile(strips[i].string(), KeyName("s", round, i), reply)) {
        std::fprintf(stderr, "strip upload failed: %s\n", reply.c_str());
        return 1;
      }
    }
    oursStrip.push_back(Seconds(t0, Clock::now()) / kStripCount);

    // ...and two raw curl requests per file.
    emulator.ClearLog(true);
    double own = 0;
    t0 = Clock::now();
    for (int i = 0; i < kStripCount; ++i) {
      const std::string blockReply =
          Capture("curl " + CurlPost(base + "/mkblk/" + std::to_string(kStripSize), token,
                                     "application/octet-stream", FromFile(strips[i])));
      JsonDocument doc;
      doc.Parse(blockReply.substr(0, blockReply.find("\nT ")));
      const std::string ctx = doc.GetValue("ctx");
      const std::string key = KeyName("c", round, i);
      const Text encodedKey =
          QiniuClient::UrlSafeBase64(Capture("printf %s '" + key + "' | base64 -w0"));
      const std::string fileReply =
          Capture("curl " + CurlPost(base + "/mkfile/" + std::to_string(kStripSize) + "/fname/" +
                                         encodedKey + "/key/" + encodedKey,
                                     token, "text/plain", "'" + ctx + "'"));
      if (fileReply.find("\"hash\"") == std::string::npos) {
        std::fprintf(stderr, "curl mkfile failed: %s\n", fileReply.c_str());
        return 1;
      }
      own += SumTimes(blockReply) + SumTimes(fileReply);
    }
    // The key's Base64 helper process is not part of the two requests.
    curlStripWall.push_back(Seconds(t0, Clock::now()) / kStripCount);
    curlStripOwn.push_back(own / kStripCount);
  }

  // 3. Peak memory of an upload process.
  emulator.ClearLog(true);
  const fs::path tiny = folder / "tiny.bin";
  WritePattern(tiny, 1, 3);
  const long tinyKiB = PeakRiseKiBOfUpload(client, tiny.string(), "rss-tiny");
  const long bigKiB = PeakRiseKiBOfUpload(client, big.string(), "rss-big");
  emulator.ClearLog(true);
  fs::remove_all(folder);

  const double mib = static_cast<double>(kBigSize) / (1024 * 1024);
  std::printf("rounds: %d (medians)\n", rounds);
  std::printf("256 MiB, UploadFile, blocks only : %7.3f s  %7.1f MiB/s\n", Median(oursBlocks),
              mib / Median(oursBlocks));
  std::printf("256 MiB, UploadFile, with mkfile : %7.3f s  %7.1f MiB/s\n", Median(oursTotal),
              mib / Median(oursTotal));
  std::printf("256 MiB, curl 64 POSTs, wall     : %7.3f s  %7.1f MiB/s\n", Median(curlWall),
              mib / Median(curlWall));
  std::printf("256 MiB, curl 64 POSTs, own time : %7.3f s  %7.1f MiB/s\n", Median(curlOwn),
              mib / Median(curlOwn));
  std::printf("throughput ratio UploadFile blocks / curl wall : %.3f\n",
              Median(curlWall) / Median(oursBlocks));
  std::printf("throughput ratio UploadFile total  / curl wall : %.3f\n",
              Median(curlWall) / Median(oursTotal));
  std::printf("500 KiB strip, UploadFile per file        : %7.2f ms\n", Median(oursStrip) * 1e3);
  std::printf("500 KiB strip, 2 curl requests, own time  : %7.2f ms\n", Median(curlStripOwn) * 1e3);
  std::printf("500 KiB strip, 2 curl processes, wall     : %7.2f ms\n",
              Median(curlStripWall) * 1e3);
  std::printf("per-file ratio UploadFile / curl own time : %.3f\n",
              Median(oursStrip) / Median(curlStripOwn));
  std::printf("rise of the resident set during an upload: 1 byte %ld KiB, 256 MiB %ld KiB\n",
              tinyKiB, bigKiB);
  return 0;
}

}  // namespace
}  // namespace tessellon

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  return tessellon::Run(rounds);
}
