// Loading the local player's clips into buffer sounds in the local player's
// registry row (a slot is loaded once: a file name in cl_taunt_fn marks it),
// and clips another client delivered as text into that client's row.
#include <string>

#include "game/hud/scripts.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"

namespace game {

Value MakeClipSound(const Value& buffer) {
  return Call(bi::audio_create_buffer_sound, buffer, kClipSampleFormat, kClipSampleRate, 0,
              Call(bi::buffer_tell, buffer), 0);
}

// (): loads each titled clip file of the slots in use that is not loaded yet.
GAME_SCRIPT(Taunts_Load_If_Exists) {
  const Value row = Call(bi::ds_list_find_index, Global(g::cl_comp_name), Global(g::computer_name));
  if (!(row > -1)) return {};
  Call(bi::ini_open, kPlayerInfoIni);
  for (int slot = 0; slot < kTauntSlots && Value(slot) < Global(g::taunts_allow); ++slot) {
    const Value file = TauntClipName(slot + 1);
    const Value title = Call(bi::ini_read_string, "taunts", "taunt" + Call(bi::string, slot + 1), kEmptyTitle);
    if (title == Value(kEmptyTitle)) continue;
    if (Call(bi::ds_list_find_value, Global(g::cl_taunt_fn)[slot], row) != Value("")) continue;
    if (!ClipFileFits(file)) continue;
    Global(g::taunt_title).Set(slot, title);
    const Value buffer = Call(bi::buffer_load, file);
    Call(bi::ds_list_replace, Global(g::cl_taunt_buf)[slot], row, buffer);
    Call(bi::ds_list_replace, Global(g::cl_taunt_aud)[slot], row, MakeClipSound(buffer));
    Call(bi::ds_list_replace, Global(g::cl_taunt_fn)[slot], row, file);
  }
  Call(bi::ini_close);
  return {};
}

// Clips another client delivered as text play at this rate.
constexpr int kTextClipSampleRate = 41000;

// (computer number of a listed client): the three clips the caller holds as
// text in `cl_tnt` become buffers in that client's row of `cl_taunt` and
// sounds in its `cl_taunt_aud`, each by way of a file that is deleted again;
// the texts are cleared. The status notice names the computer number in the
// caller's `slot`.
GAME_SCRIPT(Add_Taunts_From_Comp) {
  const Value& computer = args[0];
  const Value row = Call(bi::ds_list_find_index, Global(g::cl_comp_name), computer);
  if (!(row > -1)) return {};
  std::string status[kTauntSlots];
  for (int slot = 0; slot < kTauntSlots; ++slot) {
    const Value text = Self(v::cl_tnt)[slot];
    if (!text.IsString() || text.Text().empty()) {
      status[slot] = "NOT LOADED";
      continue;
    }
    const Value file = "taunt" + Call(bi::string, slot) + "_" + Call(bi::string, computer) + ".tnt";
    const Value handle = Call(bi::file_text_open_write, file);
    Call(bi::file_text_write_string, handle, text);
    Call(bi::file_text_close, handle);
    Self(v::cl_tnt).Set(slot, 0);
    const Value buffer = Call(bi::buffer_load, file);
    Call(bi::ds_list_replace, Global(g::cl_taunt)[slot], row, buffer);
    Call(bi::file_delete, file);
    Call(bi::ds_list_replace, Global(g::cl_taunt_aud)[slot], row,
         Call(bi::audio_create_buffer_sound, buffer, kClipSampleFormat, kTextClipSampleRate, 0,
              Call(bi::buffer_tell, buffer), 0));
    status[slot] = "LOADED";
  }
  Message_Data_Message({Self(v::slot), " taunt load status - [slot1: " + status[0] + "] | [slot2: " + status[1] +
                                           "] | [slot3: " + status[2] + "]."});
  return {};
}

}  // namespace game
