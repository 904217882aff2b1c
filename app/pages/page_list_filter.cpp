/*
 * Narrows the page list by a substring match on picture names, after trimming spaces and tabs from
 * the filter and folding ASCII case on both sides.
 */
#include "app/pages/page_list_filter.h"

#include <algorithm>

namespace tessellon {
namespace {

// ASCII letters folded to lower case; every other byte (UTF-8 included) as is.
std::string Folded(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) {
    // Only A to Z change; UTF-8 multi-byte sequences pass untouched and match byte for byte.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // An all-blank filter becomes empty, and find of an empty string matches at 0, so every page is
  // shown.
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<PageSummary> PagesMatching(const std::vector<PageSummary>& pages,
                                       const std::string& filter) {
  const std::string wanted = Folded(Trimmed(filter));
  std::vector<PageSummary> shown;
  std::copy_if(pages.begin(), pages.end(), std::back_inserter(shown),
               [&wanted](const PageSummary& page) {
                 return Folded(page.pictureName).find(wanted) != std::string::npos;
               });
  return shown;
}

}  // namespace tessellon
