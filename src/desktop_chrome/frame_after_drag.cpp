/*
 * Computes a dragged window's new frame from its start frame, the dragged edge, the size limits
 * and the pointer's travel, one axis at a time.
 */
#include "desktop_chrome/frame_after_drag.h"

#include <algorithm>

namespace kestrimo::desktop_chrome {

shell::Rect frame_after_drag(const shell::Rect& start, Edge edge, const shell::Size& min_size,
                             const shell::Size& max_size, double dx, double dy) {
  shell::Rect frame = start;

  if (moves_left_side(edge) || moves_right_side(edge)) {
    const double upper = std::max(max_size.width, min_size.width);
    double width = moves_left_side(edge) ? start.width - dx : start.width + dx;
    if (width < min_size.width) width = min_size.width;
    if (width > upper) width = upper;
    frame.width = width;
    // Keeps the right side fixed: start x 100, width 300 and dx 50 give width 250 and x 150, so x
    // + width stays 400.
    if (moves_left_side(edge)) frame.x = start.x + start.width - width;
  }

  if (moves_top(edge) || moves_bottom(edge)) {
    const double upper = std::max(max_size.height, min_size.height);
    // Bottom-up, dragging the bottom down is a negative dy that grows the height, and y then drops
    // so the top stays.
    double height = moves_bottom(edge) ? start.height - dy : start.height + dy;
    if (height < min_size.height) height = min_size.height;
    if (height > upper) height = upper;
    frame.height = height;
    if (moves_bottom(edge)) frame.y = start.y + start.height - height;
  }

  return frame;
}

}  // namespace kestrimo::desktop_chrome
