// ScriptEngine: one JavaScript heap (Duktape) with one global scope that is kept
// across evaluations. JsonDocument talks to it with short script texts.
//
// Texts cross into the engine as UTF-8 and come back in code page 936. A
// character code page 936 cannot hold comes back as "?", or, where the result is
// JSON text, as a \uXXXX escape so that the JSON stays exact. A failed evaluation
// (a script error, an exhausted heap) yields the empty text, 0 or false and
// leaves the engine usable for the next one; nothing is thrown.
//
// An engine is used from one thread at a time. It is shared by the documents
// that copy one another, so it is handed out as a shared pointer.

#ifndef TESSELLON_JSON_SCRIPT_ENGINE_H_
#define TESSELLON_JSON_SCRIPT_ENGINE_H_

#include <memory>

#include "codec/text.h"

struct duk_hthread;

namespace tessellon {

class ScriptEngine {
 public:
  // A new engine with an empty global scope, or nullptr when no heap can be made.
  static std::shared_ptr<ScriptEngine> Create();

  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;
  ~ScriptEngine();

  // Runs `code` (statements) in the global scope; true when it ran without error.
  bool Run(const Text& code);

  // Runs `code` and returns the value of its last expression statement as text:
  // a string as it is, null and undefined (and every failure) as the empty text,
  // other values as JavaScript's String() writes them. With `json`, characters
  // code page 936 cannot hold come back as \uXXXX escapes instead of "?".
  Text EvalText(const Text& code, bool json = false);

  // The value as a number: a number as it is, true 1, a numeric string its value;
  // anything else, and every failure, 0.
  double EvalNumber(const Text& code);

  // The value's truth in JavaScript; false for every failure.
  bool EvalBool(const Text& code);

  // Reads `json` with the engine's strict JSON reader and stores the value in
  // the global `variable`. The text is handed over as data, never run as code.
  // False, and the variable unchanged, when the text is not JSON.
  bool ParseJsonInto(const char* variable, const Text& json);

 private:
  explicit ScriptEngine(duk_hthread* context) : context_(context) {}

  // Evaluates `code`, leaving the result on the stack; false (with the error
  // popped) when evaluation failed.
  bool Evaluate(const Text& code);

  duk_hthread* context_;
};

}  // namespace tessellon

#endif  // TESSELLON_JSON_SCRIPT_ENGINE_H_
