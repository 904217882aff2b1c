// Cookie texts: items "name=value" joined by "; ". MergeCookies folds the cookies
// a response set into the cookies a caller sent, so that a caller keeping one
// cookie text across requests always holds the current cookies. Names compare
// exactly (case-sensitive). Stateless.

#ifndef TESSELLON_HTTP_COOKIES_H_
#define TESSELLON_HTTP_COOKIES_H_

#include <vector>

#include "codec/text.h"

namespace tessellon {

// Merges `received` into `sent`: every received item, in order, then every sent
// item whose name no received item has (the first of equal names only). Items
// ending in "=deleted" are left out (so they delete a sent cookie of that name),
// and exact repeats come out once. Both texts are trimmed first, and a trailing
// ";" counts as "; ". Returns the merged text and leaves it in `sent`; `received`
// is left trimmed.
Text MergeCookies(Text& sent, Text& received);

// The trimmed text before the first "=" of `item`, or the whole trimmed item.
Text CookieName(const Text& item);

// True when some item's CookieName equals `name` exactly.
bool HasCookieNamed(const std::vector<Text>& items, const Text& name);

// The pieces of `text` split at `separator`, each exact repeat left out, joined
// again with `separator`.
Text RemoveDuplicateItems(const Text& text, const Text& separator);

// 1-based index of the first item exactly equal to `text`, or -1.
int FindListItem(const std::vector<Text>& items, const Text& text);

}  // namespace tessellon

#endif  // TESSELLON_HTTP_COOKIES_H_
