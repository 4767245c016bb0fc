// The game window as the shell sees it: its caption and its creation at the
// package header's size.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kDefaultWindowWidth = 800;
inline constexpr int kDefaultWindowHeight = 480;
// Header information flag: a window without a caption bar.
inline constexpr uint32_t kWindowFlagNoBorder = 0x4000;

void Window_SetCaption(const std::string& caption);
const std::string& Window_GetCaption();
// Creates the game window; false with a reason when there is no display.
bool Window_Create(int width, int height, uint32_t headerFlags, std::string* error);
void Window_Destroy();
