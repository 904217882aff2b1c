// A page's lines written again from what the page library kept: for each
// object, in the page's order, the line a publish in `format` prints for it
// (app/publish/link_format.h), whatever format the page was published in.
//
// A plain function of its arguments, callable from any thread.

#ifndef TESSELLON_APP_PAGES_PAGE_LINES_H_
#define TESSELLON_APP_PAGES_PAGE_LINES_H_

#include <optional>
#include <string>

#include "app/publish/link_format.h"
#include "library/page_record.h"

namespace tessellon {

// The lines of `page` in `format` (UTF-8, "\r\n" ending each), as its publish
// printed them in that format.
std::string PageLines(const PageRecord& page, LinkFormat format);

// The format `page` was published in; HTML for a name this program does not
// know.
LinkFormat PageLinkFormat(const PageRecord& page);

}  // namespace tessellon

#endif  // TESSELLON_APP_PAGES_PAGE_LINES_H_
