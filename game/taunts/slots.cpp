// The player's three taunt slots: clip files "taunt<n>.tnt" (raw signed 16-bit
// mono samples) and their titles under section "taunts" of player_info.ini.
// A slot is filled when its title is not "[empty]" and its clip file exists.
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"

namespace game {

Value TauntClipName(const Value& slotNumber) { return "taunt" + Call(bi::string, slotNumber) + ".tnt"; }

namespace {

Value ReadTitle(const Value& slotNumber, const Value& fallback) {
  Call(bi::ini_open, kPlayerInfoIni);
  Value title = Call(bi::ini_read_string, "taunts", "taunt" + Call(bi::string, slotNumber), fallback);
  Call(bi::ini_close);
  return title;
}

}  // namespace

// (n): true when slot number n (1 to 3) holds a titled clip.
GAME_SCRIPT(Taunt_Get_Exists) {
  const Value slotNumber = args[0];
  if (ReadTitle(slotNumber, kEmptyTitle) == Value(kEmptyTitle)) return 0;
  return Call(bi::file_exists, TauntClipName(slotNumber));
}

// (n): the title of slot number n, or "" when the slot is empty.
GAME_SCRIPT(Taunt_Get_Title) {
  const Value slotNumber = args[0];
  if (!IsSet(Taunt_Get_Exists({slotNumber}))) return "";
  return ReadTitle(slotNumber, "");
}

}  // namespace game
