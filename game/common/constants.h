// The colours, key codes, mouse button and pi the game's scripts share.
#pragma once

namespace game {

// Pi as the game's scripts write it (to 15 significant digits).
inline constexpr double kPi = 3.14159265358979;

// Colours in the 0xBBGGRR form of the drawing built-ins (red in the low
// byte). White draws a sprite in its own colours.
inline constexpr int kWhite = 0xFFFFFF;
inline constexpr int kBlack = 0x000000;
inline constexpr int kRed = 0x0000FF;
inline constexpr int kYellow = 0x00FFFF;
inline constexpr int kGreen = 0x008000;
inline constexpr int kBlue = 0xFF0000;
inline constexpr int kGrey = 0x808080;
inline constexpr int kDarkGrey = 0x404040;
inline constexpr int kSilver = 0xC0C0C0;
inline constexpr int kDarkBlue = 0x800000;
// The red of the interface's own texts and frames (RGB 219, 0, 0).
inline constexpr int kInterfaceRed = 219;

// Key codes of the keyboard built-ins.
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kLeft = 37;
inline constexpr int kUp = 38;
inline constexpr int kRight = 39;
inline constexpr int kDown = 40;

// The left mouse button of the mouse built-ins.
inline constexpr int kMouseLeft = 1;

}  // namespace game
