// The class the X server holds for the program's main window (kept apart
// from the tests: the X11 headers define names the tests use).
#pragma once

#include <string>

namespace testx11 {

// The instance and class names of the main window's WM_CLASS; false when
// there is no X11 window or it has no class.
bool MainWindowClass(std::string* name, std::string* kind);

}  // namespace testx11
