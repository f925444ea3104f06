#pragma once
// Switches the sidebar material behind a window's webviews to the light or
// the dark appearance.

#include <gtk/gtk.h>

#include "chrome/chrome.h"

namespace kestrimo::chrome::gtk {

// `base_slot` is the container the window's sidebar material sits in; a
// window without the material is left as it is.
void set_sidebar_appearance(GtkWidget* base_slot, chrome::Appearance appearance);

}  // namespace kestrimo::chrome::gtk
