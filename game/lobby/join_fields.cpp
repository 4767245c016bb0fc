// The password dialog obj_enter_password, which sends a listed game's
// password to its host and waits for the verdict, and the one-line entry
// field obj_specify of the browser's direct-join view.
//
// The password goes in message 102 as the host expects it; the dialog never
// logs or shows it (the field is masked).
#include <cmath>
#include <string>

#include "game/common/resources.h"
#include "game/lobby/lobby.h"
#include "game/lobby/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"

namespace game {

using namespace lobby;

namespace {

// Answers with a BoxAnswer for this frame. With a room 1600 wide and a view 1024 wide, left is 800
// - 512 = 288, which puts the box in the middle of the room.
int RoomBox(const std::string& heading, const Value& text, bool ok, bool retry, bool cancel) {
  // Centred on the room: offset the view-centred box by the difference.
  const double left = Builtin(bv::room_width).Real() / 2 - Builtin(bv::view_wview).Real() / 2;
  const double top = Builtin(bv::room_height).Real() / 2 - Builtin(bv::view_hview).Real() / 2;
  return CentredBox(heading, text, ok, retry, cancel, left, top);
}

// The mouse is cleared before the instance goes, so the click that closed the dialog is not taken
// as a press by what lies behind it.
void Close() {
  Call(bi::mouse_clear, kMouseLeft);
  InstanceDestroy();
}

// With password_entered back at 0 the next Draw runs EntryBox again. The typed text is left in
// place, so a retry can correct it.
void BackToEntry() {
  Self(v::waiting_for_reply) = 0;
  Self(v::got_reply) = 0;
  Self(v::password_entered) = 0;
}

// Moves the dialog from entry to waiting. The request number is drawn anew for each send, a whole
// number from 0 to 127, and the deadline is the current time plus waiting_time_max.
void SendPassword() {
  Self(v::password_entered) = 1;
  Self(v::waiting_for_reply) = 1;
  Self(v::waiting_time) = CurrentTime() + Self(v::waiting_time_max).Get().Real();
  Self(v::reply_id) = std::floor(Random(128));
  net::PlainTo(Global(g::udp_socket), Self(v::sip), Self(v::sport),
               net::from_client::PasswordCheck{.requestId = net::Whole(Self(v::reply_id)),
                                               .password = net::TextOf(Self(v::tttmyText))});
}

void EntryBox() {
  write_cursor({0});
  Self(v::pass_res) = RoomBox("Game server requires password.", "Please enter game server password.", true, false,
                              true);
  const double cx = Builtin(bv::room_width).Real() / 2, cy = Builtin(bv::room_height).Real() / 2;
  draw_write_tab({cx - 154, cy + 68, 309});
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_set_font, font::fnt_dimbo_menu_box_description);
  Self(v::tttmyText) = write_text_pw({cx - 150, cy + 68, 300, 30, 7, 0});
  const bool confirmed = Self(v::pass_res) == kContinue || IsSet(Call(bi::keyboard_check_pressed, kEnter));
  // Enter and CONTINUE count alike; with an empty field both are ignored and the box stays open.
  if (confirmed && !Self(v::tttmyText).Get().Text().empty()) SendPassword();
  if (Self(v::pass_res) == kCancel) Close();
}

// Draws the countdown or the no-reply box, then looks for a verdict. got_reply is tested whether
// or not the time has run out, so a late verdict still counts while the no-reply box is up.
void WaitingBoxes() {
  if (IsSet(Self(v::waiting_for_reply))) {
    const double left = Self(v::waiting_time).Get().Real() - CurrentTime();
    if (left > 0) {
      // The remaining time is shown in whole seconds: 4200 ms left reads as 4, and the last second
      // reads as 0.
      Self(v::wait_res) = RoomBox("Game password.",
                                  "Waiting for game host to reply (" + Value(std::floor(left / 1000)).Text(), false,
                                  false, true);
      if (Self(v::wait_res) == kCancel) Close();
    } else {
      Self(v::rep_res) = RoomBox("The game host didn't reply.", "Cancel or press retry to try again", false, true,
                                 true);
      if (Self(v::rep_res) == kRetry) BackToEntry();
      if (Self(v::rep_res) == kCancel) Close();
    }
  }
  if (!IsSet(Self(v::got_reply))) return;
  Self(v::waiting_for_reply) = 0;
  if (IsSet(Self(v::join_allowed))) {
    // The dialog does not join by itself: it leaves the request on the server browser and goes
    // away.
    Target(obj::obj_serverlist, v::request_join) = 1;
    InstanceDestroy();
    return;
  }
  Self(v::rep_res) = RoomBox("Incorrect password.", "The password entered was incorrect", false, true, true);
  if (Self(v::rep_res) == kRetry) BackToEntry();
  if (Self(v::rep_res) == kCancel) Close();
}

// Returns the field's text for the caller to store. An unknown kind hands back the present text,
// so storing it changes nothing.
Value SpecifyField(int kind, const Value& lock) {
  const Value x = Self(v::xx), y = Builtin(bv::y), width = Self(v::width), length = Self(v::length);
  switch (kind) {
    case 0: return write_text_address({x, y, width, length, 2, lock});
    case 1: return write_text_port({x, y, width, length, 2, lock});
    case 2:  // the password: masked, as in the password box
      return ui::WriteMaskedText({x, y, width, length, 2, lock});
    default: return Self(v::tttmyText);
  }
}

}  // namespace

GAME_EVENT(obj_enter_password_Create_0) {
  Button_Graphic_Setup2({});
  Self(v::password_entered) = 0;
  Self(v::waiting_for_reply) = 0;
  Self(v::waiting_time_max) = 6000;
  Self(v::waiting_time) = CurrentTime();
  Self(v::got_reply) = 0;
  Self(v::join_allowed) = 0;
  write_reset({});
  Self(v::tttiAmSelected) = 1;
  // -1 lies outside the numbers SendPassword draws, so it marks that no request has gone out yet.
  Self(v::reply_id) = -1;
}

GAME_EVENT(obj_enter_password_Draw_0) {
  if (!IsSet(Self(v::password_entered))) {
    EntryBox();
  } else {
    WaitingBoxes();
  }
}

// The verdict comes as message 102, not over HTTP: a site reply is no concern
// of the dialog.
GAME_EVENT(obj_enter_password_Other_62) {}

GAME_EVENT(obj_enter_password_Destroy_0) { Button_Graphic_Destroy2({}); }

GAME_EVENT(obj_specify_Create_0) {
  Self(v::virgin) = 1;
  write_reset({});
}

GAME_EVENT(obj_specify_Draw_0) {
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  if (IsSet(Self(v::virgin))) {
    Self(v::tttmyText) = Self(v::text).Get();
    // The caption's width is measured in the current font, so this must be the font the title is
    // drawn in below. With x at 100 and a caption 80 wide, the field starts at 190.
    Call(bi::draw_set_font, font::fnt_menu_subtext);
    Self(v::xx) = x + Call(bi::string_width, Self(v::title)).Real() + 10;
    Self(v::tttcursorPosition) = Call(bi::string_length, Self(v::tttmyText));
    Self(v::virgin) = 0;
  }
  write_cursor({});
  const double xx = Self(v::xx).Get().Real(), width = Self(v::width).Get().Real();
  Call(bi::draw_set_colour, kBlack);
  Call(bi::draw_rectangle, xx, y - 1, xx + width, y + 24, 0);
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_rectangle, xx - 1, y - 2, xx + width + 1, y + 24, 1);
  Call(bi::draw_set_font, font::fnt_menu_subtext);
  Call(bi::draw_text, x, y, Self(v::title));
  Call(bi::draw_set_font, font::fnt_menu_selection);
  const Value parent = Self(v::parent);
  // The parent's false_flag locks the field. The existence check comes first, and a field without
  // a living parent stays unlocked.
  const Value lock = InstanceExists(parent) ? Target(parent, v::false_flag).Get() : Value(0);
  Self(v::tttmyText) = SpecifyField(Self(v::my_id).Get().Int(), lock);
}

GAME_EVENT(obj_specify_Destroy_0) { Cursor_Set_Candy({}); }

}  // namespace game
