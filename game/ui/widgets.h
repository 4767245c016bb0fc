// Small helpers the toolkit's widgets share: the mouse and keys of this frame,
// comparisons with the script tolerance and the interface sound.
#pragma once

#include <string>
#include <vector>

#include "game/common/game.h"

namespace game::ui {

// The opacity of the black veil a message box lays over the view.
inline constexpr double kBoxDimming = 0.6;

// How far below the y it is given a message box (Inform_User) starts its
// description's first line.
inline constexpr double kBoxDescriptionTop = 115;

// Where a caption's one-pixel outline is drawn around its face.
inline constexpr int kOutlineOffsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// a <= b and a < b as scripts compare numbers (within MathEpsilon counts as equal).
inline bool Le(double a, double b) { return Value(a) <= Value(b); }
inline bool Lt(double a, double b) { return Value(a) < Value(b); }

inline double MouseX() { return Builtin(bv::mouse_x).Real(); }
inline double MouseY() { return Builtin(bv::mouse_y).Real(); }

// The mouse inside [x1, x2] x [y1, y2], edges included.
inline bool MouseInside(double x1, double y1, double x2, double y2) {
  double mx = MouseX(), my = MouseY();
  return Le(x1, mx) && Le(mx, x2) && Le(y1, my) && Le(my, y2);
}
// The mouse strictly inside (x1, x2) x (y1, y2).
inline bool MouseStrictlyInside(double x1, double y1, double x2, double y2) {
  double mx = MouseX(), my = MouseY();
  return Lt(x1, mx) && Lt(mx, x2) && Lt(y1, my) && Lt(my, y2);
}

inline bool LeftPressed() { return IsSet(Call(bi::mouse_check_button_pressed, kMouseLeft)); }

// Plays an interface sound on the global emitter: no loop, priority 1.
inline void PlayInterfaceSound(const Value& sound) {
  Call(bi::audio_play_sound_on, Global(g::global_emitter), sound, 0, 1);
}

inline double TextWidth(const Value& text) { return Call(bi::string_width, text).Real(); }
inline double TextHeight(const Value& text) { return Call(bi::string_height, text).Real(); }

inline void SetAlign(int h, int v) {
  Call(bi::draw_set_halign, h);
  Call(bi::draw_set_valign, v);
}

// A text field as write_text (its arguments), masked as write_text_pw shows
// a password but with write_text's caret.
Value WriteMaskedText(const Args& args);

// Lays a black veil of `alpha` over the picture that Menu_Option_Graphic last
// drew for option `index` of the calling instance (centred on x, `width` wide
// at scale 1), at the size it was drawn: what a box's dimming would do to it.
void VeilMenuOptionGraphic(double x, const Value& sprite, double width, int32_t index, double alpha);

// The interface's board panel from (left, top) to (right, bottom), as the
// score board and the message box frame theirs: a deep red plate inside a
// three-pixel gold edge. With `face` set, a cream face lies inset `inset`
// pixels on the plate, for texts in dark colours of their own.
void DrawBoardFrame(double left, double top, double right, double bottom, bool face = false, double inset = 0);

// The lobby's night panel from (left, top) to (right, bottom): deep navy
// inside a three-pixel gold edge, as the lobby and the holding area frame
// their page.
void DrawNightFrame(double left, double top, double right, double bottom);

// A text split into its characters (UTF-8 sequences), as the string built-ins count them.
std::vector<std::string> Characters(const std::string& text);
std::string Join(const std::vector<std::string>& chars, size_t count);

// A text cut to what a box shows: at most `maxLines` lines (a line break is a
// carriage return, a line feed or '#') and `maxChars` characters. A cut text
// ends in "..." within the same limits; a text that fits is returned as it is.
std::string FitToBox(const std::string& text, size_t maxLines, size_t maxChars);

}  // namespace game::ui
