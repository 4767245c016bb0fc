// Feeds arbitrary bytes to the saved-game reader as game_load_buffer queues
// them, on the whole runtime with the game's package: a room of the game's
// objects whose instances hold variables of every kind.
//
// The first byte picks the form of the input: even, the rest is a whole
// saved game; odd, the rest is changes to the starting game's saved form,
// each a u16 offset counted back from its end and the byte to put there (so
// that most changes reach the rooms and instances at the end, and most
// changed saved games still read far).
//
// Checked after each input:
// - a saved game that is refused leaves the game exactly as it was (its own
//   saved form is byte for byte the one before);
// - a saved game that loads leaves a sound game: a current room, every
//   active instance of it found by its id and bound to an object the game
//   has, no id twice, a new instance given an id of its own; and saving it
//   and loading that again gives the same saved form. An instance's sprite,
//   mask, path and timeline are loaded as saved, also where the game has no
//   such resource: each loaded instance then has its image count and
//   bounding box computed, which look its sprite and mask up.
//
// At start-up the saved form of the starting game is written into the first
// corpus folder, so the fuzzer always starts from a valid saved game of the
// current package.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/core_tables.h"
#include "game/common/game.h"
#include "game/common/resources.h"
#include "game/descriptor.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/data/buffer.h"
#include "runner/data/ds.h"
#include "runner/shell/command_line.h"
#include "runner/files/paths.h"
#include "runner/app/modules.h"
#include "runner/package/package.h"
#include "runner/shell/run_state.h"
#include "runner/app/lifecycle.h"
#include "runner/world/game.h"
#include "runner/world/game_save.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"
#include "runner/core/core_host.h"

namespace {

using namespace game;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_game_load: %s\n", what);
  std::abort();
}
void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

std::vector<uint8_t> g_start;  // the saved form of the starting game
bool g_changed = false;        // an input was loaded: the game is no longer the starting one

// The running game's saved form.
std::vector<uint8_t> Saved() {
  const int32_t id = Buffer_Create(4096, 1, 1);
  IBuffer* b = Buffer_Lookup(id);
  GameSave_Write(*b);
  std::vector<uint8_t> bytes(b->GetData(), b->GetData() + b->GetUsedSize());
  Buffer_Delete(id);
  return bytes;
}

// Queues the bytes as game_load_buffer does and runs the load the frame runs.
bool Load(const uint8_t* data, size_t size) {
  const int32_t id = Buffer_Create(static_cast<int32_t>(size > 0 ? size : 1), 1, 1);
  IBuffer* b = Buffer_Lookup(id);
  if (size > 0) b->WriteBytes(data, 1, static_cast<int32_t>(size));
  b->Resize(static_cast<int32_t>(size));
  b->Seek(BUFFER_SEEK_START, 0);
  Check(GameLoad_QueueBuffer(id), "a saved game could not be queued");
  const bool loaded = GameLoad_ProcessQueued();
  Buffer_Delete(id);
  return loaded;
}

// The runtime as the game runs it, once per process, in a room of its own
// with instances of the game's objects.
bool StartOnce() {
  g_Options.noErrorForm = true;
  g_Console.settings.headless = true;  // the refusal notices would only slow the run
  // A runtime error ends nothing here: the reader's refusals are what is checked.
  Runner_InstallModules();
  CoreHostInterface host = CoreHost();
  host.reportError = [](const char*, bool) {};
  host.exitProcess = [](int) {};
  Core_InstallHost(host);
  Variable_BuiltIn_Init();
  InitKSCFunctions();
  static package::LoadResult loaded = package::LoadPackageFile(VELMORANT_GAME_PACKAGE);
  if (!loaded.ok()) return false;
  std::vector<std::string> errors;
  if (!Code_BindLinks(Game_CodeDescriptor(), &errors)) return false;
  EditCoreHost([](CoreHostInterface& h) { h.instances = World_InstanceDirectory(); });
  if (!World_LoadGame(loaded.package->game())) return false;
  Variable_Global_SetObject(VXObjectBase::Allocate(kSlotCount, KIND_UNSET));
  std::string folder = (std::filesystem::temp_directory_path() / ("fuzz_load_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder);
  files::SetFolders(files::Folders{folder + "/", folder + "/", folder + "/"});
  const int32_t room = Room_Count();
  Room_ListSet(room, new CRoom());
  g_Run.running = true;
  g_Run.newRoom = kNewRoomNone;
  StartRoom(room, true);
  CInstance* a = g_WorldGame.room->AddInstance(10, 20, obj::obj_player);
  CInstance* b = g_WorldGame.room->AddInstance(30, 40, obj::obj_init_level);
  g_WorldGame.room->AddInstance(50, 60, obj::obj_console);
  {
    detail::Scope scope(a, a);
    Self(v::my_id) = 7;
    Self(v::tm_arr).Set(1, "RED");
    Self(v::tm_arr).Set(0, 2.5);
    Global(g::player_name) = "Holly";
    Global(g::computer_name) = 12345;
  }
  {
    detail::Scope scope(b, b);
    Self(v::host_left) = 0;
  }
  a->SetAlarm(2, 30);
  BuiltinVar_Score().score = 12;
  g_start = Saved();
  return true;
}

void CheckSoundGame() {
  Check(g_WorldGame.room != nullptr, "no current room after a load");
  Check(g_WorldGame.roomIndex >= 0 && g_WorldGame.roomIndex < static_cast<int32_t>(Room_LiveRooms().size()) &&
            Room_LiveRooms()[static_cast<size_t>(g_WorldGame.roomIndex)] == g_WorldGame.room,
        "the current room is not the live room of its index");
  std::set<int32_t> ids;
  for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) {
    Check(ids.insert(i->id).second, "two active instances share an id");
    Check(Instance_Find(i->id) == i, "an active instance is not found by its id");
    Check(i->object != nullptr && i->object == Object_Find(i->object_index),
          "an active instance is not bound to its object");
  }
  CInstance* fresh = g_WorldGame.room->AddInstance(0, 0, obj::obj_console);
  Check(fresh != nullptr && Instance_Find(fresh->id) == fresh && !ids.count(fresh->id),
        "a new instance was not given an id of its own");
  // Saving what was loaded and loading that again is stable.
  const std::vector<uint8_t> once = Saved();
  Check(Load(once.data(), once.size()), "the saved form of a loaded game does not load");
  Check(Saved() == once, "saving a loaded game again gives another saved form");
  for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) {
    Check(i->GetImageNumber() >= 0, "a loaded instance has a negative image count");
    i->ComputeBoundingBox();
  }
}

}  // namespace

// The runtime is started once and lives until the process ends, so what it
// holds at exit is not a leak of the reader.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!StartOnce()) Fail("the runtime did not start");
  // Seed the first corpus folder with the starting game's saved form, whole
  // and as one change.
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    if (arg[0] == '-' || !std::filesystem::is_directory(arg)) continue;
    const std::filesystem::path folder(arg);
    std::ofstream whole(folder / "start.sav", std::ios::binary);
    whole.put(0);
    whole.write(reinterpret_cast<const char*>(g_start.data()), static_cast<std::streamsize>(g_start.size()));
    std::ofstream(folder / "start_changed", std::ios::binary).write("\x01\x10\x00\x07", 4);
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_changed) {
    Check(Load(g_start.data(), g_start.size()), "the starting game's saved form does not load");
    Check(Saved() == g_start, "loading the starting game's saved form does not restore it");
    g_changed = false;
  }
  if (size == 0) return 0;
  std::vector<uint8_t> input;
  if ((data[0] & 1) == 0) {
    input.assign(data + 1, data + size);
  } else {
    input = g_start;
    for (size_t i = 1; i + 3 <= size; i += 3) {
      const size_t back = (data[i] | (data[i + 1] << 8)) % input.size();
      input[input.size() - 1 - back] = data[i + 2];
    }
  }
  const std::vector<uint8_t> before = Saved();
  if (Load(input.data(), input.size())) {
    g_changed = true;
    CheckSoundGame();
  } else {
    Check(Saved() == before, "a refused saved game changed the game");
  }
  return 0;
}
