// The runtime with the game's compiled code bound, for tests of game scripts:
// every built-in group registered, the game package's objects loaded, the
// object of the globals made, an empty room running and a controllable clock.
// Scripts are called as C++ functions (RunScript) or through the script table
// by name (RunByName), with a test instance as self.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/core_tables.h"
#include "assets/resource_ids.h"
#include "game/common/game.h"
#include "game/common/lists.h"
#include "game/descriptor.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/data/buffer.h"
#include "runner/data/ds.h"
#include "runner/draw/background.h"
#include "runner/draw/font.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite.h"
#include "runner/net/vx_socket.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/files/paths.h"
#include "runner/app/modules.h"
#include "runner/package/package.h"
#include "runner/shell/run_state.h"
#include "runner/app/lifecycle.h"
#include "runner/world/game.h"
#include "runner/world/instance.h"
#include "runner/world/object_base.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

namespace game {
// Values in test messages: their kind and text.
inline void PrintTo(const Value& value, std::ostream* out) {
  *out << (value.IsString() ? "\"" + value.Text() + "\"" : value.Text()) << " (kind " << value.Kind() << ")";
}
}  // namespace game

namespace gametest {

using namespace game;

// current_time in tests: milliseconds set by the test.
inline int64_t& ClockMs() {
  static int64_t ms = 0;
  return ms;
}

// Calls any runner built-in by name (ds_map_create, buffer_peek, ...).
inline Value CallNamed(const char* name, std::initializer_list<Value> args) {
  int32_t id = -1;
  EXPECT_TRUE(Function_Find(name, &id)) << name;
  std::vector<RValue*> argv;
  for (const Value& v : args) argv.push_back(const_cast<Value&>(v).Raw());
  RValue result = MakeUndefined();
  VXCallBuiltin(nullptr, nullptr, &result, static_cast<int>(argv.size()), id, argv.data());
  return Value::Adopt(result);
}

// A map controller placed without running its Create event (which builds a
// whole match), for tests that only need its variables.
inline int32_t BareController() {
  return g_WorldGame.room->AddInstance(0, 0, velmorant::res::object::obj_init_level)->id;
}

// Takes an instance out of the room without its Destroy event: for an
// instance placed without its Create event, which has nothing to tear down.
inline void RemoveBare(int32_t id) {
  if (CInstance* instance = InstanceOf(id)) g_WorldGame.room->DeleteInstance(instance);
}

class GameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_Options.noErrorForm = true;
    // The game's LAN discovery broadcasts: keep it on the loopback network.
    Net_Config().broadcastAddress = 0x7FFFFFFFu;  // 127.255.255.255
    Runner_InstallModules();
    Variable_BuiltIn_Init();
    InitKSCFunctions();
    package::LoadResult r = package::LoadPackageFile(VELMORANT_GAME_PACKAGE);
    ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
    s_package = new package::Package(std::move(*r.package));
  }
  static void TearDownTestSuite() {
    delete s_package;
    s_package = nullptr;
    Function_Free();
    Variable_BuiltIn_Free();
  }

  void SetUp() override {
    ASSERT_NE(s_package, nullptr);
    Error_ClearAborting();
    std::vector<std::string> errors;
    ASSERT_TRUE(Code_BindLinks(Game_CodeDescriptor(), &errors)) << (errors.empty() ? "" : errors[0]);
    EditCoreHost([](CoreHostInterface& h) { h.instances = World_InstanceDirectory(); });
    ASSERT_TRUE(World_LoadGame(s_package->game()));
    Variable_Global_SetObject(VXObjectBase::Allocate(kSlotCount, KIND_UNSET));
    // The game folder and the save area: one private folder per test process.
    folder = std::filesystem::path(::testing::TempDir()) / ("game_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    files::SetFolders(files::Folders{folder.string() + "/", folder.string() + "/", folder.string() + "/"});
    ClockMs() = 1000000;
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.timeMicroseconds = [] { return ClockMs() * 1000; }; });
    // An empty room after the game's own, so no room of the game runs.
    testRoom = Room_Count();
    Room_ListSet(testRoom, new CRoom());
    g_Run.running = true;
    g_Run.newRoom = kNewRoomNone;
    StartRoom(testRoom, true);
    self = g_WorldGame.room->AddInstance(0, 0, -1);
    // The sound volume the start-up reads from the settings before any object
    // that owns an emitter (a player) is made.
    detail::Scope scope(self, self);
    Global(g::volume_sfx) = 1;
  }
  void TearDown() override {
    World_Free();
    Ds_DestroyAll();
    Buffer_DeleteAll();
    if (VXObjectBase* globals = Variable_Global_Object()) {
      Variable_Global_SetObject(nullptr);
      VXObjectBase::Free(globals);
    }
    World_Shutdown();
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.timeMicroseconds = nullptr; });
    Code_ClearDescriptor();
    files::SetFolders(files::Folders{});
    std::filesystem::remove_all(folder);
  }

  // The package's sprite, background and font records (their sizes; no
  // texture is made), for code that measures or draws them.
  static void LoadDrawResources() { Draw_LoadGame(s_package->game()); }
  static void FreeDrawResources() {
    Sprite_FreeAll();
    Background_FreeAll();
    Font_FreeAll();
    Draw_PageEntries().clear();
  }

  // A file in the save area.
  void Touch(const std::string& name) { std::ofstream(folder / name) << "x"; }
  bool Exists(const std::string& name) const { return std::filesystem::exists(folder / name); }

  // Runs a script with the test instance as self.
  template <class F>
  Value Run(F script, std::initializer_list<Value> args = {}) {
    detail::Scope scope(self, self);
    return script(Args(args));
  }
  // Runs code (a lambda) as the test instance.
  template <class F>
  void As(CInstance* instance, F&& body) {
    detail::Scope scope(instance, instance);
    body();
  }
  // A drop-down console with an empty store of `rows` rows, so that lines the
  // scripts write to it can be read back with ConsoleLines().
  CInstance* MakeConsole(int32_t rows = 64) {
    CInstance* console = InstanceOf(InstanceCreate(0, 0, velmorant::res::object::obj_console));
    As(console, [rows] {
      for (int32_t r = 0; r < rows; ++r) Self(v::line_on).Set(r, ListCreate());
      Self(v::line) = 0;
      Self(v::max_lines) = rows;
    });
    return console;
  }
  // The rows written so far to the drop-down console (the first obj_console),
  // each row's pieces joined; empty without a console.
  std::vector<std::string> ConsoleLines() {
    std::vector<std::string> lines;
    With(velmorant::res::object::obj_console, [&] {
      for (int32_t r = 0; r < Self(v::line).Int(); ++r) {
        std::string line;
        for (const Value& piece : ListValues(Self(v::line_on)[r])) line += piece.Text();
        lines.push_back(line);
      }
    });
    return lines;
  }
  // Runs a script through its entry in the script table, as the runner does.
  Value RunByName(const char* name, std::vector<Value> args = {}) {
    const CodeLinkDescriptor* d = Game_CodeDescriptor();
    std::string wanted = std::string(kScriptLinkPrefix) + name;
    for (int32_t i = 0; i < d->functionCount; ++i) {
      if (wanted != d->scripts[i].name) continue;
      std::vector<RValue*> argv;
      for (Value& v : args) argv.push_back(v.Raw());
      RValue result = MakeUndefined();
      d->scripts[i].script(self, self, &result, static_cast<int>(argv.size()), argv.data());
      return Value::Adopt(result);
    }
    ADD_FAILURE() << "no script " << name;
    return Value();
  }

  // The entries of a list as values.
  static std::vector<Value> ListValues(const Value& list) {
    std::vector<Value> out;
    int32_t n = Call(bi::ds_list_size, list).Int();
    for (int32_t i = 0; i < n; ++i) out.push_back(Call(bi::ds_list_find_value, list, i));
    return out;
  }
  static int32_t ListSize(const Value& list) { return Call(bi::ds_list_size, list).Int(); }

  static inline package::Package* s_package = nullptr;
  std::filesystem::path folder;
  int32_t testRoom = -1;
  CInstance* self = nullptr;
};

}  // namespace gametest
