// The class, the icons and the title the X server holds for the program's main window
// (kept apart from the tests: the X11 headers define names the tests use).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testx11 {

// The instance and class names of the main window's WM_CLASS; false when
// there is no X11 window or it has no class.
bool MainWindowClass(std::string* name, std::string* kind);

struct Icon {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top first
};
// The icons of the main window's _NET_WM_ICON, in their order; false when
// there is no X11 window or it has no icon.
bool MainWindowIcons(std::vector<Icon>* icons);

// The main window's title as the server holds it (_NET_WM_NAME, UTF-8);
// false when there is no X11 window or it has no title.
bool MainWindowTitle(std::string* title);

}  // namespace testx11
