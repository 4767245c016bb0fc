// Loading the local player's clips into buffer sounds in the local player's
// registry row. A slot is loaded once: a file name in cl_taunt_fn marks it.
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
    if (!IsSet(Call(bi::file_exists, file))) continue;
    Global(g::taunt_title).Set(slot, title);
    const Value buffer = Call(bi::buffer_load, file);
    Call(bi::ds_list_replace, Global(g::cl_taunt_buf)[slot], row, buffer);
    Call(bi::ds_list_replace, Global(g::cl_taunt_aud)[slot], row, MakeClipSound(buffer));
    Call(bi::ds_list_replace, Global(g::cl_taunt_fn)[slot], row, file);
  }
  Call(bi::ini_close);
  return {};
}

}  // namespace game
