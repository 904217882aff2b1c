#include "http/web_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/scoped_variable.h"
#include "tests/support/server_process.h"
#include "tests/support/test_certificate.h"
#include "tests/support/test_folders.h"

namespace tessellon {
namespace {

using testing::ServerProcess;

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The header lines of an echoed request, in order.
std::vector<std::string> HeaderLines(const std::string& echoed) {
  std::vector<std::string> lines;
  size_t end = echoed.find("\r\n\r\n");
  size_t pos = echoed.find("\r\n");
  while (pos != std::string::npos && pos < end) {
    size_t next = echoed.find("\r\n", pos + 2);
    lines.push_back(echoed.substr(pos + 2, next - pos - 2));
    pos = next;
  }
  return lines;
}

std::string RequestLine(const std::string& echoed) { return echoed.substr(0, echoed.find("\r\n")); }

std::string EchoedBody(const std::string& echoed) {
  return echoed.substr(echoed.find("\r\n\r\n") + 4);
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

bool HasHeaderNamed(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& l : lines) {
    if (l.size() > name.size() && l.compare(0, name.size() + 1, name + ":") == 0) return true;
  }
  return false;
}

const char kUserAgent[] = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

class WebRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new ServerProcess(testing::SourceFolder() + "/tests/http/echo_server.py", {});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server_->running()); }

  static std::string Url(const std::string& path) { return server_->baseUrl() + path; }

  static ServerProcess* server_;
};

ServerProcess* WebRequestTest::server_ = nullptr;

TEST_F(WebRequestTest, GetSendsTheDefaultHeadersAndNothingElse) {
  WebRequestParams p;
  p.url = Url("/echo");
  std::string echoed = AsString(WebRequest(p));
  EXPECT_EQ(p.status, 200);
  EXPECT_EQ(RequestLine(echoed), "GET /echo HTTP/1.1");
  std::vector<std::string> expected = {"Host: " + server_->hostPort(), "Accept: */*",
                                       "Referer: " + p.url, "Accept-Language: zh-cn", kUserAgent};
  EXPECT_EQ(HeaderLines(echoed), expected);
  // The caller's header text comes back completed.
  EXPECT_EQ(p.headers,
            "Accept: */*\r\nReferer: " + p.url + "\r\nAccept-Language: zh-cn\r\n" + kUserAgent);
  EXPECT_NE(p.responseHeaders.find("X-Peer-Port: "), std::string::npos);
}

TEST_F(WebRequestTest, PostOfALargeBodyGoesOutWholeWithoutExpect) {
  Bytes body(3 * 1024 * 1024 + 7);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 31 + 7);
  WebRequestParams p;
  p.url = Url("/echo");
  p.method = kHttpPost;
  p.headers =
      "Host:" + server_->hostPort() +
      "\r\nContent-Type:application/octet-stream\r\nContent-Length:" + std::to_string(body.size()) +
      "\r\nAuthorization:UpToken abc:def";
  p.bodyBytes = body;
  std::string echoed = AsString(WebRequest(p));
  ASSERT_EQ(p.status, 200);
  EXPECT_EQ(RequestLine(echoed), "POST /echo HTTP/1.1");
  std::vector<std::string> expected = {"Host: " + server_->hostPort(),
                                       "Content-Type: application/octet-stream",
                                       "Content-Length: " + std::to_string(body.size()),
                                       "Authorization: UpToken abc:def",
                                       "Accept: */*",
                                       "Referer: " + p.url,
                                       "Accept-Language: zh-cn",
                                       kUserAgent};
  EXPECT_EQ(HeaderLines(echoed), expected);
  EXPECT_EQ(EchoedBody(echoed), AsString(body));
}

// The caller is told of the body as it goes out, up to its last byte, never
// twice of the same count; a request without a body tells nothing.
TEST_F(WebRequestTest, TheBodyGoingOutIsTold) {
  const Bytes body(2 * 1024 * 1024 + 3, 7);
  std::vector<std::pair<std::int64_t, std::int64_t>> told;
  WebRequestParams p;
  p.url = Url("/echo");
  p.method = kHttpPost;
  p.bodyBytes = body;
  p.onSent = [&told](std::int64_t sent, std::int64_t total) { told.emplace_back(sent, total); };
  WebRequest(p);
  ASSERT_EQ(p.status, 200);
  ASSERT_FALSE(told.empty());
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].second, static_cast<std::int64_t>(body.size()));
    EXPECT_GT(told[i].first, i == 0 ? 0 : told[i - 1].first);
  }
  EXPECT_EQ(told.back().first, static_cast<std::int64_t>(body.size()));

  told.clear();
  WebRequestParams get;
  get.url = Url("/echo");
  get.onSent = p.onSent;
  WebRequest(get);
  EXPECT_EQ(get.status, 200);
  EXPECT_TRUE(told.empty());
}

TEST_F(WebRequestTest, DefaultHeadersAreAddedOnlyWhenTheirProbeIsMissing) {
  struct Case {
    int method;
    std::string headers;
    std::vector<std::string> present, absent;
  } cases[] = {
      // A lower-case accept header suppresses the default, and is capitalised.
      {kHttpGet, "accept: text/html", {"Accept: text/html"}, {"Accept: */*"}},
      // The probe is searched anywhere: a name ending in "Accept" suppresses it too.
      {kHttpGet, "X-Accept: 1", {"X-Accept: 1"}, {"Accept: */*"}},
      // Content-Type is a default of POST only; a PUT without one sends none.
      {kHttpPost, "", {"Content-Type: application/x-www-form-urlencoded", "Content-Length: 0"}, {}},
      {kHttpPut, "", {"Content-Length: 0"}, {"Content-Type"}},
      {kHttpPost,
       "content-type: text/plain",
       {"Content-Type: text/plain"},
       {"Content-Type: application/x-www-form-urlencoded"}},
      {kHttpGet, "referer: http://elsewhere/", {"Referer: http://elsewhere/"}, {}},
      {kHttpGet,
       "user-agent: me\r\naccept-language: en",
       {"User-Agent: me", "Accept-Language: en"},
       {kUserAgent, "Accept-Language: zh-cn"}},
      // Names capitalised piece by piece; values kept; a colon in a value stays.
      {kHttpGet,
       "x-meta-name: a-b\r\nX-Url: http://h:1/p:q",
       {"X-Meta-Name: a-b", "X-Url: http://h:1/p:q"},
       {}},
  };
  for (const Case& c : cases) {
    WebRequestParams p;
    p.url = Url("/echo");
    p.method = c.method;
    p.headers = c.headers;
    std::vector<std::string> lines = HeaderLines(AsString(WebRequest(p)));
    for (const std::string& line : c.present)
      EXPECT_TRUE(HasLine(lines, line)) << c.headers << " / " << line;
    for (const std::string& text : c.absent) {
      bool found = HasLine(lines, text) || HasHeaderNamed(lines, text);
      EXPECT_FALSE(found) << c.headers << " / " << text;
    }
  }
}

TEST_F(WebRequestTest, SwitchesTurnOffCompletionAndCapitals) {
  WebRequestParams p;
  p.url = Url("/echo");
  p.headers = "x-one: 1\r\nx-two: 2";
  p.completeHeaders = false;
  p.capitaliseHeaders = false;
  std::vector<std::string> lines = HeaderLines(AsString(WebRequest(p)));
  std::vector<std::string> expected = {"Host: " + server_->hostPort(), "x-one: 1", "x-two: 2"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(p.headers, "x-one: 1\r\nx-two: 2");
}

TEST_F(WebRequestTest, KeepAliveLineIsSkippedOnlyAmongSeveralLines) {
  {
    WebRequestParams p;
    p.url = Url("/echo");
    p.headers = "Connection: keep-alive\r\nX-A: 1";
    std::vector<std::string> lines = HeaderLines(AsString(WebRequest(p)));
    EXPECT_FALSE(HasHeaderNamed(lines, "Connection"));
    EXPECT_TRUE(HasLine(lines, "X-A: 1"));
  }
  {
    WebRequestParams p;
    p.url = Url("/echo");
    p.headers = "Connection: Upgrade\r\nX-A: 1";
    EXPECT_TRUE(HasLine(HeaderLines(AsString(WebRequest(p))), "Connection: Upgrade"));
  }
  {
    WebRequestParams p;
    p.url = Url("/echo");
    p.headers = "Connection: keep-alive";
    p.completeHeaders = false;
    EXPECT_TRUE(HasLine(HeaderLines(AsString(WebRequest(p))), "Connection: keep-alive"));
  }
}

TEST_F(WebRequestTest, MethodNumbers) {
  struct Case {
    int method;
    std::string name;
  } cases[] = {{0, "GET"},   {1, "POST"},    {3, "PUT"}, {4, "OPTIONS"}, {5, "DELETE"},
               {6, "TRACE"}, {7, "CONNECT"}, {8, "GET"}, {-1, "GET"},    {1000, "GET"}};
  for (const Case& c : cases) {
    WebRequestParams p;
    p.url = Url("/echo");
    p.method = c.method;
    std::string echoed = AsString(WebRequest(p));
    EXPECT_EQ(RequestLine(echoed), c.name + " /echo HTTP/1.1") << c.method;
  }
  WebRequestParams head;
  head.url = Url("/echo");
  head.method = kHttpHead;
  EXPECT_TRUE(WebRequest(head).empty());
  EXPECT_EQ(head.status, 200);
  EXPECT_NE(head.responseHeaders.find("X-Method: HEAD\r\n"), std::string::npos);
}

TEST_F(WebRequestTest, BodyBytesWinOverBodyText) {
  Bytes bytes = {'b', 0, 'y'};
  WebRequestParams p;
  p.url = Url("/echo");
  p.method = kHttpPost;
  p.bodyText = "text";
  p.bodyBytes = bytes;
  std::string echoed = AsString(WebRequest(p));
  EXPECT_EQ(EchoedBody(echoed), std::string("b\0y", 3));
  EXPECT_TRUE(HasLine(HeaderLines(echoed), "Content-Length: 3"));

  WebRequestParams q;
  q.url = Url("/echo");
  q.method = kHttpPost;
  q.bodyText = "text";
  EXPECT_EQ(EchoedBody(AsString(WebRequest(q))), "text");
}

TEST_F(WebRequestTest, RedirectFollowedUnlessTurnedOff) {
  WebRequestParams p;
  p.url = Url("/redirect");
  std::string echoed = AsString(WebRequest(p));
  EXPECT_EQ(p.status, 200);
  EXPECT_EQ(RequestLine(echoed), "GET /echo/redirected HTTP/1.1");
  EXPECT_EQ(p.responseHeaders.find("Location:"), std::string::npos);  // the last reply's only

  WebRequestParams q;
  q.url = Url("/redirect");
  q.noRedirect = true;
  EXPECT_EQ(AsString(WebRequest(q)), "moved");
  EXPECT_EQ(q.status, 302);
  EXPECT_NE(q.responseHeaders.find("Location: /echo/redirected\r\n"), std::string::npos);
}

TEST_F(WebRequestTest, StatusAndBodyOfAnErrorReply) {
  WebRequestParams p;
  p.url = Url("/status/404");
  EXPECT_EQ(AsString(WebRequest(p)), "status 404");
  EXPECT_EQ(p.status, 404);
}

TEST_F(WebRequestTest, StalledServerEndsAtTheTimeoutWithNothing) {
  WebRequestParams p;
  p.url = Url("/stall");
  p.timeoutSeconds = 1;
  p.status = 99;
  p.responseHeaders = "old";
  auto start = std::chrono::steady_clock::now();
  Bytes body = WebRequest(p);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.responseHeaders, "");
  // Bounded by the one-second receive timeout, not by the server.
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(WebRequestTest, RefusedConnectionGivesStatusZero) {
  WebRequestParams p;
  p.url = "http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/echo";
  p.status = 99;
  p.responseHeaders = "old";
  EXPECT_TRUE(WebRequest(p).empty());
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.responseHeaders, "");
}

TEST_F(WebRequestTest, UnsupportedSchemeSendsNothing) {
  WebRequestParams p;
  p.url = "file:///etc/passwd";
  EXPECT_TRUE(WebRequest(p).empty());
  EXPECT_EQ(p.status, 0);
}

// Every way an exchange can end without an answer comes back classified, with
// libcurl's code and a description; an answer of any status clears all three.
TEST_F(WebRequestTest, TransportFailuresAreClassified) {
  struct Case {
    const char* name;
    std::string url;
    TransportError expected;
    int code;
  };
  const Case cases[] = {
      {"answer", Url("/status/503"), TransportError::kNone, 0},
      {"refused", "http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/echo",
       TransportError::kRefused, 7},
      {"accepted, never answered", Url("/stall"), TransportError::kTimedOut, 28},
      {"name not resolved", "http://storage.invalid/echo", TransportError::kNameNotResolved, 6},
      {"dropped without a word", Url("/drop"), TransportError::kAborted, 52},
      {"unsupported scheme", "ftp://127.0.0.1/", TransportError::kOther, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebRequestParams p;
    p.url = c.url;
    p.timeoutSeconds = 1;
    p.transportCode = 99;
    p.transportText = "old";
    p.transportError = TransportError::kOther;
    WebRequest(p);
    EXPECT_EQ(p.transportError, c.expected);
    EXPECT_EQ(p.transportCode, c.code);
    EXPECT_EQ(p.transportText.empty(), c.code == 0) << p.transportText;
    EXPECT_EQ(p.status == 0, c.code != 0);
  }
}

// A stop ends an exchange with a host that never answers, long before its
// timeout; a stop requested before the call sends nothing at all.
TEST_F(WebRequestTest, StopEndsTheExchangeAtOnce) {
  std::stop_source stop;
  WebRequestParams p;
  p.url = Url("/stall");
  p.timeoutSeconds = 60;
  p.stop = stop.get_token();
  std::thread canceller([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(WebRequest(p).empty());
  const auto waited = std::chrono::steady_clock::now() - start;
  canceller.join();
  EXPECT_EQ(p.transportError, TransportError::kCancelled) << p.transportText;
  EXPECT_EQ(p.status, 0);
  EXPECT_LT(waited, std::chrono::seconds(30));  // far from the 60-second timeout

  // Already stopped: not even the refused connection is tried.
  p = WebRequestParams();
  p.url = "http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/echo";
  p.stop = stop.get_token();
  WebRequest(p);
  EXPECT_EQ(p.transportError, TransportError::kCancelled);
}

// A TLS host whose certificate nobody vouches for: a self-signed certificate
// made for this run.
TEST_F(WebRequestTest, UntrustedCertificateIsClassified) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tessellon_tls_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string cert = (folder / "cert.pem").string();
  const std::string key = (folder / "key.pem").string();
  const std::string make =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
      "-nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) {
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "openssl could not make a certificate";
  }
  {
    ServerProcess tls(testing::SourceFolder() + "/tests/http/echo_server.py", {"--tls", cert, key});
    ASSERT_TRUE(tls.running());
    WebRequestParams p;
    p.url = "https://" + tls.hostPort() + "/echo";
    p.timeoutSeconds = 5;
    EXPECT_TRUE(WebRequest(p).empty());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.transportError, TransportError::kCertificate) << p.transportText;
    EXPECT_EQ(p.transportCode, 60) << p.transportText;
  }
  std::filesystem::remove_all(folder);
}

// Without the system's certificates nothing can be verified, and that is what
// is reported, not the host's certificate. SSL_CERT_FILE stands for the
// system's bundle here, as it does for OpenSSL's programs.
TEST_F(WebRequestTest, AMissingSystemBundleIsNamedAsSuch) {
  testing::TestCertificate served;
  testing::TestCertificate stranger;
  if (!served.made() || !stranger.made()) GTEST_SKIP() << "openssl could not make a certificate";
  ServerProcess tls(testing::SourceFolder() + "/tests/http/echo_server.py",
                    {"--tls", served.certFile(), served.keyFile()});
  ASSERT_TRUE(tls.running());
  const std::filesystem::path folder = std::filesystem::path(served.certFile()).parent_path();
  const std::string missing = (folder / "no-such-bundle.crt").string();
  const std::string empty = (folder / "empty-bundle.crt").string();
  std::ofstream(empty).close();
  auto bytes = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const Bytes servedPem = bytes(served.certFile());
  const Bytes strangerPem = bytes(stranger.certFile());

  struct Case {
    const char* label;
    std::optional<std::string> systemFile;  // SSL_CERT_FILE; nothing: libcurl's own
    const Bytes* bundle;                    // the caller's certificates, if any
    int status;
    TransportError error;
  } cases[] = {
      {"system bundle, host unknown to it", std::nullopt, nullptr, 0, TransportError::kCertificate},
      {"no system bundle", missing, nullptr, 0, TransportError::kNoCaBundle},
      {"an empty system bundle", empty, nullptr, 0, TransportError::kNoCaBundle},
      {"own bundle without the host's, system bundle there", std::nullopt, &strangerPem, 0,
       TransportError::kCertificate},
      {"own bundle without the host's, no system bundle", missing, &strangerPem, 0,
       TransportError::kNoCaBundle},
      {"own bundle holding the host's, no system bundle", missing, &servedPem, 200,
       TransportError::kNone},
  };
  for (const Case& c : cases) {
    testing::ScopedVariable system("SSL_CERT_FILE", c.systemFile);
    WebRequestParams p;
    p.url = "https://" + tls.hostPort() + "/echo";
    p.timeoutSeconds = 5;
    if (c.bundle != nullptr) p.caBundle = *c.bundle;
    WebRequest(p);
    EXPECT_EQ(p.status, c.status) << c.label << ": " << p.transportText;
    EXPECT_EQ(p.transportError, c.error) << c.label << ": " << p.transportText;
  }
}

// A proxy the environment names is not used: the request goes straight to the
// host, even when the named proxy cannot be reached.
TEST_F(WebRequestTest, ProxyVariablesOfTheEnvironmentAreIgnored) {
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(testing::UnusedPort());
  testing::ScopedVariable http("http_proxy", nowhere);
  testing::ScopedVariable all("ALL_PROXY", nowhere);
  testing::ScopedVariable none("no_proxy", std::nullopt);
  testing::ScopedVariable noneUpper("NO_PROXY", std::nullopt);
  WebRequestParams p;
  p.url = Url("/echo");
  std::string echoed = AsString(WebRequest(p));
  EXPECT_EQ(p.status, 200) << p.transportText;
  EXPECT_EQ(RequestLine(echoed), "GET /echo HTTP/1.1");
}

// A body in pieces goes out as the pieces joined, whatever their sizes: empty
// ones, and ones far larger than what libcurl reads at a time, so that reads
// end inside pieces and across them. It wins over bytes and text, and is told
// as it goes out as a body in one piece is.
TEST_F(WebRequestTest, BodyPiecesGoOutJoined) {
  const std::string head = "--head\r\n";
  Bytes middle(700 * 1024 + 13);
  for (size_t i = 0; i < middle.size(); ++i) middle[i] = static_cast<uint8_t>(i * 13 + 5);
  const std::string tail = "\r\n--tail--";
  auto bytesOf = [](const std::string& text) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                         text.size());
  };
  const std::vector<std::vector<std::span<const std::uint8_t>>> cases = {
      {bytesOf(head), middle, bytesOf(tail)},
      {{}, bytesOf(head), {}, middle, {}},
      {middle, middle},
      {bytesOf(tail)},
  };
  const Bytes ignored = {'x'};
  for (const auto& pieces : cases) {
    std::string joined;
    for (const auto& piece : pieces) joined.append(piece.begin(), piece.end());
    SCOPED_TRACE(joined.size());
    std::int64_t lastTold = 0;
    WebRequestParams p;
    p.url = Url("/echo");
    p.method = kHttpPost;
    p.bodyText = "text";
    p.bodyBytes = ignored;
    p.bodyPieces = pieces;
    p.onSent = [&lastTold](std::int64_t sent, std::int64_t) { lastTold = sent; };
    const std::string echoed = AsString(WebRequest(p));
    ASSERT_EQ(p.status, 200);
    EXPECT_TRUE(EchoedBody(echoed) == joined);
    EXPECT_TRUE(HasLine(HeaderLines(echoed), "Content-Length: " + std::to_string(joined.size())));
    EXPECT_FALSE(HasLine(HeaderLines(echoed), "Transfer-Encoding: chunked"));
    EXPECT_EQ(lastTold, static_cast<std::int64_t>(joined.size()));
  }
}

TEST_F(WebRequestTest, ReusedRequestObjectKeepsItsConnection) {
  HttpRequestObject object;
  ASSERT_TRUE(object.valid());
  std::string ports[2];
  for (std::string& port : ports) {
    WebRequestParams p;
    p.url = Url("/echo");
    p.method = kHttpPost;
    p.bodyText = "x";
    p.requestObject = &object;
    WebRequest(p);
    ASSERT_EQ(p.status, 200);
    size_t at = p.responseHeaders.find("X-Peer-Port: ");
    port = p.responseHeaders.substr(at, p.responseHeaders.find("\r\n", at) - at);
  }
  EXPECT_EQ(ports[0], ports[1]);
}

// A kept connection that the server closes after reading the next request: the
// request may have done its work, so it is not sent a second time on a new
// connection behind the caller's back. The exchange fails as a connection that
// closed without an answer, and the caller decides whether to send again.
TEST_F(WebRequestTest, RequestLostOnAKeptConnectionIsNotSentAgain) {
  HttpRequestObject object;
  ASSERT_TRUE(object.valid());
  WebRequestParams first;
  first.url = Url("/echo");
  first.requestObject = &object;
  WebRequest(first);
  ASSERT_EQ(first.status, 200);

  WebRequestParams lost;
  lost.url = Url("/drop/after-an-answer");
  lost.method = kHttpPost;
  lost.bodyText = "work";
  lost.timeoutSeconds = 5;
  lost.requestObject = &object;
  EXPECT_TRUE(WebRequest(lost).empty());
  EXPECT_EQ(lost.status, 0);
  EXPECT_EQ(lost.transportError, TransportError::kAborted) << lost.transportText;
  EXPECT_EQ(lost.transportCode, 52) << lost.transportText;  // CURLE_GOT_NOTHING
  EXPECT_EQ(lost.transportText, "The connection closed before an answer came");
  EXPECT_EQ(testing::RawHttp(server_->port(), "GET", "/seen/drop/after-an-answer"), "1");

  // The request object opens a new connection for the next request.
  WebRequestParams next;
  next.url = Url("/echo");
  next.requestObject = &object;
  WebRequest(next);
  EXPECT_EQ(next.status, 200) << next.transportText;
}

}  // namespace
}  // namespace tessellon
