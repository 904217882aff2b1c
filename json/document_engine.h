// The script engine behind a JsonDocument, for the json module itself and for
// the tests that look inside a document. Nothing else may reach the engine:
// what it holds is the document's business.

#ifndef TESSELLON_JSON_DOCUMENT_ENGINE_H_
#define TESSELLON_JSON_DOCUMENT_ENGINE_H_

#include <memory>

#include "json/json_document.h"
#include "json/script_engine.h"

namespace tessellon {

// The engine `document` works in (shared with the documents copied from it);
// empty when none could be made.
std::shared_ptr<ScriptEngine> DocumentEngine(const JsonDocument& document);

}  // namespace tessellon

#endif  // TESSELLON_JSON_DOCUMENT_ENGINE_H_
