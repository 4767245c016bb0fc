// The transfer panel at the right edge of the view: "Client transfers.",
// at most three rows of clips being received (DL) or sent (UL), each with
// the taunt number, the chunk reached, a speed and a progress bar. A click
// slides it out or tucks it away, 20 pixels a frame. Upload speeds are
// measured here, once a second.
#include <cmath>

#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

// GameMaker colours are ordered blue, green, red, so these are a dark blue for text and a pure
// blue for the bar fill.
constexpr double kText = 0x800000, kBar = 0xFF0000;
constexpr double kPanelWidth = 160, kPanelHeight = 377, kSlideStep = 20;
constexpr double kRowHeight = 105, kBarWidth = 110;

Value At(g::Global list, int32_t e) { return Call(bi::ds_list_find_value, Global(list), e); }
void Put(g::Global list, int32_t e, const Value& value) { Call(bi::ds_list_replace, Global(list), e, value); }
int32_t Size(g::Global list) { return Call(bi::ds_list_size, Global(list)).Int(); }

Value PlainName(const Value& computer) { return Text_Get_Lists_Strip({Get_Client_Player_Name_From_Name({computer})}); }

void Line(double x, double y, const Value& text) { Call(bi::draw_text, x, y, text); }

// The fill is the received share of kBarWidth, rounded down: chunk 5 of 20 gives floor(110 * 5 /
// 20) = 27 pixels. A newly queued download has 0 for both numbers, so the test also prevents a
// division by zero and leaves just the outline, which is drawn last so that it stays visible over
// the fill.
void Bar(double x, double top, const Value& chunk, const Value& chunks) {
  Call(bi::draw_set_colour, kBar);
  if (chunks > 0 && chunk > 0) {
    Call(bi::draw_rectangle, x, top, x + std::floor(kBarWidth * chunk.Real() / chunks.Real()), top + 9, 0);
  }
  Call(bi::draw_set_colour, kText);
  Call(bi::draw_rectangle, x, top, x + kBarWidth, top + 9, 1);
}

// transfer_x is an offset from the view's right edge. Direction 1 moves the panel right until
// transfer_min, any other direction moves it left until transfer_max, so transfer_min is the
// right-hand stop despite its name.
void Slide(double anchorX, double y) {
  const double px = anchorX + Global(g::transfer_x).Get().Real();
  const double mx = Builtin(bv::mouse_x).Real(), my = Builtin(bv::mouse_y).Real();
  if (px <= mx && mx <= px + kPanelWidth && y - 10 <= my && my <= y + kPanelHeight &&
      IsSet(Call(bi::mouse_check_button_pressed, 1))) {
    // A click in mid-slide reverses the panel at once, and clearing the stop flag lets the first
    // step happen in this same frame.
    Global(g::transfer_dir) = IsSet(Global(g::transfer_dir)) ? 0 : 1;
    Global(g::transfer_stopped) = 0;
  }
  if (IsSet(Global(g::transfer_stopped))) return;
  if (Global(g::transfer_dir) == 1) {
    // The limit is tested before the step, so a slide may pass it by less than one step for a
    // frame and is then set back exactly: from 0 towards 30 the offsets run 20, 40, 30.
    if (Global(g::transfer_x) >= Global(g::transfer_min)) {
      Global(g::transfer_x) = Global(g::transfer_min);
      Global(g::transfer_stopped) = 1;
    } else {
      Global(g::transfer_x) = Global(g::transfer_x) + kSlideStep;
    }
  } else if (Global(g::transfer_x) > Global(g::transfer_max)) {
    Global(g::transfer_x) = Global(g::transfer_x) - kSlideStep;
  } else {
    Global(g::transfer_x) = Global(g::transfer_max);
    Global(g::transfer_stopped) = 1;
  }
}

// Upload j's speed text, measured over at least a second.
Value UploadSpeed(int32_t j) {
  const Value now = CurrentTime();
  const double elapsed = (now - At(g::taunt_upload_second, j)).Real();
  if (elapsed >= 1000) {
    // The packet count becomes a rate over the real elapsed time, not a nominal second: 60 packets
    // in 2000 ms give 60 * 38 / 2 = 1140, shown as 1.14 KB/s.
    const Value rate = At(g::taunt_upload_num_packets_per_second, j) * 38 / (elapsed / 1000);
    Put(g::taunt_upload_speed, j,
        rate >= 1000 ? Call(bi::string, rate / 1000) + " KB/s" : Call(bi::string, rate) + " B/s");
    // Count and start time are reset together; resetting just one would skew the next rate.
    Put(g::taunt_upload_num_packets_per_second, j, 0);
    Put(g::taunt_upload_second, j, now);
  }
  return At(g::taunt_upload_speed, j);
}

}  // namespace

GAME_SCRIPT(Taunt_Download_Display) {
  // Must come before any list is read, since the lists may not exist yet.
  TauntTransferListsEnsure();
  const double anchorX = BuiltinAt(bv::view_xview, 0).Real() + BuiltinAt(bv::view_wview, 0).Real();
  double y = BuiltinAt(bv::view_yview, 0).Real() + BuiltinAt(bv::view_hview, 0).Real() * 0.5 - 150;
  Slide(anchorX, y);
  // Read after Slide so that the panel is drawn at this frame's position.
  double x = anchorX + Global(g::transfer_x).Get().Real();
  Call(bi::draw_background, bg::bg_ice_info, x, y - 20);
  Call(bi::draw_set_font, font::fnt_download);
  Call(bi::draw_set_colour, kText);
  x += 35;
  y += 17;
  Line(x, y, "Client transfers.");
  const double firstRow = y + 28;

  // The queue lists are equally long, so any of them gives the number of downloads.
  const int32_t downloads = Size(g::taunt_pps);
  int32_t rows = 0;
  for (int32_t i = 0; i < 3 && i < downloads; ++i, ++rows) {
    const double r = firstRow + kRowHeight * rows;
    Call(bi::draw_set_colour, kText);
    Line(x, r, PlainName(At(g::taunt_comp_name, i)) + " (DL) <--");
    Line(x, r + 20, "taunt no. " + Call(bi::string, At(g::taunt_on, i)));
    Line(x, r + 40, "chunk " + Call(bi::string, At(g::taunt_chunk, i)));
    Line(x, r + 70, At(g::taunt_chunk, i) == 0 ? Value("queued") : "speed: " + Call(bi::string, At(g::taunt_pps, i)));
    Bar(x, r + 57, At(g::taunt_chunk, i), At(g::taunt_chunks_max, i));
  }
  // Downloads take the rows first. With three of them no upload is drawn or measured, so a later
  // measurement covers the whole gap.
  if (downloads >= 3) return {};
  const int32_t uploads = Size(g::taunt_upload);
  // rows carries on from the downloads: after two of them, one upload fits, at firstRow + 210.
  for (int32_t j = 0; j < 3 - downloads && j < uploads; ++j, ++rows) {
    const double r = firstRow + kRowHeight * rows;
    // Called for queued uploads too, which keeps their measuring window moving although the text
    // is not shown.
    const Value speed = UploadSpeed(j);
    Call(bi::draw_set_colour, kText);
    Line(x, r, PlainName(At(g::taunt_upload_calling_client, j)) + " (UL) -->");
    Line(x, r + 15, PlainName(At(g::taunt_upload_client, j)) + "'s taunt");
    Line(x, r + 30, "taunt no. " + Call(bi::string, At(g::taunt_upload, j)));
    Line(x, r + 45, "chunk " + Call(bi::string, At(g::taunt_upload_chunk, j)));
    Line(x, r + 70, At(g::taunt_upload_chunk, j) == 0 ? Value("queued") : "speed: " + speed);
    Bar(x, r + 60, At(g::taunt_upload_chunk, j), At(g::taunt_upload_chunks_max, j));
  }
  return {};
}

}  // namespace game
