// The words of the settings and the account: why the settings file is not used
// or could not be written, why a certificate file is not trusted, which account
// fields a request still needs, a field refused for its line break. The window
// shows them in its boxes and output box; tessellon-cli prints them after its
// name. Plain functions; any thread.

#ifndef TESSELLON_APP_PRESENT_CONFIG_TEXT_H_
#define TESSELLON_APP_PRESENT_CONFIG_TEXT_H_

#include <string>
#include <vector>

#include "app/config/account_fields.h"
#include "app/outcome/reason.h"

namespace tessellon {

// Why the settings file is not used (LoadedSettings::refusal), naming it and
// ending without punctuation: "设置文件 /x/qnconfig.ini 是一个文件夹，不能使用",
// "无法读取设置文件 /x/qnconfig.ini：Permission denied". Requires a refusal
// that is not kNone.
std::string SettingsRefusalText(const Reason& refusal);

// Why the settings file could not be written (SaveSettingsFile's reason):
// "无法写入设置文件 PATH：" and the system's words.
std::string SettingsWriteFailureText(const Reason& failure);

// Why a user's certificate file cannot be used (TrustCertificateFile's
// refusal), naming it, without final punctuation: "找不到证书文件 /etc/ca.pem",
// "无法读取证书文件 /etc/ca.pem", "文件中没有 PEM 格式的证书：/etc/ca.pem",
// "证书文件 /etc/ca.pem 中第 2 段 PEM 内容不完整或已损坏".
std::string CertificateFileText(const Reason& refusal);

// The notice (no final punctuation) naming the fields `missing`, in order:
// "请先填写 ID、Secret 和 Bucket" for three, "请先填写 ID 和 Bucket" for two,
// "请先填写 Secret" for one. Empty when nothing is missing.
std::string MissingAccountFieldsText(const std::vector<AccountField>& missing);

// The message (no final punctuation) refusing `field` for a character no key
// holds (FieldAKeyCannotHold):
// "ID 中含有账号不会有的字符（只能是字母、数字、- 和 _）".
std::string KeyCharactersText(AccountField field);

// The message (no final punctuation) refusing the field captioned `caption`
// for its line break; callers add where to mend it.
std::string LineBreakInFieldMessage(const char* caption);

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_CONFIG_TEXT_H_
