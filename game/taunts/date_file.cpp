// The date file beside a received taunt or avatar: base + ".tm" holding the
// local date as year:month:day without leading zeros. The start-up sweep
// deletes received files whose date is two days old.
#include "game/taunts/scripts.h"

namespace game {

// (base name): writes base + ".tm" with today's date, replacing an older one.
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
