#include "app/publish/name_mode.h"

namespace tessellon {

const char* NameModeName(NameMode mode) {
  return mode == NameMode::kContent ? "content" : "original";
}

std::optional<NameMode> NameModeFromName(std::string_view name) {
  for (NameMode mode : {NameMode::kOriginal, NameMode::kContent}) {
    if (name == NameModeName(mode)) return mode;
  }
  return std::nullopt;
}

}  // namespace tessellon
