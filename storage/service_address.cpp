#include "storage/service_address.h"

#include <cctype>

namespace tessellon {
namespace {

// True when `text` starts with `scheme` (lower case), ASCII case ignored.
bool StartsWithScheme(const Text& text, const Text& scheme) {
  if (text.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return false;
  }
  return true;
}

}  // namespace

ServiceAddress AddressOfHost(const Text& hostText) {
  Text scheme = "https://";
  Text host = hostText;
  if (StartsWithScheme(hostText, "http://")) {
    scheme = "http://";
    host = hostText.substr(7);
  } else if (StartsWithScheme(hostText, "https://")) {
    host = hostText.substr(8);
  }
  while (!host.empty() && host.back() == '/') host.pop_back();
  return {scheme + host, host};
}

}  // namespace tessellon
