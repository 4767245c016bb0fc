// The write_text family: single-line keyboard text fields drawn and edited by
// one call per frame. The field's state lives in instance variables of the
// owner (tttmyText, tttcursorPosition, ...), so one instance carries one field.
#include <algorithm>
#include <string_view>

#include "game/common/resources.h"
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"

namespace game {
namespace {

using namespace ui;

constexpr int kEnd = 35, kHome = 36, kDelete = 46;
constexpr int kRepeatDelay = 40;
constexpr double kWidthSlack = 10;  // a character goes in while the text is narrower than width - 10

constexpr std::string_view kLettersDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kNameTail = "-_^! ";                  // write_text, write_text_pw
constexpr std::string_view kRestrictedTail = "!@-_^ ";           // the main menu's name input
constexpr std::string_view kGeneralTail = ":;)(<>?!.,&£@#-_^ ";  // "#" breaks the drawn line
constexpr std::string_view kChatTail = "-_^ '.@&*()$£%!`:;,[]{}=+<>?/\\~";

enum class Caret {
  Bar,       // filled rectangle from one pixel above the text
  LowBar,    // filled rectangle from four pixels below the text's top (password field)
  FullBlock  // the character U+2588 drawn as text
};

// How one member of the family differs from the others.
struct FieldKind {
  std::string accepted;
  Caret caret = Caret::FullBlock;
  int arrowDelay = 40;
  int readOnlyArg = 6;       // argument index of the read-only flag
  bool masked = false;       // shows one asterisk per character and measures that
  bool outlined = false;     // white text with a grey outline in fnt_screen_type
  bool mouse = false;        // clicks select the field and place the caret; hovering stamps tttcursor_time
  bool freshLength = false;  // edits re-measure the length for the later steps of the call
};

std::string LettersDigitsAnd(std::string_view tail) { return std::string(kLettersDigits) + std::string(tail); }

const FieldKind kWriteText{.accepted = LettersDigitsAnd(kNameTail),
                           .caret = Caret::Bar,
                           .arrowDelay = 20,
                           .readOnlyArg = 5,
                           .mouse = true,
                           .freshLength = true};
const FieldKind kWriteTextPw{.accepted = LettersDigitsAnd(kNameTail),
                             .caret = Caret::LowBar,
                             .arrowDelay = 20,
                             .readOnlyArg = 5,
                             .masked = true,
                             .mouse = true,
                             .freshLength = true};
// The direct-join tab's password field: masked as in the password box, with
// the caret of the tab's other fields, which fits its shorter frame.
const FieldKind kWriteTextMasked{.accepted = LettersDigitsAnd(kNameTail),
                                 .caret = Caret::Bar,
                                 .arrowDelay = 20,
                                 .readOnlyArg = 5,
                                 .masked = true,
                                 .mouse = true,
                                 .freshLength = true};
const FieldKind kWriteTextAddress{.accepted = "0123456789.",
                                  .caret = Caret::Bar,
                                  .arrowDelay = 20,
                                  .readOnlyArg = 5,
                                  .mouse = true,
                                  .freshLength = true};
const FieldKind kWriteTextPort{.accepted = "0123456789",
                               .caret = Caret::Bar,
                               .arrowDelay = 20,
                               .readOnlyArg = 5,
                               .mouse = true,
                               .freshLength = true};
const FieldKind kWriteTextExt{.accepted = LettersDigitsAnd(kGeneralTail),
                              .caret = Caret::FullBlock,
                              .arrowDelay = 40,
                              .readOnlyArg = 6,
                              .mouse = true,
                              .freshLength = true};
// The host form's password field: the form's other fields with the text
// masked, as in the join dialog.
const FieldKind kWriteTextExtMasked{.accepted = LettersDigitsAnd(kGeneralTail),
                                    .caret = Caret::FullBlock,
                                    .arrowDelay = 40,
                                    .readOnlyArg = 6,
                                    .masked = true,
                                    .mouse = true,
                                    .freshLength = true};
const FieldKind kWriteTextExtChat{.accepted = LettersDigitsAnd(kChatTail),
                                  .caret = Caret::FullBlock,
                                  .arrowDelay = 40,
                                  .readOnlyArg = 6,
                                  .mouse = true,
                                  .freshLength = true};
const FieldKind kInputRestricted{.accepted = LettersDigitsAnd(kRestrictedTail),
                                 .caret = Caret::FullBlock,
                                 .arrowDelay = 40,
                                 .readOnlyArg = 6,
                                 .mouse = true};
const FieldKind kNoBorder{
    .accepted = LettersDigitsAnd(kGeneralTail), .caret = Caret::FullBlock, .arrowDelay = 40, .readOnlyArg = 6};
const FieldKind kNoBorderChat{
    .accepted = LettersDigitsAnd(kChatTail), .caret = Caret::FullBlock, .arrowDelay = 40, .readOnlyArg = 6};
const FieldKind kNoBorder2{.accepted = LettersDigitsAnd(kGeneralTail),
                           .caret = Caret::FullBlock,
                           .arrowDelay = 40,
                           .readOnlyArg = 6,
                           .outlined = true};
const FieldKind kNoBorder2Chat{.accepted = LettersDigitsAnd(kChatTail),
                               .caret = Caret::FullBlock,
                               .arrowDelay = 40,
                               .readOnlyArg = 6,
                               .outlined = true};

bool KeyPressed(int key) { return IsSet(Call(bi::keyboard_check_pressed, key)); }
bool KeyHeld(int key) { return IsSet(Call(bi::keyboard_check, key)); }

// One call of a field: the owner's variables in, the edits, the variables out.
class Field {
 public:
  Field(const FieldKind& kind, double x, double y)
      : kind_(kind), x_(x), y_(y), chars_(Characters(Self(v::tttmyText).Get().Text())) {
    length_ = static_cast<double>(chars_.size());
    // A caret past the end (the owner shortened the text) would swallow the next character.
    position_ = std::clamp(Self(v::tttcursorPosition).Get().Int(), 0, static_cast<int>(chars_.size()));
    flash_ = Self(v::tttcursorFlash).Real();
    repeat_ = Self(v::tttrepeatTimer).Real();
    lastKey_ = Self(v::tttlastKey).Real();
    selected_ = IsSet(Self(v::tttiAmSelected));
  }

  void Edit(double width, double maxLength) {
    currentKey_ = Builtin(bv::keyboard_key).Real();
    Self(v::tttcurrentKey) = currentKey_;
    double caretOffset = length_ > 0 ? TextWidth(Shown(position_)) : 0;
    Self(v::ttttmpWidth) = caretOffset;
    Blink(caretOffset);
    if (currentKey_ == 0) lastKey_ = 0;
    if (Lt(length_, maxLength) || maxLength == 0) Type(width);
    Backspace();
    if (KeyPressed(kHome)) position_ = 0;
    if (KeyPressed(kEnd)) position_ = static_cast<int>(length_);
    Delete();
    MoveCaret(kLeft, -1);
    MoveCaret(kRight, +1);
  }

  // A click on the text of a selected field puts the caret on the nearer
  // character boundary. mouse_x and mouse_y are room coordinates already, so
  // no view offset is added to them.
  void PlaceCaretByClick() {
    std::string shown = Shown(chars_.size());
    if (!MouseInside(x_, y_, x_ + TextWidth(shown), y_ + TextHeight(shown))) return;
    if (!LeftPressed()) return;
    Call(bi::mouse_clear, kMouseLeft);
    double offset = MouseX() - x_;
    int narrowPoint = 0, widePoint = 0;
    double narrowWidth = 0, wideWidth = 0;
    size_t count = std::min(chars_.size(), static_cast<size_t>(length_));
    for (size_t i = 1; i <= count; ++i) {
      double w = TextWidth(Shown(i));
      if (Lt(w, offset)) {
        narrowPoint = static_cast<int>(i);
        narrowWidth = w;
      } else if (widePoint == 0) {
        widePoint = static_cast<int>(i);
        wideWidth = w;
      }
    }
    double half = (wideWidth - narrowWidth) / 2;
    if (Lt(offset, narrowWidth + half)) {
      position_ = narrowPoint;
      flash_ = 16;
    } else {
      position_ = widePoint;
    }
  }

  // The box around the field: hovering marks the text cursor, a click inside
  // selects with the caret at the end, a click outside deselects.
  void SelectByBox(double width, double pad) {
    double h = TextHeight("TMP");
    bool pressed = LeftPressed();
    if (MouseInside(x_ - pad, y_ - pad, x_ + width + pad, y_ + h + pad)) {
      Global(g::tttcursor_time) = CurrentTime();
      if (pressed) {
        selected_ = true;
        flash_ = 31;
        position_ = static_cast<int>(length_);
      }
    } else if (pressed) {
      selected_ = false;
    }
  }

  void Store() const {
    Self(v::tttmyText) = Join(chars_, chars_.size());
    Self(v::tttcursorPosition) = position_;
    Self(v::tttcursorFlash) = flash_;
    Self(v::tttrepeatTimer) = repeat_;
    Self(v::tttlastKey) = lastKey_;
    Self(v::tttiAmSelected) = selected_ ? 1 : 0;
    Self(v::tttcurrentLength) = length_;
  }

  bool selected() const { return selected_; }

 private:
  // The first n characters as the field shows them.
  std::string Shown(size_t n) const {
    n = std::min(n, chars_.size());
    return kind_.masked ? std::string(n, '*') : Join(chars_, n);
  }

  void Blink(double caretOffset) {
    flash_ += 1;
    if (flash_ > 30) flash_ = 0;
    if (flash_ <= 15) return;
    double cx = x_ + caretOffset;
    switch (kind_.caret) {
      case Caret::Bar: Call(bi::draw_rectangle, cx, y_ - 1, cx + 20, y_ + 23, 0); break;
      case Caret::LowBar: Call(bi::draw_rectangle, cx, y_ + 4, cx + 20, y_ + 28, 0); break;
      case Caret::FullBlock: Call(bi::draw_text, cx, y_ - 1, "\u2588"); break;
    }
  }

  bool Accepts(const std::string& c) const {
    for (const std::string& accepted : Characters(kind_.accepted))
      if (c == accepted) return true;
    return false;
  }

  // A typed character goes in once; while its key stays down the system's
  // repeats are dropped until the repeat counter reaches 40.
  void Type(double width) {
    if (currentKey_ == 0) return;
    std::string typed = Builtin(bv::keyboard_lastchar).Text();
    if (!Accepts(typed)) return;
    if (currentKey_ == lastKey_) {
      if (repeat_ < kRepeatDelay) {
        repeat_ += 1;
      } else {
        Insert(typed, width);
      }
    } else {
      Insert(typed, width);
      repeat_ = 0;
    }
    SetBuiltin(bv::keyboard_lastchar, "");
  }

  void Insert(const std::string& c, double width) {
    if (!Lt(TextWidth(Shown(chars_.size())), width - kWidthSlack)) return;
    chars_.insert(chars_.begin() + std::min<size_t>(position_, chars_.size()), c);
    lastKey_ = currentKey_;
    position_ += 1;
    Remeasure();
  }

  // Removes the character at a 0-based index when there is one.
  void RemoveAt(int index) {
    if (index >= 0 && index < static_cast<int>(chars_.size())) chars_.erase(chars_.begin() + index);
    Remeasure();
  }

  void Remeasure() {
    if (kind_.freshLength) length_ = static_cast<double>(chars_.size());
  }

  void Backspace() {
    auto erase = [this] {
      if (length_ > 0 && position_ > 0) {
        RemoveAt(position_ - 1);
        position_ -= 1;
      }
    };
    if (KeyPressed(kBackspace)) {
      erase();
      repeat_ = 0;
    } else if (KeyHeld(kBackspace)) {
      if (repeat_ < kRepeatDelay) {
        repeat_ += 1;
      } else {
        erase();
      }
    }
  }

  void Delete() {
    auto canDelete = [this] { return length_ > 0 && length_ != position_; };
    if (KeyPressed(kDelete)) {
      if (canDelete()) {
        RemoveAt(position_);
        repeat_ = 0;
      }
    } else if (KeyHeld(kDelete)) {
      if (repeat_ < kRepeatDelay) {
        repeat_ += 1;
      } else if (canDelete()) {
        RemoveAt(position_);
        repeat_ = kRepeatDelay - 3;  // one deletion every fourth frame
      }
    }
  }

  void MoveCaret(int key, int step) {
    auto move = [&] {
      if (step < 0 ? position_ > 0 : position_ < length_) position_ += step;
    };
    if (KeyPressed(key)) {
      move();
      repeat_ = 0;
      flash_ = 16;
    }
    if (KeyHeld(key)) {
      if (repeat_ < kind_.arrowDelay) {
        repeat_ += 1;
      } else {
        move();
      }
      flash_ = 16;
    }
  }

  const FieldKind& kind_;
  double x_, y_;
  std::vector<std::string> chars_;
  double length_ = 0;
  int position_ = 0;
  double flash_ = 0, repeat_ = 0, lastKey_ = 0, currentKey_ = 0;
  bool selected_ = false;
};

void DrawFieldText(const FieldKind& kind, double x, double y, const Value& text) {
  if (kind.outlined) {
    draw_text_outline({x, y, text, font::fnt_screen_type, kWhite, kDarkGrey, 1});
  } else if (kind.masked) {
    Call(bi::draw_text, x, y, std::string(Characters(text.Text()).size(), '*'));
  } else {
    Call(bi::draw_text, x, y, text);
  }
}

Value WriteText(const FieldKind& kind, const Args& args) {
  double x = args[0].Real(), y = args[1].Real(), width = args[2].Real();
  double maxLength = args[3].Real(), pad = args[4].Real();
  Value text = Self(v::tttmyText);
  DrawFieldText(kind, x, y, text);
  if (IsSet(args[kind.readOnlyArg])) return text;

  Field field(kind, x, y);
  if (field.selected()) {
    field.Edit(width, maxLength);
    if (kind.mouse) field.PlaceCaretByClick();
  }
  if (kind.mouse) field.SelectByBox(width, pad);
  field.Store();
  return Self(v::tttmyText);
}

}  // namespace

Value ui::WriteMaskedText(const Args& args) { return WriteText(kWriteTextMasked, args); }

GAME_SCRIPT(write_reset) {
  Self(v::tttmyText) = "";
  for (v::Instance var : {v::tttpressedKey, v::tttrepeatTimer, v::tttcursorFlash, v::tttcursorPosition,
                          v::tttiAmSelected, v::tttcurrentLength, v::tttlastKey, v::ttttmpWidth}) {
    Self(var) = 0;
  }
  Global(g::tttcursor_time) = CurrentTime() - 1000;
  return {};
}

GAME_SCRIPT(write_text) { return WriteText(kWriteText, args); }
GAME_SCRIPT(write_text_pw) { return WriteText(kWriteTextPw, args); }
GAME_SCRIPT(write_text_address) { return WriteText(kWriteTextAddress, args); }
GAME_SCRIPT(write_text_port) { return WriteText(kWriteTextPort, args); }
GAME_SCRIPT(write_text_ext) { return WriteText(kWriteTextExt, args); }
Value WriteTextExtMasked(const Args& args) { return WriteText(kWriteTextExtMasked, args); }

GAME_SCRIPT(write_text_ext_chat) { return WriteText(kWriteTextExtChat, args); }
GAME_SCRIPT(write_text_ext_input_restricted) { return WriteText(kInputRestricted, args); }
GAME_SCRIPT(write_text_ext_no_border) { return WriteText(kNoBorder, args); }
GAME_SCRIPT(write_text_ext_no_border_chat) { return WriteText(kNoBorderChat, args); }
GAME_SCRIPT(write_text_ext_no_border2) { return WriteText(kNoBorder2, args); }
GAME_SCRIPT(write_text_ext_no_border2_chat) { return WriteText(kNoBorder2Chat, args); }

}  // namespace game
