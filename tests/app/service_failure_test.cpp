// The reason a failed service call shows, for each way a call can fail.

#include "app/present/service_failure.h"

#include <gtest/gtest.h>

#include <string>

namespace tessellon {
namespace {

ServiceResult Answer(int status, const Text& reply, bool json, const Text& error = "") {
  ServiceResult r;
  r.status = status;
  r.reply = reply;
  r.replyIsJson = json;
  r.error = error;
  return r;
}

ServiceResult NoAnswer(TransportError kind, const Text& text = "", const Text& host = "") {
  ServiceResult r;
  r.transportCode = kind == TransportError::kNone ? 0 : 1;
  r.transportText = text;
  r.transportError = kind;
  r.host = host;
  return r;
}

ServiceResult Stopped(ClientStop why) {
  ServiceResult r;
  r.stopped = why;
  return r;
}

ServiceResult PlainHttpAsked(const Text& host) {
  ServiceResult r = Answer(400, "x", true, "incorrect region, please use " + host);
  r.refusedHost = host;
  return r;
}

TEST(ServiceFailureReason, NamesTheRealCause) {
  const std::string longReply(300, 'x');
  struct Case {
    const char* name;
    ServiceResult result;
    std::string reason;
  } cases[] = {
      // The service's own word comes first, whatever the status.
      {"error member", Answer(614, "{\"error\":\"file exists\"}", true, "file exists"),
       "file exists"},
      {"error member in Chinese", Answer(400, "x", true, "\xB4\xED\xCE\xF3"), "错误"},
      {"error member with 200", Answer(200, "{\"error\":\"odd\"}", true, "odd"), "odd"},
      // A refusal that asked for plain HTTP says so before the service's words.
      {"plain HTTP refused", PlainHttpAsked("http://up.example"),
       "存储服务要求改用不加密的地址 http://up.example，为保护账号没有改用"},
      {"status without JSON", Answer(503, "<html>busy</html>", false), "存储服务返回 HTTP 503"},
      {"status with JSON but no error", Answer(599, "{}", true), "存储服务返回 HTTP 599"},
      {"200 not JSON", Answer(200, "<html>", false), "存储服务的回复无法识别"},
      {"200 not confirmed", Answer(200, "{\"a\":1}", true), "存储服务没有确认保存：{\"a\":1}"},
      {"200 not confirmed, long", Answer(200, longReply, true),
       "存储服务没有确认保存：" + longReply.substr(0, 200) + "..."},
      {"refused", NoAnswer(TransportError::kRefused), "连接被拒绝"},
      {"timed out", NoAnswer(TransportError::kTimedOut), "连接超时"},
      {"name not resolved", NoAnswer(TransportError::kNameNotResolved), "找不到主机"},
      // A host that could not be reached is named; one that answered badly is not.
      {"refused, the host known", NoAnswer(TransportError::kRefused, "", "up.example.com:8443"),
       "连接被拒绝（up.example.com:8443）"},
      {"timed out, the host known", NoAnswer(TransportError::kTimedOut, "", "up.example.com"),
       "连接超时（up.example.com）"},
      {"not resolved, the host known",
       NoAnswer(TransportError::kNameNotResolved, "", "up.exampel.com"),
       "找不到主机（up.exampel.com）"},
      {"aborted, the host known", NoAnswer(TransportError::kAborted, "", "up.example.com"),
       "连接中断"},
      {"certificate", NoAnswer(TransportError::kCertificate), "证书无效"},
      // Not the server's fault: the fix is on this computer.
      {"no system certificates", NoAnswer(TransportError::kNoCaBundle),
       "系统没有根证书，无法验证服务器（请安装 ca-certificates）"},
      {"aborted", NoAnswer(TransportError::kAborted), "连接中断"},
      {"other transport error", NoAnswer(TransportError::kOther, "URL using bad/illegal format"),
       "无法连接到存储服务：URL using bad/illegal format"},
      {"nothing known", NoAnswer(TransportError::kNone),
       "无法连接到存储服务，或服务的回复无法识别"},
      {"file unreadable", Stopped(ClientStop::kUnreadableFile), "无法读取要上传的文件"},
      {"key unusable", Stopped(ClientStop::kUnusableKey), "文件名中含有无法处理的字符"},
      {"file changed", Stopped(ClientStop::kFileChanged), "文件在上传过程中被修改"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServiceFailureReason(c.result), c.reason) << c.name;
  }
}

}  // namespace
}  // namespace tessellon
