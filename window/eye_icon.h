// The icon of the Secret field's show/hide toggle: an eye, or an eye struck
// through, drawn here in the given colour at the sizes a line edit uses on
// ordinary and high-density screens. GUI thread only.

#ifndef TESSELLON_WINDOW_EYE_ICON_H_
#define TESSELLON_WINDOW_EYE_ICON_H_

#include <QColor>
#include <QIcon>

namespace tessellon {

// An open eye (`struck` false: "show what the field holds") or one with a line
// through it (`struck` true: "hide it again").
QIcon EyeIcon(bool struck, const QColor& colour);

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_EYE_ICON_H_
