// JsonDocument holds one JSON value in a JavaScript engine (the global variable
// "da") and answers every request on it - parse, read or set a member, serialise,
// count, list keys, ask a type - by evaluating a short script text.
//
// Paths name a value relative to the document as a JavaScript member expression:
// name, a.b, list[2].id, [0], [0].name. The path is pasted into the script, so
// only the program's own paths belong there; values from outside go through
// Parse (read as JSON data, never run) or the text setters (quoted and escaped).
//
// Text setters store every text value as given. SetValue keeps each backslash as
// the placeholder U+2400 (kBackslashPlaceholder), which ToJson writes back as a
// bare backslash: a stored \u00e9 serialises as the six characters \u00e9.
// GetValue returns the placeholder as "?" because code page 936 has no form for
// it; so does any other character code page 936 cannot hold. ToJson, GetJson and
// the JSON form of GetValue write such characters as \uXXXX escapes instead.
//
// Nothing is reported: a failed evaluation (a malformed path, an undefined name,
// an engine that could not be made) yields the empty text, 0 or false.
//
// Every document has its own engine, and Parse starts a fresh one each time. A
// copy shares its source's engine (and so its value) until either one parses.
// A document is used from one thread at a time.

#ifndef TESSELLON_JSON_JSON_DOCUMENT_H_
#define TESSELLON_JSON_JSON_DOCUMENT_H_

#include <memory>
#include <vector>

#include "codec/text.h"

namespace tessellon {

class ScriptEngine;  // the engine behind a document; internal to the json module

// Type codes of TypeOf and Reset.
enum JsonType : int {
  kJsonNull = 0,  // null, undefined, or no such member
  kJsonBoolean = 1,
  kJsonNumber = 2,
  kJsonObject = 4,
  kJsonArray = 5,
  kJsonString = 6,
  kJsonOther = -1,  // a function, or an evaluation that failed
};

// The character SetValue stores in place of a backslash.
inline constexpr char16_t kBackslashPlaceholder = u'\u2400';

class JsonDocument {
 public:
  // A document holding an empty object, in an engine of its own.
  JsonDocument();
  // Shares `other`'s engine: both then work on the same value.
  JsonDocument(const JsonDocument& other) = default;
  JsonDocument& operator=(const JsonDocument& other) = default;
  ~JsonDocument() = default;

  // Makes a new engine, runs the start-up script and sets the document to an
  // empty object. Without a heap the engine stays empty.
  void Init();

  // Starts a fresh engine and reads `text` as JSON into the document. True when
  // the document is now neither null nor undefined ("0" gives true; "", "null"
  // and text that is not JSON give false and leave the document null).
  bool Parse(const Text& text);

  // The whole document serialised without whitespace, members in insertion
  // order, placeholders written back as backslashes.
  Text ToJson() const;

  // Stores `value` at `path`. As text (isJson false) it is stored as given, each
  // backslash held as the placeholder. With isJson the value is run as a script
  // expression (JSON text works) and an empty value stores an empty object;
  // the second form then also sets the caller's `value` to "{}".
  void SetValue(const Text& path, const Text& value, bool isJson = false);
  void SetValue(const Text& path, Text& value, bool isJson);

  // Stores the result of the script expression `expression` at `path`.
  void SetExpression(const Text& path, const Text& expression);

  // Stores a number; an integral value is written without a decimal point.
  void SetNumber(const Text& path, double value);

  // The number at `path`; 0 when it is missing or not numeric.
  double GetNumber(const Text& path) const;

  // The value at `path` serialised as JSON; empty when it is missing.
  Text GetJson(const Text& path) const;

  // The value at `path`: a string as stored (placeholders as "?"), a number as
  // decimal text, null or a missing member as the empty text, true/false as
  // "true"/"false". With asJson, the value serialised as JSON. The empty path
  // means the document itself.
  Text GetValue(const Text& path, bool asJson = false) const;

  // A new document holding a copy of the value at `path`.
  JsonDocument GetObject(const Text& path) const;

  // The number of own members of an object, or the length of an array, at
  // `path` (the document itself for the empty path); -2 for null or a missing
  // member, 0 when the engine is missing.
  int Count(const Text& path = "") const;

  // Appends `value` (text, or with isRaw a script expression) to the array at
  // `path`; a value there that is not an array is first replaced by a new one.
  void Push(const Text& value, const Text& path = "", bool isRaw = false);

  // A new document holding a copy of element `index` of the array at `path`.
  JsonDocument GetItemObject(int index, const Text& path = "") const;

  // Element `index` of the array at `path` as text (like GetValue of a string
  // or other value), or with asJson serialised as JSON.
  Text GetItem(int index, const Text& path = "", bool asJson = false) const;

  // Sets element `index` of the document itself (text, or raw).
  void SetItem(int index, const Text& value, bool isRaw = false);

  // Removes element `index` of the document itself, when it is an array.
  void RemoveAt(int index);

  // Removes an element named as base[index], e.g. list[1].
  void RemovePathItem(const Text& path);

  // Deletes the member at `path`.
  void Remove(const Text& path);

  // Replaces the document by an empty object (kJsonNull, kJsonObject) or an
  // empty array (kJsonArray); any other code changes nothing.
  void Reset(int type);

  // Replaces the whole document by `value` (text, or raw).
  void SetRoot(const Text& value, bool isRaw = false);

  // True when the value at `path` exists and is not null.
  bool Has(const Text& path) const;

  // Fills `names` with the member names (or array indexes) at `path` in
  // enumeration order and returns how many there are.
  int Keys(std::vector<Text>& names, const Text& path = "") const;

  // The type code of the value at `path` (the document itself for the empty path).
  int TypeOf(const Text& path = "") const;

  // Replaces the document by an empty object.
  void Clear();

 private:
  friend std::shared_ptr<ScriptEngine> DocumentEngine(const JsonDocument& document);

  Text Reference(const Text& path) const;     // "da", "da[0]..." or "da.path"
  Text DotReference(const Text& path) const;  // "da" or "da.path"
  Text EvalText(const Text& code, bool json = false) const;
  double EvalNumber(const Text& code) const;
  bool EvalBool(const Text& code) const;
  void Run(const Text& code);
  Text SeparatorByEvaluation(const Text& path) const;

  Text varName_ = "da";
  std::shared_ptr<ScriptEngine> engine_;
};

}  // namespace tessellon

#endif  // TESSELLON_JSON_JSON_DOCUMENT_H_
