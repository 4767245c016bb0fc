// The date file of a received taunt or avatar, needed by the start-up sweep;
// it belongs with the taunt transfers.
#include "game/front_end/scripts.h"

namespace game {

// (base name): writes base + ".tm" with today's date as year:month:day.
GAME_SCRIPT(Taunt_Time_File_Create) {
  Value now = Call(bi::date_current_datetime);
  Value file = Call(bi::file_text_open_write, args[0] + ".tm");
  if (file.Real() < 0) return {};
  Call(bi::file_text_write_string, file,
       Call(bi::string, Call(bi::date_get_year, now)) + ":" + Call(bi::string, Call(bi::date_get_month, now)) + ":" +
           Call(bi::string, Call(bi::date_get_day, now)));
  Call(bi::file_text_close, file);
  return {};
}

}  // namespace game
