// The update check: asks the web site once per run whether another version
// exists and shows the answer in a message box over the main menu.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/front_end/front_end.h"
#include "game/front_end/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/ui/scripts.h"
#include "game/ui/widgets.h"
#include "game/player_registry/scripts.h"

namespace game {
namespace {

constexpr int kOk = 1, kRetry = 2, kCancel = 3;

void CloseWindowNow() { Self(v::check_start) = Self(v::check_start).Real() - Self(v::check_timeout).Real(); }
bool WindowOpen() { return CurrentTime() < Self(v::check_start).Real() + Self(v::check_timeout).Real(); }

void Close() {
  Self(v::kill) = 1;
  Call(bi::instance_destroy);
}

// The box's place in the view: centred as the gift tag would be.
double BoxY() { return Builtin(bv::view_hview).Real() / 2 - Call(bi::sprite_get_height, spr::spr_gift_tag).Real() / 2; }

int Box(const std::string& heading, const Value& text, bool ok, bool retry, bool cancel) {
  double x = Builtin(bv::view_wview).Real() / 2 - Call(bi::sprite_get_width, spr::spr_gift_tag).Real() / 2;
  return Inform_User({x, BoxY(), heading, text, ok, retry, cancel}).Int();
}

// The site's message for this version: wrapped to the box's width, with the
// upgrade link on its own line below it.
constexpr double kMessageWidth = 380, kUpgradeLinkTop = 440;

// Where a piece of a word that runs from `start` for `length` bytes is best
// broken: the length of its part up to its last "-" or its last "/" that
// ends a part of an address's path (not one of the two of "://"), 0 when it
// has neither, so a line of an address or of a hyphened run ends between
// two of its parts, not inside one.
size_t BreakPoint(const std::string& word, size_t start, size_t length) {
  for (size_t n = length; n > 1; --n) {
    const size_t i = start + n - 1;
    if (word[i] == '-') return n;
    if (word[i] == '/' && word[i - 1] != ':' && word[i - 1] != '/' && !(i + 1 < word.size() && word[i + 1] == '/'))
      return n;
  }
  return 0;
}

// The message with every word too wide for a line of the wrap broken into
// pieces that each fit one (an address, a run of characters with no blank),
// so the wrap keeps it within the box: at the piece's best break (above),
// and where it has none, after its last character that fits. The current
// font measures.
std::string BreakLongWords(const std::string& message, double width) {
  std::string out;
  size_t start = 0;
  while (start <= message.size()) {
    size_t end = message.find(' ', start);
    if (end == std::string::npos) end = message.size();
    const std::string word = message.substr(start, end - start);
    if (start > 0) out += ' ';
    if (ui::TextWidth(word + " ") < width) {
      out += word;
    } else {
      std::string piece;
      // Where the piece starts in the word.
      size_t pieceStart = 0;
      for (const std::string& c : ui::Characters(word)) {
        if (!piece.empty() && !(ui::TextWidth(piece + c + " ") < width)) {
          const size_t best = BreakPoint(word, pieceStart, piece.size());
          const size_t cut = best > 0 ? best : piece.size();
          out += piece.substr(0, cut) + ' ';
          piece.erase(0, cut);
          pieceStart += cut;
        }
        piece += c;
      }
      out += piece;
    }
    start = end + 1;
  }
  return out;
}

// The message as the box shows it: wrapped, then cut to the lines that stand
// above the upgrade link, so no line runs under it.
Value MessageText(const Value& message) {
  Call(bi::draw_set_font, font::fnt_dimbo_menu_box_description);
  const std::string whole = BreakLongWords(message.Text(), kMessageWidth);
  const std::string wrapped = Paragraph_Construct({whole, kMessageWidth, font::fnt_dimbo_menu_box_description}).Text();
  const double lineHeight = ui::TextHeight("M");
  const double room = kUpgradeLinkTop - (BoxY() + ui::kBoxDescriptionTop);
  const size_t lines = lineHeight > 0 ? static_cast<size_t>(std::max(1.0, std::floor(room / lineHeight))) : 1;
  return ui::FitToBox(wrapped, lines, wrapped.size());
}

// The check's outcome on the console, and in the output for whoever follows
// the start-up from the log.
void ShowResult(const Value& text) {
  Console_Add_Text({text});
  Call(bi::show_debug_message, Value("update check: ") + text);
}

void Request() {
  Self(v::check_pending) = 0;
  Self(v::update_request) = net::WebGet(
      net::Web::kUpdateCheck,
      Global(g::master_server) + Global(g::web_files_location) + Global(g::web_game_updates) + "?full=" + "0");
}

void NoUpdate() {
  Self(v::update_exists) = 0;
  Self(v::showing_result) = 1;
  CloseWindowNow();
  ShowResult({"No updates available."});
}

// A reply of a version text, "|" and a message. The site names the version
// to run: any other than the running one, newer or older, is offered; the
// running one's message is shown.
void EvaluateVersionReply(const Value& version, const Value& message) {
  if (version.Text() == Global(g::game_version).Get().Text()) {
    ShowResult({message});
    Self(v::version_info) = 1;
    Self(v::showing_result) = 1;
    CloseWindowNow();
    Self(v::version_text) = MessageText(message);
  } else {
    Self(v::vers) = version;
    Self(v::update_exists) = 1;
    Self(v::showing_result) = 1;
    CloseWindowNow();
    ShowResult({"Update found. Version " + version.Text() + " available. Currently running version " +
                Global(g::game_version).Get().Text()});
  }
}

// Whether the reply has the form of a version reply: one "|" after a number.
bool SplitVersionReply(const std::string& reply, Value* version, Value* message) {
  if (Call(bi::string_count, "|", reply).Int() != 1) return false;
  explode_script({reply + "|", "|"});
  *version = Self(v::explode)[0];
  *message = Self(v::explode)[1];
  return IsSet(Is_Numeric_Or_Decimal({*version}));
}

}  // namespace

GAME_EVENT(obj_check_updates_Create_0) {
  Self(v::check_start) = CurrentTime();
  Self(v::check_timeout) = 6000;
  Self(v::check_pending) = 1;
  Self(v::showing_result) = 0;
  Self(v::update_exists) = 0;
  Self(v::update_request) = -2;
  Self(v::vers) = "";
  Self(v::version_info) = 0;
  Self(v::version_text) = "";
  Self(v::kill) = 0;
  Button_Graphic_Setup2({});
}

GAME_EVENT(obj_check_updates_Other_62) {
  Value load = Builtin(bv::async_load);
  if (IsSet(Self(v::kill))) return;
  if (Call(bi::ds_map_find_value, load, "id") != Self(v::update_request).Get()) return;
  if (Call(bi::ds_map_find_value, load, "status") != 0) return;
  Value result = Call(bi::ds_map_find_value, load, "result");
  if (result.IsUndefined()) return;
  std::string reply = HTTP_Clean_Reply_Beginning({Call(bi::string, result)}).Text();
  Value version, message;
  if (reply == "0" || reply.empty()) {
    NoUpdate();
  } else if (SplitVersionReply(reply, &version, &message)) {
    EvaluateVersionReply(version, message);
  } else {
    // Not a reply of the page (an error page, a proxy's answer): the check
    // failed, and saying "no update" would report an answer the site never gave.
    Self(v::showing_result) = 0;
    CloseWindowNow();
    ShowResult({"Update check failed."});
  }
}

GAME_EVENT(obj_check_updates_Draw_0) {
  if (WindowOpen()) {
    if (IsSet(Self(v::check_pending))) Request();
    if (Box("Updates.", "Checking for updates..", false, false, true) == kCancel) Close();
    return;
  }
  if (!IsSet(Self(v::showing_result))) {
    Self(v::inf_res) = Box("Update check failed.", "The server did not respond.", true, true, false);
    if (Self(v::inf_res).Int() == kOk) {
      Close();
    } else if (Self(v::inf_res).Int() == kRetry) {
      Self(v::check_start) = CurrentTime();
      Self(v::check_pending) = 1;
      Self(v::showing_result) = 0;
      Self(v::update_exists) = 0;
      Self(v::vers) = "";
    }
    return;
  }
  if (IsSet(Self(v::update_exists))) {
    std::string text = "You have version " + Global(g::game_version).Get().Text() + ", version " +
                       Self(v::vers).Get().Text() + " now \ravailable.\r";
    if (Box("New update available!", text, false, false, true) == kCancel) {
      Close();
      return;
    }
    if (IsSet(Text_Link({412, 440, "Click to visit download page", font::fnt_button_smaller, kWhite, 0})))
      Call(bi::url_open, Global(g::website) + Global(g::web_update_page));
    return;
  }
  if (Self(v::version_info).Int() > 0 && Self(v::version_text).Get().Text() != "") {
    if (Box("Upgrade!.", Self(v::version_text), true, false, false) == kOk) {
      Close();
      return;
    }
    if (IsSet(Text_Link({Builtin(bv::view_xview).Real() + 432, Builtin(bv::view_yview).Real() + kUpgradeLinkTop,
                         "Click here to UPGRADE!", font::fnt_button_smaller, kWhite, 0})))
      Call(bi::url_open, Global(g::website) + Global(g::web_upgrade_page));
    return;
  }
  if (Box("Updates.", "No new updates available", true, false, false) == kOk) Close();
}

GAME_EVENT(obj_check_updates_Destroy_0) { Button_Graphic_Destroy2({}); }

}  // namespace game
