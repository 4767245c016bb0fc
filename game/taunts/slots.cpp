// The player's three taunt slots: clip files "taunt<n>.tnt" (raw signed 16-bit
// mono samples) and their titles under section "taunts" of player_info.ini.
// A slot is filled when its title is not "[empty]" and its clip file exists
// within the clip size limit.
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"
#include "runner/files/paths.h"

namespace game {

Value TauntClipName(const Value& slotNumber) { return "taunt" + Call(bi::string, slotNumber) + ".tnt"; }

bool ClipFileFits(const Value& file) {
  if (!file.IsString()) return false;
  const std::optional<FileFacts> facts = LoadSave_SaveFileFacts(file.Text());
  if (!facts) return false;
  if (facts->size <= static_cast<uint64_t>(kMaxClipBytes)) return true;
  Call(bi::show_debug_message, "Taunt clip " + file + " is larger than a clip can be (" +
                                   Call(bi::string, static_cast<double>(facts->size)) + " bytes); it is not loaded.");
  return false;
}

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
  return ClipFileFits(TauntClipName(slotNumber)) ? 1 : 0;
}

// (n): the title of slot number n, or "" when the slot is empty.
GAME_SCRIPT(Taunt_Get_Title) {
  const Value slotNumber = args[0];
  if (!IsSet(Taunt_Get_Exists({slotNumber}))) return "";
  return ReadTitle(slotNumber, "");
}

}  // namespace game
