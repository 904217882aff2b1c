#include "json/json_document.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "codec/encoding.h"
#include "codec/text_ops.h"
#include "json/document_engine.h"
#include "json/script_engine.h"
#include "json/startup_script.h"

namespace tessellon {
namespace {

// A number as script source and as the text GetValue gives: an integral value
// without a decimal point, any other the shortest text that reads back exactly.
Text NumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";  // negative zero too, as the engine writes it
  char buffer[64];
  if (value == std::trunc(value) && std::fabs(value) < 1e21) {
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return Text(buffer, result.ptr);
}

// A text value as the inside of an apostrophe-quoted script literal, so that the
// literal gives the text back exactly. The literal is plain ASCII: every other
// character goes in as a \uXXXX escape of its UTF-16 unit. So the literal is
// taken apart by the same converter that reads the value, and a byte that code
// page 936 does not accept (a lone lead byte, an unassigned pair whose second
// byte is "\") can never turn into a quote or backslash that ends the literal.
Text EscapeForLiteral(const Text& value) {
  const Bytes utf16 = MultiByteToUtf16(value, CodePage::kCp936);
  Text v;
  v.reserve(value.size() + 8);
  for (size_t i = 0; i + 1 < utf16.size(); i += 2) {
    const unsigned unit = utf16[i] | utf16[i + 1] << 8;
    if (unit == 0) break;
    switch (unit) {
      case '\\':
        v += "\\\\";
        break;
      case '"':
        v += "\\\"";
        break;
      case '\'':
        v += "\\'";
        break;
      case '\r':
        v += "\\r";
        break;
      case '\n':
        v += "\\n";
        break;
      default:
        if (unit < 0x80) {
          v += static_cast<char>(unit);
        } else {
          AppendUnicodeEscape(v, static_cast<char16_t>(unit));
        }
    }
  }
  return v;
}

// A text value as a complete apostrophe-quoted literal.
Text QuotedLiteral(const Text& value) {
  Text literal = "'";
  literal += EscapeForLiteral(value);
  literal += '\'';
  return literal;
}

int ToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);  // truncates towards zero
}

}  // namespace

JsonDocument::JsonDocument() { Init(); }

std::shared_ptr<ScriptEngine> DocumentEngine(const JsonDocument& document) {
  return document.engine_;
}

void JsonDocument::Init() {
  engine_ = ScriptEngine::Create();
  if (!engine_) return;
  engine_->Run(kJsonStartupScript);
  engine_->Run("var " + varName_ + "={}");
  engine_->Run("var g_regexp = String.fromCharCode(9216)");
  engine_->Run("var g_reg = new RegExp(g_regexp, 'g')");
}

Text JsonDocument::Reference(const Text& path) const {
  if (path.empty()) return varName_;
  return path[0] == '[' ? varName_ + path : varName_ + "." + path;
}

Text JsonDocument::DotReference(const Text& path) const {
  return path.empty() ? varName_ : varName_ + "." + path;
}

Text JsonDocument::EvalText(const Text& code, bool json) const {
  return engine_ ? engine_->EvalText(code, json) : Text();
}

double JsonDocument::EvalNumber(const Text& code) const {
  return engine_ ? engine_->EvalNumber(code) : 0;
}

bool JsonDocument::EvalBool(const Text& code) const {
  return engine_ ? engine_->EvalBool(code) : false;
}

void JsonDocument::Run(const Text& code) {
  if (engine_) engine_->Run(code);
}

// A path that evaluates to a non-empty text (an array literal such as [0], or
// the name of an engine global) is joined to the variable without a dot.
Text JsonDocument::SeparatorByEvaluation(const Text& path) const {
  return EvalText(path).empty() ? "." : "";
}

bool JsonDocument::Parse(const Text& text) {
  if (engine_) Init();
  if (!engine_) return false;
  engine_->Run("var " + varName_ + "=null");
  engine_->ParseJsonInto(varName_.c_str(), text);
  return EvalBool("null !=" + varName_);
}

Text JsonDocument::ToJson() const {
  if (!engine_ || !engine_->Run("var strScr = JSON.stringify(" + varName_ + ")")) return Text();
  return EvalText("strScr.replace(g_reg, '\\\\')", true);
}

void JsonDocument::SetValue(const Text& path, const Text& value, bool isJson) {
  Text copy = value;
  SetValue(path, copy, isJson);
}

void JsonDocument::SetValue(const Text& path, Text& value, bool isJson) {
  if (!engine_) return;
  const Text target = varName_ + SeparatorByEvaluation(path) + path;
  if (isJson) {
    if (value.empty()) value = "{}";
    Run(target + " = eval(" + value + ")");
    return;
  }
  // The literal gives the text back; each of its backslashes is then held as
  // the placeholder, which ToJson turns back into a bare backslash.
  if (engine_->Run("var g_Str = '" + EscapeForLiteral(value) + "'.replace(/\\\\/g, g_regexp)")) {
    Run(target + " = g_Str");
  }
}

void JsonDocument::SetExpression(const Text& path, const Text& expression) {
  Run(varName_ + "." + path + "= eval(" + expression + ")");
}

void JsonDocument::SetNumber(const Text& path, double value) {
  Run(varName_ + "." + path + "=" + NumberText(value));
}

double JsonDocument::GetNumber(const Text& path) const { return EvalNumber(varName_ + "." + path); }

Text JsonDocument::GetJson(const Text& path) const {
  return EvalText("JSON.stringify(" + varName_ + "." + path + ")", true);
}

Text JsonDocument::GetValue(const Text& path, bool asJson) const {
  const Text ref = Reference(path);
  if (asJson) return EvalText("JSON.stringify(" + ref + ")", true);
  if (!engine_) return Text();
  if (TypeOf(path) == kJsonNumber) return NumberText(EvalNumber(ref));
  return EvalText(ref);
}

JsonDocument JsonDocument::GetObject(const Text& path) const {
  JsonDocument result;
  result.Parse(EvalText("JSON.stringify(" + Reference(path) + ")", true));
  return result;
}

int JsonDocument::Count(const Text& path) const {
  return ToInt(EvalNumber("get__count(" + Reference(path) + ")"));
}

void JsonDocument::Push(const Text& value, const Text& path, bool isRaw) {
  const Text ref = DotReference(path);
  const Text item = isRaw ? value : QuotedLiteral(value);
  Run("if (Object.prototype.toString.call(" + ref + ") != '[object Array]') { " + ref +
      "=new Array();} " + ref + ".push(" + item + ")");
}

JsonDocument JsonDocument::GetItemObject(int index, const Text& path) const {
  JsonDocument result;
  result.Parse(
      EvalText("JSON.stringify(" + DotReference(path) + "[" + std::to_string(index) + "])", true));
  return result;
}

Text JsonDocument::GetItem(int index, const Text& path, bool asJson) const {
  const Text item = DotReference(path) + "[" + std::to_string(index) + "]";
  return asJson ? EvalText("JSON.stringify(" + item + ")", true) : EvalText(item);
}

void JsonDocument::SetItem(int index, const Text& value, bool isRaw) {
  const Text item = isRaw ? value : QuotedLiteral(value);
  Run(varName_ + "[" + std::to_string(index) + "]=" + item);
}

void JsonDocument::RemoveAt(int index) {
  Run(varName_ + ".splice(" + std::to_string(index) + ",1)");
}

void JsonDocument::RemovePathItem(const Text& path) {
  const int open = TextFind(path, "[");
  const Text base = open > 0 ? TextLeft(path, open - 1) : Text();
  Text index;
  if (open > 0) {
    const int close = TextFind(path, "]", open + 1);
    if (close > 0) index = TextMiddle(path, open + 1, close - open - 1);
  }
  JsonDocument array;
  // A base that holds nothing is left alone rather than set to null.
  if (!array.Parse(GetValue(base, true))) return;
  array.RemoveAt(static_cast<int>(std::strtol(index.c_str(), nullptr, 10)));
  SetExpression(base, array.ToJson());
}

void JsonDocument::Remove(const Text& path) {
  Run("delete " + varName_ + SeparatorByEvaluation(path) + path);
}

void JsonDocument::Reset(int type) {
  if (type == kJsonNull || type == kJsonObject) {
    Run("var " + varName_ + "={}");
  } else if (type == kJsonArray) {
    Run("var " + varName_ + "=new Array()");
  }
}

void JsonDocument::SetRoot(const Text& value, bool isRaw) {
  const Text item = isRaw ? value : QuotedLiteral(value);
  Run(varName_ + "=" + item);
}

bool JsonDocument::Has(const Text& path) const {
  return EvalBool(varName_ + "." + path + " !=null");
}

int JsonDocument::Keys(std::vector<Text>& names, const Text& path) const {
  Text list = EvalText("var ary=''; for (var key in " + Reference(path) + ") {ary=ary+ key+','; }");
  list = TextReplace(list, "toJSONString,", "");
  list = TextReplace(list, "parseJSON,", "");
  if (engine_) engine_->Run("ary=null");
  names = TextSplit(list, ",");
  return static_cast<int>(names.size());
}

int JsonDocument::TypeOf(const Text& path) const {
  const Text ref = DotReference(path);
  if (EvalBool(ref + "==null")) return kJsonNull;
  const Text type = EvalText("typeof (" + ref + ")");
  if (type == "string") return kJsonString;
  if (type == "number") return kJsonNumber;
  if (type == "boolean") return kJsonBoolean;
  if (type == "object") return TextStartsWith(GetValue(path, true), "[") ? kJsonArray : kJsonObject;
  return kJsonOther;
}

void JsonDocument::Clear() { Run(varName_ + "={}"); }

}  // namespace tessellon
