#include "json/script_engine.h"

#include <duktape.h>

#include <cmath>
#include <cstring>
#include <string>

#include "codec/encoding.h"

namespace tessellon {
namespace {

// Duktape keeps strings as UTF-8 in which a surrogate may stand on its own (a
// character outside the basic plane made from two \u escapes). Reads them as
// UTF-16 units, up to the first zero unit (a Text ends there); bytes that fit no
// sequence become U+FFFD.
std::u16string EngineStringToUnits(const char* data, size_t size) {
  std::u16string units;
  units.reserve(size);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  size_t i = 0;
  while (i < size) {
    unsigned char b = p[i];
    size_t length = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 0;
    char32_t code = length == 1   ? b
                    : length == 2 ? (b & 0x1F)
                    : length == 3 ? (b & 0x0F)
                                  : (b & 0x07);
    bool valid = length > 0 && i + length <= size;
    for (size_t k = 1; valid && k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (p[i + k] & 0x3F);
    }
    if (valid && code > 0x10FFFF) valid = false;
    if (!valid) {
      units += u'\uFFFD';
      ++i;
      continue;
    }
    if (code == 0) break;
    if (code > 0xFFFF) {
      code -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (code >> 10));
      units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      units += static_cast<char16_t>(code);
    }
    i += length;
  }
  return units;
}

bool IsAscii(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(data[i]) >= 0x80) return false;
  }
  return true;
}

// A Text as engine source. ASCII is the same in code page 936 and UTF-8, and it
// is nearly every script and reply, so it skips the converter.
std::string TextToEngine(const Text& text) {
  const size_t size = std::strlen(text.c_str());
  if (IsAscii(text.data(), size)) return std::string(text.data(), size);
  return AnsiToUtf8(text);
}

// Takes the string at the top of the stack into code page 936.
Text TopStringToText(duk_context* context, bool json) {
  duk_size_t size = 0;
  const char* data = duk_get_lstring(context, -1, &size);
  if (data == nullptr) return Text();
  if (IsAscii(data, size)) return Text(data, std::strlen(data));  // ends at a zero
  return Utf16UnitsToAnsi(EngineStringToUnits(data, size), json);
}

duk_ret_t DecodeJson(duk_context* context, void* /*udata*/) {
  duk_json_decode(context, -1);
  return 1;
}

duk_ret_t ToStringOnStack(duk_context* context, void* /*udata*/) {
  duk_to_string(context, -1);
  return 1;
}

double EvalNumberOnStack(duk_context* context) {
  double value = 0;
  if (duk_is_number(context, -1)) {
    value = duk_get_number(context, -1);
  } else if (duk_is_boolean(context, -1)) {
    value = duk_get_boolean(context, -1) ? 1 : 0;
  } else if (duk_is_string(context, -1)) {
    value = duk_to_number(context, -1);  // a string's conversion cannot throw
    if (std::isnan(value)) value = 0;
  }
  return value;
}

}  // namespace

std::shared_ptr<ScriptEngine> ScriptEngine::Create() {
  duk_context* context = duk_create_heap_default();
  if (context == nullptr) return nullptr;
  return std::shared_ptr<ScriptEngine>(new ScriptEngine(context));
}

ScriptEngine::~ScriptEngine() { duk_destroy_heap(context_); }

bool ScriptEngine::Evaluate(const Text& code) {
  const std::string source = TextToEngine(code);
  if (duk_peval_lstring(context_, source.data(), source.size()) != 0) {
    duk_pop(context_);
    return false;
  }
  return true;
}

bool ScriptEngine::Run(const Text& code) {
  if (!Evaluate(code)) return false;
  duk_pop(context_);
  return true;
}

Text ScriptEngine::EvalText(const Text& code, bool json) {
  if (!Evaluate(code)) return Text();
  Text result;
  // String() of an object runs its toString, which data can break (a member
  // named "toString" that is not a function); that failure gives "", never the
  // text of the error.
  if (!duk_is_null_or_undefined(context_, -1) &&
      duk_safe_call(context_, ToStringOnStack, nullptr, 1, 1) == DUK_EXEC_SUCCESS) {
    result = TopStringToText(context_, json);
  }
  duk_pop(context_);
  return result;
}

double ScriptEngine::EvalNumber(const Text& code) {
  if (!Evaluate(code)) return 0;
  double value = EvalNumberOnStack(context_);
  duk_pop(context_);
  return value;
}

bool ScriptEngine::EvalBool(const Text& code) {
  if (!Evaluate(code)) return false;
  bool value = duk_to_boolean(context_, -1);  // never throws
  duk_pop(context_);
  return value;
}

bool ScriptEngine::ParseJsonInto(const char* variable, const Text& json) {
  const std::string utf8 = TextToEngine(json);
  duk_push_lstring(context_, utf8.data(), utf8.size());
  if (duk_safe_call(context_, DecodeJson, nullptr, 1, 1) != DUK_EXEC_SUCCESS) {
    duk_pop(context_);
    return false;
  }
  duk_put_global_string(context_, variable);
  return true;
}

}  // namespace tessellon
