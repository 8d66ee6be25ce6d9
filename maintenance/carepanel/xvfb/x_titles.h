#pragma once
// The titles of the windows on the X display, for a test's failure message.
#include <string>

// Last: Xlib's macros would break the headers above.
#include "platform/ui/xvfb/x_user.h"

namespace carepaneltest {

// The titles of the top-level X windows, for a failure's message.
inline std::string AllTitles(Display* d) {
  Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
  unsigned n = 0;
  std::string all;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return all;
  for (unsigned i = 0; i < n; ++i) {
    char* name = nullptr;
    XWindowAttributes a{};
    XGetWindowAttributes(d, kids[i], &a);
    if (XFetchName(d, kids[i], &name) && name) {
      all += std::string(name) + (a.map_state == IsViewable ? " (viewable)\n" : "\n");
      XFree(name);
    }
  }
  if (kids) XFree(kids);
  return all;
}

}  // namespace carepaneltest
