#include "runner/shell/window.h"

#include "runner/gfx/window.h"
#include "runner/shell/command_line.h"

namespace {
std::string g_caption;
}

void Window_SetCaption(const std::string& caption) {
  g_caption = caption;
  GR_Window_SetCaption(g_caption.c_str());
}

const std::string& Window_GetCaption() { return g_caption; }

// Headless runs make no window: the graphics layer keeps the sizes only.
bool Window_Create(int width, int height, uint32_t headerFlags, std::string* error) {
  const bool headless = g_Options.noConsoleEcho;
  GR_Window_SetCaption(g_caption.c_str());
  GR_Window_Create(width, height, headerFlags, headless);
  if (!headless && !MainWindow) {
    if (error) *error = "no display to open the window on";
    return false;
  }
  return true;
}

void Window_Destroy() { GR_Window_Destroy(MainWindow); }
