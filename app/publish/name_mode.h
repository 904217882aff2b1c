// How a publish names the objects it stores.
//
// Original names are the picture's own (NAME_3.png, NAME.png): a publish of
// an edited picture stores its strips under the keys of the earlier one, so
// the bucket keeps one content per key only by refusing or replacing. Content
// names add the first 8 hex digits of the SHA-1 of the bytes stored
// (NAME_3-1a2b3c4d.png, NAME-1a2b3c4d.png): a key then names one content only,
// an object the bucket already holds under its key need not be sent again,
// and an edit stores only the strips whose bytes changed, under new keys,
// leaving the earlier page's objects and links as they were.
//
// tessellon-cli takes the mode as `--names original|content`; the window keeps
// it with its options under the same names. Plain functions; any thread.

#ifndef TESSELLON_APP_PUBLISH_NAME_MODE_H_
#define TESSELLON_APP_PUBLISH_NAME_MODE_H_

#include <optional>
#include <string_view>

namespace tessellon {

enum class NameMode {
  kOriginal,  // the picture's name: NAME_3.png
  kContent,   // the name and the fingerprint of the bytes: NAME_3-1a2b3c4d.png
};

// "original" or "content".
const char* NameModeName(NameMode mode);

// The mode named `name` (exactly one of the names above); nothing otherwise.
std::optional<NameMode> NameModeFromName(std::string_view name);

}  // namespace tessellon

#endif  // TESSELLON_APP_PUBLISH_NAME_MODE_H_
