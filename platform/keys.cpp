/*
 * Translates between SDL scancodes and key codes through two lookup arrays, one for each
 * direction. Both are filled together from the letter, digit and function-key runs and the pair
 * list, on the first lookup that needs them, and are only read afterwards. Zero means no
 * counterpart in either direction. The two directions are not exact inverses: several scancodes
 * may share a key code, and the generic modifiers exist only on the way back to a scancode.
 */
#include "platform/keys.h"

#include <SDL2/SDL_scancode.h>

#include <array>

namespace platform {
namespace {

// The order of rows matters where two share a key: the earlier one becomes the key's scancode.
struct Pair {
  SDL_Scancode scancode;
  int key;
};

// UK layout punctuation: 192 apostrophe/at, 222 hash/tilde, 223 backquote.
constexpr Pair kPairs[] = {
    {SDL_SCANCODE_BACKSPACE, 8},      {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_RETURN, 13},        {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_PAUSE, 19},         {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, 27},        {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},        {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},           {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},          {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},         {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_PRINTSCREEN, 44},   {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},        {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},          {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_KP_0, 96},          {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_2, 98},          {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},         {SDL_SCANCODE_KP_5, 101},
    {SDL_SCANCODE_KP_6, 102},         {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104},         {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106},  {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_MINUS, 109},     {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},    {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},   {SDL_SCANCODE_LSHIFT, 160},
    {SDL_SCANCODE_RSHIFT, 161},       {SDL_SCANCODE_LCTRL, 162},
    {SDL_SCANCODE_RCTRL, 163},        {SDL_SCANCODE_LALT, 164},
    {SDL_SCANCODE_RALT, 165},         {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_EQUALS, 187},       {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_MINUS, 189},        {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},        {SDL_SCANCODE_APOSTROPHE, 192},
    {SDL_SCANCODE_LEFTBRACKET, 219},  {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_NONUSHASH, 222},
    {SDL_SCANCODE_GRAVE, 223},        {SDL_SCANCODE_NONUSBACKSLASH, 226},
};

struct Tables {
  std::array<int, SDL_NUM_SCANCODES> toKey{};
  std::array<int, 256> toScancode{};
  Tables() {
    for (int i = 0; i < 26; ++i) Add(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), 'A' + i);
    // SDL numbers 0 after 9, so it cannot join the run that starts at 1.
    Add(SDL_SCANCODE_0, '0');
    for (int i = 0; i < 9; ++i) Add(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), '1' + i);
    for (int i = 0; i < 12; ++i) Add(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), 112 + i);
    // A run of its own, because SDL's F13 does not follow F12 directly.
    for (int i = 0; i < 12; ++i) Add(static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i), 124 + i);
    for (const Pair& p : kPairs) Add(p.scancode, p.key);
    // Written directly rather than through Add, which would also change toKey: left shift must
    // keep reporting 160, not 16.
    toScancode[16] = SDL_SCANCODE_LSHIFT;
    toScancode[17] = SDL_SCANCODE_LCTRL;
    toScancode[18] = SDL_SCANCODE_LALT;
  }
  // The key must lie in 0-255, as nothing here checks it. The first scancode added for a key
  // stays: Return and keypad Enter both give 13, but 13 gives Return.
  void Add(SDL_Scancode s, int key) {
    toKey[s] = key;
    if (!toScancode[key]) toScancode[key] = s;
  }
};

// Built on the first call; C++ makes this initialisation happen once even when threads race to it.
const Tables& T() {
  static const Tables tables;
  return tables;
}

}  // namespace

int KeyCodeFromScancode(int scancode) {
  return (scancode >= 0 && scancode < SDL_NUM_SCANCODES) ? T().toKey[scancode] : 0;
}

// Key 17 gives left control, whose own key code is 162, so a round trip can change the code.
int ScancodeFromKeyCode(int key) { return (key >= 0 && key < 256) ? T().toScancode[key] : 0; }

}  // namespace platform
