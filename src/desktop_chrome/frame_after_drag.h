#pragma once
// Where a window's frame goes while one of its edges is dragged. The
// arithmetic is in bottom-up screen coordinates (origin at the bottom-left,
// y upwards), always measured from the start of the drag; the shell's
// top-down screen frames are flipped on the way in and out
// (screen_flip.h).

#include "desktop_chrome/edge.h"
#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

// The start frame with the sides that `edge` moves moved by the pointer's
// travel (dx, dy), each size clamped to [minimum, max(maximum, minimum)]:
// when the maximum is below the minimum, the minimum wins. The side
// opposite a moving side stays where it was. Values are not rounded.
shell::Rect frame_after_drag(const shell::Rect& start, Edge edge, const shell::Size& min_size,
                             const shell::Size& max_size, double dx, double dy);

}  // namespace kestrimo::desktop_chrome
