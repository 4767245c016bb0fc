// Feeds arbitrary files to the game's own file readers on the whole runtime
// (the game's code bound, its package's objects loaded, an instance to run
// the scripts on). The first byte picks the file; the rest is its content.
//   0 the ban list: read within its limit in whole lines, a NUL as a line
//     end; the file is left as it was or only added to (NULs written back as
//     line ends; past the limit, its newest whole lines before the new
//     entry), and the entry is found by the next check. A first byte of
//     128 or more repeats the content past the list's limit.
//   1 last_lobby.ini: every rotation entry read is clamped into its range
//   2 a saved game: the whole-game check reads it without changing anything
//     (a saved game of the running game itself always passes)
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/game_runtime.h"
#include "game/common/game.h"
#include "game/common/resources.h"
#include "game/descriptor.h"
#include "game/host_messages/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/data/buffer.h"
#include "runner/shell/command_line.h"
#include "runner/files/paths.h"
#include "runner/app/modules.h"
#include "runner/package/package.h"
#include "runner/shell/run_state.h"
#include "runner/world/game.h"
#include "runner/world/game_save.h"
#include "runner/world/instance.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

namespace fs = std::filesystem;

namespace {

using namespace game;

constexpr int kClient = 11111;
constexpr int kPort = 27921;

CInstance* g_self = nullptr;
fs::path g_folder;

bool StartOnce() {
  if (!FuzzGame_Start(VELMORANT_GAME_PACKAGE)) return false;
  g_folder = fs::temp_directory_path() / ("fuzz_game_files_" + std::to_string(getpid()));
  fs::create_directories(g_folder);
  std::atexit([] { fs::remove_all(g_folder); });
  const std::string folder = g_folder.string() + "/";
  files::SetFolders(files::Folders{folder, folder, folder});
  int32_t room = Room_Count();
  Room_ListSet(room, new CRoom());
  g_Run.running = true;
  g_Run.newRoom = kNewRoomNone;
  StartRoom(room, true);
  g_self = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
  detail::Scope scope(g_self, g_self);
  Global(g::computer_name) = 54321;
  Client_Lists({});
  Add_Client_To_List({kClient, "127.0.0.1", kPort, "p", 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Game_Arrays({});
  // The running game's own saved game passes the check.
  IBuffer saved(1024, BUFFER_GROW, 1);
  GameSave_Write(saved);
  saved.Seek(BUFFER_SEEK_START, 0);
  const char* error = nullptr;
  if (!GameLoad_Check(saved, &error)) std::abort();
  return true;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr size_t kBanFileMax = 1u << 20;

// The list as the game reads it: NULs as line ends, and past the limit only
// the whole lines within it.
std::string BanListAsRead(const std::string& content) {
  std::string text = content;
  for (char& c : text)
    if (c == '\0') c = '\n';
  if (text.size() > kBanFileMax) {
    text.resize(kBanFileMax);
    const size_t end = text.rfind('\n');
    text.erase(end == std::string::npos ? 0 : end + 1);
  }
  return text;
}

// The content repeated until it is longer than the ban list's limit.
std::string PastTheLimit(const std::string& content) {
  const std::string piece = content.empty() ? std::string("\n") : content;
  std::string text;
  while (text.size() <= kBanFileMax) text += piece;
  return text;
}

void BanList(const std::string& content) {
  const fs::path file = g_folder / "list.ban";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
  Ban_Check({"127.0.0.1", kPort});
  Ban_Add({kClient});
  const std::string after = ReadFile(file);
  if (after != content) {  // the entry was added
    const std::string entry = "127.0.0.1:" + std::to_string(kPort) + "\n";
    if (after.size() > kBanFileMax || after.size() < entry.size()) std::abort();
    if (after.compare(after.size() - entry.size(), entry.size(), entry) != 0) std::abort();
    const std::string kept = after.substr(0, after.size() - entry.size());
    std::string read = BanListAsRead(content);
    if (!read.empty() && read.back() != '\n') read += '\n';
    if (read.size() + entry.size() <= kBanFileMax) {
      if (kept != read) std::abort();  // only added to
    } else {
      // The oldest lines made room: what is kept is the newest whole lines.
      if (kept.size() > read.size() || read.compare(read.size() - kept.size(), kept.size(), kept) != 0) std::abort();
      if (kept.size() < read.size() && read[read.size() - kept.size() - 1] != '\n') std::abort();
    }
  }
  if (!(Ban_Check({"127.0.0.1", kPort}) == 1)) std::abort();
}

void Rotation(const std::string& content) {
  std::ofstream(g_folder / "last_lobby.ini", std::ios::binary | std::ios::trunc) << content;
  Map_Get_Arrays({});
  const Value lastMap = Self(v::list_indexes)[6] - 1;
  const Value lastType = Self(v::list_indexes)[2] - 1;
  for (int e = 0; e < 10; ++e) {
    const Value active = Self(v::map_active_arr)[e];
    const Value map = Self(v::map_map_arr)[e];
    const Value type = Self(v::map_type_arr)[e];
    if (active < 0 || active > 1 || map < 0 || map > lastMap || type < 1 || type > lastType) std::abort();
  }
  const Value next = Map_Get_Next({0});
  if (next < 0 || next > 9) std::abort();
}

void SavedGame(const std::string& content) {
  if (content.empty() || content.size() > (1u << 20)) return;
  std::string copy = content;
  IBuffer b(copy.data(), static_cast<int32_t>(copy.size()), BUFFER_FIXED, 1, false);
  const char* error = nullptr;
  GameLoad_Check(b, &error);
  if (b.GetCursor() < 0 || b.GetCursor() > b.GetSize()) std::abort();
}

}  // namespace

// The runtime is started once and lives until the process ends, so what it
// holds at exit is not a leak of the readers.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = StartOnce();
  if (!started || size == 0 || size > (2u << 20)) return 0;
  detail::Scope scope(g_self, g_self);
  const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: BanList(data[0] >= 128 ? PastTheLimit(content) : content); break;
    case 1: Rotation(content); break;
    case 2: SavedGame(content); break;
  }
  return 0;
}
