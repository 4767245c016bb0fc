// The host's last set-up, kept in "last_lobby.ini" in the save area: the map
// sequence (section "map_seq") and the form's other settings (section
// "lobby"). The file is written through the INI built-ins, whose close writes
// the whole file to a temporary file and renames it over the old one.
//
// A file that cannot be an INI file of settings (a NUL or other control byte,
// a line that is neither a section, a key, a comment nor blank, or far larger
// than any set-up) is refused whole: every reader then takes the defaults, as
// if there were no file, and the file is left for the user to look at until
// the next confirmed set-up replaces it.
#include <string>
#include <string_view>
#include <vector>

#include "game/match/last_lobby.h"
#include "game/player_registry/scripts.h"
#include "runner/files/paths.h"

namespace game {

namespace {

constexpr const char* kFile = "last_lobby.ini";
constexpr size_t kLargestFile = 64 * 1024;
constexpr int kEntries = 10;

bool LineIsIni(std::string_view line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return true;
  char first = line[start];
  if (first == ';' || first == '#') return true;
  if (first == '[') return line.find(']', start) != std::string_view::npos;
  return line.find('=', start) != std::string_view::npos;
}

bool TextIsIni(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  for (unsigned char c : text) {
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
    if (c == 0x7F) return false;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (!LineIsIni(text.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

void WriteEntry(int n, const char* suffix, const Value& value) {
  std::string key = "map" + std::to_string(n) + suffix;
  Call(bi::ini_write_string, "map_seq", key, Call(bi::string, value));
}

}  // namespace

LastLobby LastLobbyState() {
  if (!IsSet(Call(bi::file_exists, kFile))) return LastLobby::Missing;
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadSaveFile(kFile, bytes)) return LastLobby::Missing;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (bytes.size() > kLargestFile || !TextIsIni(text)) {
    Call(bi::show_debug_message, std::string(kFile) + " is damaged; the default set-up is used and the file is kept.");
    return LastLobby::Damaged;
  }
  return LastLobby::Usable;
}

// Writes the set-up file: the map sequence from the running instance's
// map_active_arr, map_map_arr and map_type_arr, and section "lobby" from the
// set-up variables of the holder (an instance or object holding them).
void LobbySaveSetup(const Value& holder) {
  Call(bi::ini_open, kFile);
  for (int n = 0; n < kEntries; ++n) {
    WriteEntry(n, "_active", Self(v::map_active_arr)[n]);
    WriteEntry(n, "_map", Self(v::map_map_arr)[n]);
    WriteEntry(n, "_type", Self(v::map_type_arr)[n]);
  }
  struct Key {
    const char* name;
    v::Instance var;
  };
  static constexpr Key kKeys[] = {
      {"name", v::game_name},           {"message", v::game_message},   {"time", v::game_time},
      {"max_vic", v::game_victories},   {"max_play", v::game_players},  {"pword", v::game_pass},
      {"warm", v::game_warmup},         {"friendly", v::game_friendly}, {"crazy", v::game_crazy},
      {"rockets", v::game_rockets},     {"weather", v::game_weather},   {"taunts", v::game_taunts},
      {"taunt_num", v::game_taunt_num}, {"gore", v::game_gore}};
  for (const Key& k : kKeys) {
    Call(bi::ini_write_string, "lobby", k.name, Call(bi::string, Target(holder, k.var).Get()));
  }
  Call(bi::ini_close);
}

}  // namespace game
