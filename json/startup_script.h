// The script every JsonDocument engine runs once, when it is made.
//
// The engine reads and writes JSON natively; the start-up script adds what the
// document's operations rely on besides: the counting function get__count, and
// the methods toJSONString and parseJSON on every object. Both methods are
// enumerable, so a for-in loop lists them after an object's own members;
// get__count starts at -2 and JsonDocument::Keys filters the two names out to
// make up for exactly these two.

#ifndef TESSELLON_JSON_STARTUP_SCRIPT_H_
#define TESSELLON_JSON_STARTUP_SCRIPT_H_

namespace tessellon {

extern const char kJsonStartupScript[];

}  // namespace tessellon

#endif  // TESSELLON_JSON_STARTUP_SCRIPT_H_
