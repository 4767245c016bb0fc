#include "runner/shell/window.h"

#include "platform/platform.h"

namespace {
std::string g_caption;
}

void Window_SetCaption(const std::string& caption) {
  g_caption = caption;
  platform::SetGameWindowCaption(g_caption.c_str());
}

const std::string& Window_GetCaption() { return g_caption; }

bool Window_Create(int width, int height, uint32_t headerFlags, std::string* error) {
  platform::WindowInfo info;
  info.width = width;
  info.height = height;
  info.borderless = (headerFlags & kWindowFlagNoBorder) != 0;
  return platform::CreateGameWindow(g_caption.c_str(), info, error);
}

void Window_Destroy() { platform::DestroyGameWindow(); }
