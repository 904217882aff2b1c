// Which pages of the page library a search by name shows: those whose
// picture name holds the words typed, as the 页面库 view narrows its list.
//
// A plain function of its arguments, callable from any thread.

#ifndef TESSELLON_APP_PAGES_PAGE_LIST_FILTER_H_
#define TESSELLON_APP_PAGES_PAGE_LIST_FILTER_H_

#include <string>
#include <vector>

#include "library/page_record.h"

namespace tessellon {

// The pages of `pages` (in their order) whose picture name holds `filter`
// (UTF-8), ignoring the case of ASCII letters and the spaces around it; every
// page for an empty filter.
std::vector<PageSummary> PagesMatching(const std::vector<PageSummary>& pages,
                                       const std::string& filter);

}  // namespace tessellon

#endif  // TESSELLON_APP_PAGES_PAGE_LIST_FILTER_H_
