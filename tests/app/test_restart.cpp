// Two games one after the other in one process, as a restart runs them: the
// second sees none of the first's state. The first game makes things in every
// library a restart touches (the world's instances, grids, paths and
// timelines, drawing's particles, the device layer's vertex buffers and
// transform stack, the audio engine's emitters and queues, the data
// structures, buffers and an open save group, the network's sockets and
// requests, the interpreter's handles and debug strings); the second finds
// the ids starting where they started for the first and none of the first's
// things (but the asynchronous request ids, which are the program's, run
// on), and the drawing settings, the draw-event switch, the data
// structures' precision and the audio listener as a fresh game has them. The
// runner's own libraries (core, shell, files, services, the program) start
// the second game afresh too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "runner/app/action_particles.h"
#include "runner/core/builtin_vars.h"
#include "runner/draw/draw_lifetime.h"
#include "runner/draw/text.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/texture.h"
#include "runner/physics/physics_lifetime.h"
#include "runner/services/device_builtins.h"
#include "runner/shell/command_line.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_handles.h"
#include "runner/world/instance.h"
#include "runner/world/world_lifetime.h"
#include "tests/support/program_test.h"

namespace {

void NoEvent(CInstance*, CInstance*) {}
ScriptLink g_scripts[] = {{"ksc_Object_obj_thing_Create_0", nullptr, NoEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

package::Game ThingGame(const char* name) {
  package::Game game = programrun::NamedGame(name);
  // The audio engine runs (its emitters, queues and listener are the game's).
  game.options.switches |= 1u << package::kOptNewAudio;
  package::Object thing;
  thing.name = "obj_thing";
  thing.events[package::kEvCreate] = {package::Event{0, 0}};
  game.objects = {thing};
  package::Room room;
  room.name = "rm_things";
  room.instances = {package::InstanceDef{0, 0, 0, kFirstInstanceId + 1}};
  game.rooms = {room};
  return game;
}

// A thing a game makes: the built-in that makes it (its result is the new
// thing's id) and the one that says whether an id names one.
struct Maker {
  const char* make;
  std::vector<double> args;
  const char* exists;        // null: none
  std::vector<double> kind;  // arguments of `exists` after the id
};

const std::vector<Maker>& Makers() {
  static const std::vector<Maker> makers = {
      {"ds_map_create", {}, "ds_exists", {1}},
      {"ds_list_create", {}, "ds_exists", {2}},
      {"ds_grid_create", {4, 4}, "ds_exists", {5}},
      {"ds_stack_create", {}, "ds_exists", {3}},
      {"ds_queue_create", {}, "ds_exists", {4}},
      {"ds_priority_create", {}, "ds_exists", {6}},
      {"buffer_create", {64, 1, 1}, nullptr, {}},
      {"instance_create", {10, 10, 0}, "instance_exists", {}},
      {"mp_grid_create", {0, 0, 8, 8, 16, 16}, nullptr, {}},
      {"path_add", {}, "path_exists", {}},
      {"timeline_add", {}, "timeline_exists", {}},
      {"surface_create", {16, 16}, "surface_exists", {}},
      {"part_system_create", {}, "part_system_exists", {}},
      {"part_type_create", {}, "part_type_exists", {}},
      {"vertex_create_buffer", {}, nullptr, {}},
      {"audio_emitter_create", {}, "audio_emitter_exists", {}},
      {"audio_create_play_queue", {1, 44100, 0}, nullptr, {}},
      {"audio_create_sync_group", {0}, nullptr, {}},
      {"network_create_socket", {0}, nullptr, {}},
  };
  return makers;
}

class TwoGamesInOneProcess : public ::testing::Test {
 protected:
  void TearDown() override { StopGame(); }
  void StopGame() {
    if (running) programrun::Stop();
    running = false;
  }
  // The game's package goes into `folder` below the run's folder (the game
  // folder the runner finds for it).
  void StartGame(const char* name, const char* folder = "") {
    std::filesystem::create_directories(folder_.root / folder);
    const std::string path = (folder_.root / folder / (std::string(name) + ".win")).string();
    const std::string written = programrun::WritePackageFile(ThingGame(name), path);
    ASSERT_TRUE(written.empty()) << written;
    running = true;
    ASSERT_TRUE(programrun::Start(name, path, &g_descriptor, programrun::KeepingRecorder));
    programrun::Tick();
    self = g_WorldGame.room->active.head;
    ASSERT_NE(self, nullptr);
  }
  double Call(const char* name, const std::vector<double>& args = {}) { return CallBuiltinWith(name, args, self); }
  // A built-in called with reals and texts in any order; its real result
  // (-1 for any other kind).
  struct Arg {
    Arg(double r) : real(r) {}
    Arg(const char* t) : text(t) {}
    double real = 0;
    const char* text = nullptr;
  };
  double CallArgs(const char* name, std::initializer_list<Arg> given) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue> args;
    for (const Arg& a : given) {
      args.push_back(a.text ? MakeUndefined() : MakeReal(a.real));
      if (a.text) RValue_SetString(&args.back(), a.text);
    }
    RValue result = MakeUndefined();
    Function_Entry(id)->routine(&result, self, self, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) RValue_Release(&a);
    const double real_result = result.kind == KIND_REAL ? result.real : -1;
    RValue_Release(&result);
    return real_result;
  }
  // A built-in called with texts and reals (a null text stands for a real
  // argument taken from `reals` in turn); its result as text, or as a number
  // written out when it is real.
  std::string CallMixed(const char* name, std::vector<const char*> texts, std::vector<double> reals = {}) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue> args;
    size_t real = 0;
    for (const char* text : texts) {
      args.push_back(MakeUndefined());
      if (text) RValue_SetString(&args.back(), text);
      else args.back() = MakeReal(reals.at(real++));
    }
    RValue result = MakeUndefined();
    Function_Entry(id)->routine(&result, self, self, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) RValue_Release(&a);
    std::string out;
    if (result.kind == KIND_STRING) out = RValue_GetText(&result);
    else if (result.kind == KIND_REAL) out = std::to_string(static_cast<int64_t>(result.real));
    RValue_Release(&result);
    return out;
  }
  // http_get of a URL on this machine that nobody answers: the request's id.
  double HttpGet() { return CallArgs("http_get", {"http://127.0.0.1:1/"}); }
  double ListenerX() {
    const double data = Call("audio_listener_get_data", {0});
    return CallArgs("ds_map_find_value", {data, "x"});
  }
  // An asynchronous save of a new buffer's first bytes outside a group: the
  // request's id (-1 while a group is open, which holds the save back).
  double SaveAsync() {
    return CallArgs("buffer_save_async", {Call("buffer_create", {16, 1, 1}), "restart.sav", 0.0, 4.0});
  }
  double Make(const Maker& m) { return Call(m.make, m.args); }
  bool Exists(const Maker& m, double id) {
    std::vector<double> args{id};
    args.insert(args.end(), m.kind.begin(), m.kind.end());
    return Call(m.exists, args) != 0;
  }
  programrun::RunFolder folder_{"two_games"};
  bool running = false;
  CInstance* self = nullptr;
};

TEST_F(TwoGamesInOneProcess, TheSecondSeesNoneOfTheFirstsState) {
  StartGame("first_game");
  std::vector<double> firstIds;
  for (const Maker& m : Makers()) {
    firstIds.push_back(Make(m));
    Make(m);
    Make(m);
  }
  const double colour = Call("draw_get_colour"), alpha = Call("draw_get_alpha");
  Call("draw_set_colour", {255});
  Call("draw_set_alpha", {0.25});
  // A precision that makes 1 and 1.25 equal in the first game only.
  Call("ds_set_precision", {0.5});
  const double list = Call("ds_list_create");
  Call("ds_list_add", {list, 1});
  ASSERT_EQ(Call("ds_list_find_index", {list, 1.25}), 0);
  // A 3D transform left on the stack.
  ASSERT_EQ(Call("d3d_transform_stack_push"), 1);
  // The listener moved.
  const double listenerX = ListenerX();
  Call("audio_listener_position", {300, 0, 0});
  ASSERT_EQ(ListenerX(), 300);
  // An interpreter handle to an instance, left behind.
  const uint32_t handle = VMHandle_Put(self, VMHandleKind::Instance);
  ASSERT_EQ(VMHandle_Get(handle, VMHandleKind::Instance), self);
  // Asynchronous requests: a transfer, a save, then a save group left open
  // with a save in it, and another transfer.
  const double request = HttpGet();
  ASSERT_GE(request, 0);
  const double save = SaveAsync();
  ASSERT_GE(save, 0);
  CallArgs("buffer_async_group_begin", {"first_group"});
  ASSERT_EQ(SaveAsync(), -1) << "a save waits for its group's end";
  HttpGet();
  // Draw events switched off, and the code's debug strings of a debugger's run.
  Call("draw_enable_drawevent", {0});
  ASSERT_FALSE(g_WorldGame.frame.drawEventsEnabled);
  static const char* const kDebugStrings[] = {"first"};
  VM_SetDebugStrings(kDebugStrings, 1);
  ASSERT_STREQ(VM_DebugString(0), "first");
  StopGame();

  StartGame("second_game");
  for (size_t k = 0; k < Makers().size(); ++k) {
    const Maker& m = Makers()[k];
    SCOPED_TRACE(m.make);
    EXPECT_EQ(Make(m), firstIds[k]) << "the ids start again where they started";
    if (m.exists) {
      EXPECT_FALSE(Exists(m, firstIds[k] + 2)) << "the first game's third is gone";
    }
  }
  EXPECT_EQ(Call("instance_number", {0}), 2) << "the room's instance and the one just made";
  EXPECT_EQ(Call("draw_get_colour"), colour) << "the draw colour a fresh game starts with";
  EXPECT_EQ(Call("draw_get_alpha"), alpha);
  const double list2 = Call("ds_list_create");
  Call("ds_list_add", {list2, 1});
  EXPECT_EQ(Call("ds_list_find_index", {list2, 1.25}), -1) << "the comparison precision a fresh game starts with";
  EXPECT_EQ(Call("d3d_transform_stack_empty"), 1) << "the first game's transform stack is gone";
  EXPECT_EQ(ListenerX(), listenerX) << "the listener where a fresh game has it";
  EXPECT_EQ(VMHandle_Get(handle, VMHandleKind::Instance), nullptr) << "the first game's handles are gone";
  EXPECT_EQ(VMHandle_Put(self, VMHandleKind::Instance), handle) << "the handles start again where they started";
  // The request ids are the program's: a restart goes on from the first
  // game's, so no id is handed out twice.
  const double secondRequest = HttpGet();
  EXPECT_GT(secondRequest, request) << "the request ids run on";
  EXPECT_GT(secondRequest, save);
  EXPECT_EQ(SaveAsync(), secondRequest + 1) << "no save group is open, and the save takes the next id";
  EXPECT_TRUE(g_WorldGame.frame.drawEventsEnabled) << "draw events run as in a fresh game";
  EXPECT_EQ(VM_DebugString(0), nullptr) << "the first game's debug strings are gone";
}

// What physics keeps for a game: the room's world, the fixture definitions
// and the joints between bodies. The second game has no world until it makes
// one, and its fixture and joint ids start where the first game's started.
TEST_F(TwoGamesInOneProcess, TheSecondGamesPhysicsStartsAfresh) {
  struct Made {
    double fixture = -1, joint = -1;
  };
  auto makeWorld = [this] {
    Call("physics_world_create", {0.1});
    Made made;
    made.fixture = Call("physics_fixture_create");
    Call("physics_fixture_set_box_shape", {made.fixture, 8, 8});
    Call("physics_fixture_set_density", {made.fixture, 1});
    // A second body, which binds and joins as its own self (-1).
    CInstance* second = Instance_Find(static_cast<int32_t>(Call("instance_create", {40, 10, 0})));
    Call("physics_fixture_bind", {made.fixture, static_cast<double>(self->id)});
    CallBuiltinWith("physics_fixture_bind", {made.fixture, -1}, second);
    made.joint = CallBuiltinWith("physics_joint_distance_create", {-1, static_cast<double>(self->id), 40, 10, 0, 10, 0},
                                 second);
    return made;
  };
  StartGame("first_game");
  const Made first = makeWorld();
  ASSERT_GE(first.joint, 1);
  Call("physics_fixture_create");
  Call("physics_fixture_create");
  ASSERT_EQ(g_PhysicsGame.worlds.size(), 1u);
  StopGame();

  StartGame("second_game");
  EXPECT_TRUE(g_PhysicsGame.worlds.empty()) << "the first game's world went with it";
  EXPECT_EQ(Call("physics_fixture_delete", {first.fixture + 2}), 0) << "the first game's fixtures are gone";
  const Made second = makeWorld();
  EXPECT_EQ(second.fixture, first.fixture) << "the fixture ids start again where they started";
  EXPECT_EQ(second.joint, first.joint) << "the joint ids start again where they started";
}

// What drawing and the device layer keep for a game and no getter shows: the
// text alignment, the circle precision, the surface drawn into, the text
// layouts kept, the effect systems and their particle types (whose ids the
// second game's particles reuse), a 2D and a 3D primitive left open (an end
// in the second game would draw the first's vertices), lighting and a vertex
// format left half built. The second game
// finds each as a fresh game has it.
TEST_F(TwoGamesInOneProcess, TheSecondDrawsAsAFreshGameDoes) {
  StartGame("first_game");
  Call("draw_set_halign", {1});
  Call("draw_set_valign", {2});
  Call("draw_set_circle_precision", {8});
  Draw_TextExt(0, 0, "laid out once", -1, kNoWrap);
  const double surface = Call("surface_create", {16, 16});
  ASSERT_EQ(Call("surface_set_target", {surface}), 1);
  Call("effect_create_below", {0, 100, 100, 1, 255});
  Call("draw_primitive_begin", {4});
  Call("draw_vertex", {1, 1});
  Call("d3d_primitive_begin", {4});
  Call("d3d_vertex", {1, 1, 1});
  Call("d3d_set_lighting", {1});
  Call("vertex_format_begin");
  ASSERT_EQ(g_DrawGame.text.alignH, 1);
  ASSERT_EQ(g_DrawGame.text.alignV, 2);
  ASSERT_EQ(g_DrawGame.circlePrecision, 8);
  ASSERT_FALSE(g_DrawGame.text.layouts.empty());
  ASSERT_EQ(g_DrawGame.surfaces.targets[0], surface);
  ASSERT_TRUE(g_DrawGame.effectTypesMade);
  ASSERT_GE(g_DrawGame.effectsBelow, 0);
  ASSERT_EQ(g_DrawGame.primitive.count, 1);
  ASSERT_EQ(g_DrawGame.primitive3D.count, 1);
  ASSERT_TRUE(g_GfxGame.lights.lightingEnabled);
  ASSERT_NE(g_GfxGame.buildingFormat, nullptr);
  StopGame();
  EXPECT_EQ(GR_TextureRecord_First(), nullptr) << "the teardown frees every texture record of the first game";

  StartGame("second_game");
  EXPECT_EQ(g_DrawGame.text.alignH, 0);
  EXPECT_EQ(g_DrawGame.text.alignV, 0);
  EXPECT_EQ(g_DrawGame.circlePrecision, 24);
  EXPECT_TRUE(g_DrawGame.text.layouts.empty()) << "nothing drawn yet, no layout kept";
  EXPECT_EQ(g_DrawGame.surfaces.targets[0], -1) << "drawing goes to the screen again";
  EXPECT_TRUE(g_DrawGame.surfaces.stack.empty());
  EXPECT_FALSE(g_DrawGame.effectTypesMade) << "the first game's effect types are gone with its particle types";
  EXPECT_EQ(g_DrawGame.effectsBelow, -1);
  EXPECT_EQ(g_DrawGame.primitive.count, 0) << "no vertex of the first game's primitive is left";
  EXPECT_EQ(g_DrawGame.primitive3D.count, 0);
  EXPECT_FALSE(g_GfxGame.lights.lightingEnabled);
  EXPECT_EQ(g_GfxGame.buildingFormat, nullptr);
}

// What the runner's own libraries keep for a game: the core's score, the
// files the game left open or was searching, the services' pause, the
// program's action particle system and the game folder the shell found.
TEST_F(TwoGamesInOneProcess, TheSecondSeesNoneOfTheRunnersStateForTheFirst) {
  StartGame("first_game", "first");
  const std::string firstFolder = GetGameDirectory();
  BuiltinVar_Score().score = 50;
  Services_SetPaused(true);
  // Two files to search for, and a third the game writes and never closes.
  for (const char* name : {"found_a.txt", "found_b.txt"})
    CallMixed("file_text_close", {nullptr}, {std::stod(CallMixed("file_text_open_write", {name}))});
  const std::string unclosed = CallMixed("file_text_open_write", {"unclosed.txt"});
  CallMixed("file_text_write_string", {nullptr, "kept"}, {std::stod(unclosed)});
  const std::string first = CallMixed("file_find_first", {"found_*.txt", nullptr}, {0});
  ASSERT_TRUE(first == "found_a.txt" || first == "found_b.txt") << first;
  // The action particles' own system.
  Action_PartSystCreate(0);
  const int32_t actionSystem = ActionParticles_System();
  ASSERT_GE(actionSystem, 0);
  const std::string saveArea = SavePrePend_Cached();
  StopGame();
  std::ifstream written(saveArea + "unclosed.txt");
  std::string text;
  std::getline(written, text);
  EXPECT_EQ(text, "kept") << "what the game wrote to a file it left open reached the disk";

  StartGame("second_game", "second");
  EXPECT_EQ(BuiltinVar_Score().score, 0) << "the score a fresh game starts with";
  EXPECT_FALSE(Services_Paused());
  EXPECT_EQ(CallMixed("file_find_next", {}), "") << "the first game's search is over";
  EXPECT_EQ(CallMixed("file_text_open_write", {"another.txt"}), unclosed) << "the file ids start again";
  EXPECT_EQ(Call("part_system_create"), actionSystem) << "the particle system ids start again";
  EXPECT_EQ(ActionParticles_System(), -1) << "the action particles have no system of the first game's";
  EXPECT_NE(GetGameDirectory(), firstFolder);
  EXPECT_EQ(GetGameDirectory(), (folder_.root / "second").string() + "/");
}

}  // namespace
