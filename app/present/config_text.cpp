#include "app/present/config_text.h"

#include <cstring>

#include "app/config/settings_file.h"
#include "app/present/command_messages.h"

namespace tessellon {
namespace fs = std::filesystem;
namespace {

// What a path that is not a regular file names, as a refusal says it.
const char* KindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "是一个文件夹";
    case fs::file_type::fifo:
      return "是一个命名管道（FIFO）";
    case fs::file_type::socket:
      return "是一个套接字";
    case fs::file_type::block:
    case fs::file_type::character:
      return "是一个设备文件";
    default:
      break;
  }
  return "不是普通文件";
}

// "设置文件 PATH WHAT，不能使用" and the advice, if any.
std::string Refusal(const std::string& path, const std::string& what, const char* advice = "") {
  return "设置文件 " + path + " " + what + "，不能使用" + advice;
}

// The field's caption in the window, which the texts name it by.
const char* AccountFieldCaption(AccountField field) {
  switch (field) {
    case AccountField::kId:
      return "ID";
    case AccountField::kSecret:
      return "Secret";
    case AccountField::kBucket:
      break;
  }
  return "Bucket";
}

}  // namespace

std::string SettingsRefusalText(const Reason& refusal) {
  switch (refusal.code) {
    case ReasonCode::kNotAFile:
      return Refusal(refusal.subject, KindOf(refusal.fileType));
    case ReasonCode::kTooLarge:
      return Refusal(refusal.subject, "太大（" + std::to_string(refusal.size) + " 字节，最多 " +
                                          std::to_string(refusal.limit) + " 字节）");
    case ReasonCode::kEncoding:
      return Refusal(refusal.subject, "是 " + refusal.detail + " 编码的", "（请另存为 GBK 编码）");
    default:
      break;
  }
  return "无法读取设置文件 " + refusal.subject + "：" + std::strerror(refusal.systemError);
}

std::string SettingsWriteFailureText(const Reason& failure) {
  return "无法写入设置文件 " + failure.subject + "：" + std::strerror(failure.systemError);
}

std::string CertificateFileText(const Reason& refusal) {
  const std::string& file = refusal.subject;
  switch (refusal.code) {
    case ReasonCode::kNotAFile:
      return "找不到证书文件 " + file;
    case ReasonCode::kDisk:
      return "无法读取证书文件 " + file;
    case ReasonCode::kDamaged:
      return "证书文件 " + file + " 中第 " + std::to_string(refusal.part) +
             " 段 PEM 内容不完整或已损坏";
    default:
      return "文件中没有 PEM 格式的证书：" + file;
  }
}

std::string KeyCharactersText(AccountField field) {
  return std::string(AccountFieldCaption(field)) +
         " 中含有账号不会有的字符（只能是字母、数字、- 和 _）";
}

std::string MissingAccountFieldsText(const std::vector<AccountField>& missing) {
  if (missing.empty()) return "";
  std::string message = messages::kFillInFirst;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) {
      message +=
          i + 1 == missing.size() ? messages::kLastFieldSeparator : messages::kFieldSeparator;
    }
    message += AccountFieldCaption(missing[i]);
  }
  return message;
}

std::string LineBreakInFieldMessage(const char* caption) {
  return std::string("设置中的 ") + caption + " 含有换行符，不能使用";
}

}  // namespace tessellon
