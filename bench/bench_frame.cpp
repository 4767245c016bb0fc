// The cost of one frame of the program on the workload W(N): a package built
// with the package builder holding one 1024x768 room and N instances of one
// object with a 16x16 sprite, whose Step event moves the instance by its
// speed (dx, dy) and turns that speed round at the room's edges; the Create
// event sets the speed. Each instance is drawn by the default drawing of its
// sprite. The package is loaded and run by the program's own start-up and
// main loop (-headless), frame pacing off, once with the events as compiled
// code and once as bytecode. The compiled events come in two forms: raw, on
// the instance's fields and slots directly, and through the game's helper
// layer (Self, Builtin, SetBuiltin, Value) exactly as the game's own code is
// written, bound with the game's link tables. Two devices: the recording device a -headless
// run uses, which also reports what each frame asked of it (draw calls, state
// changes, texture binds, pixels filled) and on which nothing can see the
// default drawing of a sprite, so the program leaves it out (the frame is
// the events and the passes), and the OpenGL device on a
// surfaceless EGL context (Mesa's software renderer here), where the frame's
// drawing is really rasterised and the runner's own counts give the draw
// calls and texture changes of each frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "bench/bench_device.h"
#include "game/common/game.h"
#include "platform/gfx/window.h"
#include "runner/core/variables.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/world/instance.h"
#include "runner/world/world_lifetime.h"
#include "tests/support/program_run.h"
#include "tests/vm/assembler.h"
#include "tests/vm/chunk_body.h"

namespace {

constexpr int32_t kRoomWidth = 1024, kRoomHeight = 768, kSpriteSide = 16;
// The instance variables of the object, by slot.
constexpr int32_t kDx = 0, kDy = 1;
// Code indices.
constexpr int32_t kCreateCode = 0, kStepCode = 1;

// ---- the events as compiled code ----

double Real(const RValue* v) { return v && v->kind == KIND_REAL ? v->real : 0.0; }
RValue& Slot(CInstance* self, int32_t slot) { return *self->WriteSlot(slot); }

void CreateEvent(CInstance* self, CInstance*) {
  Slot(self, kDx) = MakeReal(1 + self->id % 3);
  Slot(self, kDy) = MakeReal(1 + self->id % 2);
}

void StepEvent(CInstance* self, CInstance*) {
  const double dx = Real(self->HeldSlot(kDx)), dy = Real(self->HeldSlot(kDy));
  self->SetPosition(static_cast<float>(self->x + dx), static_cast<float>(self->y + dy));
  if (self->x < 0 || self->x > kRoomWidth) Slot(self, kDx) = MakeReal(-dx);
  if (self->y < 0 || self->y > kRoomHeight) Slot(self, kDy) = MakeReal(-dy);
}

VarLink g_dx{"dx", kLinkUnbound, kDx};
VarLink g_dy{"dy", kLinkUnbound, kDy};
VarLink* g_vars[] = {&g_dx, &g_dy, nullptr};
FuncLink* g_funcs[] = {nullptr};
ScriptLink g_scripts[] = {
    {"ksc_Object_obj_w_Create_0", nullptr, CreateEvent},
    {"ksc_Object_obj_w_Step_0", nullptr, StepEvent},
};
CodeLinkDescriptor g_descriptor{nullptr, 0, 0, 2, 2, g_vars, g_funcs, g_scripts};

// ---- the same events through the game's helper layer ----

}  // namespace

namespace game {

// As the game's code writes them: instance variables through Self, the
// built-in ones through Builtin and SetBuiltin, arithmetic on Values.
GAME_EVENT(obj_w_Create_0) {
  Self(v::xspeed) = 1 + Builtin(bv::id).Int() % 3;
  Self(v::yspeed) = 1 + Builtin(bv::id).Int() % 2;
}

GAME_EVENT(obj_w_Step_0) {
  SetBuiltin(bv::x, Builtin(bv::x) + Self(v::xspeed));
  SetBuiltin(bv::y, Builtin(bv::y) + Self(v::yspeed));
  if (Builtin(bv::x) < 0 || Builtin(bv::x) > kRoomWidth) Self(v::xspeed) = -Self(v::xspeed);
  if (Builtin(bv::y) < 0 || Builtin(bv::y) > kRoomHeight) Self(v::yspeed) = -Self(v::yspeed);
}

}  // namespace game

namespace {

ScriptLink g_helperScripts[] = {
    {"ksc_Object_obj_w_Create_0", nullptr, game::ksc_Object_obj_w_Create_0},
    {"ksc_Object_obj_w_Step_0", nullptr, game::ksc_Object_obj_w_Step_0},
};

// The game's own link tables with the two events as the script table.
CodeLinkDescriptor* HelperDescriptor() {
  static CodeLinkDescriptor descriptor{
      nullptr,        0, game::kGlobalCount, game::kSlotCount, 2, game::VarLinkTable(), game::FuncLinkTable(),
      g_helperScripts};
  return &descriptor;
}

// ---- the same events as bytecode ----

using namespace vmtest;

// A code block with the places that name a built-in variable, which the
// package's VARI chunk binds (by chains of references through the code).
struct Block {
  const char* name;
  Asm code;
  std::vector<std::pair<std::string, int32_t>> builtinRefs;  // name, offset of the instruction
  uint32_t start = 0;                                        // package offset of the first instruction

  void PushBuiltin(const char* variable) {
    builtinRefs.push_back({variable, code.Here()});
    code.PushVar(kNoIndex | kSelectorInWord, -1);
  }
  void PopBuiltin(const char* variable) {
    builtinRefs.push_back({variable, code.Here()});
    code.PopVar(V, V, kNoIndex | kSelectorInWord, -1);
  }
};

// dx = 1 + id mod 3; dy = 1 + id mod 2
Block CreateBlock() {
  Block b{"ksc_Object_obj_w_Create_0", {}, {}};
  for (auto [slot, modulus] : {std::pair{kDx, 3.0}, std::pair{kDy, 2.0}}) {
    b.PushBuiltin("id");
    b.code.PushD(modulus).Conv(D, V).Bin(op::kMod, V, V);
    b.code.PushD(1).Conv(D, V).Bin(op::kAdd, V, V);
    b.code.PopSelf(slot);
  }
  return b;
}

// x += dx; y += dy; if (x < 0 || x > 1024) dx = -dx; if (y < 0 || y > 768) dy = -dy
Block StepBlock() {
  Block b{"ksc_Object_obj_w_Step_0", {}, {}};
  for (auto [position, slot] : {std::pair{"x", kDx}, std::pair{"y", kDy}}) {
    b.PushBuiltin(position);
    b.code.PushSelf(slot).Bin(op::kAdd, V, V);
    b.PopBuiltin(position);
  }
  for (auto [position, slot, limit] : {std::tuple{"x", kDx, kRoomWidth}, std::tuple{"y", kDy, kRoomHeight}}) {
    const Asm::Label turn = b.code.NewLabel(), keep = b.code.NewLabel();
    b.PushBuiltin(position);
    b.code.PushD(0).Set(LT, D, V).Bt(turn);
    b.PushBuiltin(position);
    b.code.PushD(limit).Set(GT, D, V).Bf(keep);
    b.code.Bind(turn);
    b.code.PushSelf(slot).Neg(V).PopSelf(slot);
    b.code.Bind(keep);
  }
  return b;
}

// CODE, VARI and FUNC for the two blocks.
// gameSlots: the instance variables the program declares (dx and dy first),
// as many as a whole game's scripts name.
packer::BytecodeWriters BytecodeChunks(std::vector<Block>* blocks, int32_t gameSlots) {
  struct Shared {
    std::vector<std::string> names;  // built-in names, then dx and dy
    std::vector<uint32_t> nameOffsets;
    std::vector<std::vector<uint32_t>> occurrences;  // package offsets per built-in name
  };
  auto shared = std::make_shared<Shared>();
  packer::BytecodeWriters writers;
  writers.code = [blocks, shared](uint32_t at) {
    ChunkBody b(at);
    b.U32(static_cast<uint32_t>(blocks->size()));
    const uint32_t offsets = b.Pos();
    for (size_t k = 0; k < blocks->size(); ++k) b.U32(0);
    for (size_t k = 0; k < blocks->size(); ++k) {
      Block& block = (*blocks)[k];
      const uint32_t entry = b.Pos();
      std::memcpy(&b.bytes[offsets - at + 4 * k], &entry, 4);
      b.U32(entry + 20 + static_cast<uint32_t>(block.code.bytes.size()));  // the name follows the code
      b.U32(static_cast<uint32_t>(block.code.bytes.size()));
      b.U32(0);  // no locals, no declared arguments
      b.U32(8);  // the instructions start 8 bytes after this word
      b.U32(0);
      block.start = b.Pos();
      b.bytes.insert(b.bytes.end(), block.code.bytes.begin(), block.code.bytes.end());
      b.Text(block.name);
      for (const auto& [name, offset] : block.builtinRefs) {
        size_t n = 0;
        while (n < shared->names.size() && shared->names[n] != name) ++n;
        if (n == shared->names.size()) {
          shared->names.push_back(name);
          shared->occurrences.emplace_back();
        }
        shared->occurrences[n].push_back(block.start + static_cast<uint32_t>(offset));
      }
    }
    // Each reference word holds the distance to the next one of its name.
    for (const std::vector<uint32_t>& chain : shared->occurrences) {
      for (size_t k = 0; k + 1 < chain.size(); ++k) {
        uint32_t word;
        std::memcpy(&word, &b.bytes[chain[k] + 4 - at], 4);
        word = (word & 0xF0000000u) | ((chain[k + 1] - chain[k]) & 0x0FFFFFFFu);
        std::memcpy(&b.bytes[chain[k] + 4 - at], &word, 4);
      }
    }
    for (const std::string& name : shared->names) shared->nameOffsets.push_back(b.Text(name.c_str()));
    shared->nameOffsets.push_back(b.Text("dx"));
    shared->nameOffsets.push_back(b.Text("dy"));
    return b.bytes;
  };
  writers.variables = [shared, gameSlots](uint32_t at) {
    ChunkBody b(at);
    b.U32(0), b.U32(static_cast<uint32_t>(gameSlots)), b.U32(0);  // no globals, the instance variables, no locals
    for (size_t n = 0; n < shared->names.size(); ++n) {
      const std::vector<uint32_t>& chain = shared->occurrences[n];
      for (uint32_t field : {shared->nameOffsets[n], static_cast<uint32_t>(kVariKindBuiltin),
                             static_cast<uint32_t>(kVariKindBuiltin), static_cast<uint32_t>(chain.size()), chain[0]})
        b.U32(field);
    }
    for (int32_t slot : {kDx, kDy}) {
      const uint32_t name = shared->nameOffsets[shared->names.size() + static_cast<size_t>(slot)];
      for (uint32_t field : {name, static_cast<uint32_t>(kVariKindInstance), static_cast<uint32_t>(slot), 0u, 0u})
        b.U32(field);
    }
    return b.bytes;
  };
  writers.functions = [](uint32_t at) {
    ChunkBody b(at);
    b.U32(0);  // no built-in calls
    b.U32(0);  // no local names
    return b.bytes;
  };
  return writers;
}

// ---- the package ----

package::Game Workload(int32_t instances) {
  package::Game game = programrun::NamedGame("frame_bench");
  game.header.windowWidth = kRoomWidth;
  game.header.windowHeight = kRoomHeight;

  programrun::AddSquareSprite(game, "spr_w", kSpriteSide);

  package::Object object;
  object.name = "obj_w";
  object.sprite = 0;
  object.events[package::kEvCreate] = {package::Event{0, kCreateCode}};
  object.events[package::kEvStep] = {package::Event{0, kStepCode}};
  game.objects = {object};

  package::Room room;
  room.name = "rm_w";
  room.width = kRoomWidth;
  room.height = kRoomHeight;
  room.speed = 60;
  for (int32_t i = 0; i < instances; ++i) {
    // A fixed scatter over the room (a multiplicative step modulo the sizes).
    const int32_t x = static_cast<int32_t>((i * 7919LL) % (kRoomWidth - kSpriteSide));
    const int32_t y = static_cast<int32_t>((i * 104729LL) % (kRoomHeight - kSpriteSide));
    room.instances.push_back(package::InstanceDef{x, y, 0, kFirstInstanceId + 1 + i});
  }
  game.rooms = {room};
  return game;
}

enum class Code { Compiled, Helpers, Bytecode };
// Recording: the counting device of -headless. OpenGL: the OpenGL device on a
// surfaceless context. Window: the program's own window on the display
// ($DISPLAY), presented every frame as scripts/run shows the game.
enum class Device { Recording, OpenGL, Window };

// The save area and the package files of every run.
programrun::RunFolder& Folder() {
  static programrun::RunFolder folder("bench_frame");
  return folder;
}

std::string WritePackage(int32_t instances, Code code, int32_t gameSlots) {
  const package::Game game = Workload(instances);
  std::vector<Block> blocks;
  packer::BytecodeWriters writers;
  if (code == Code::Bytecode) {
    blocks = {CreateBlock(), StepBlock()};
    writers = BytecodeChunks(&blocks, gameSlots);
  }
  const std::string path = (Folder().root / "frame.win").string();
  const std::string error = programrun::WritePackageFile(game, path, writers);
  if (!error.empty()) {
    std::fprintf(stderr, "bench_frame: %s\n", error.c_str());
    std::abort();
  }
  return path;
}

// ---- the program ----

platform::gfx::Interface* SurfacelessGL() { return platform::gfx::CreateHeadlessGLInterface(nullptr); }

// Whether an OpenGL context without a surface can be made here; `why` gets
// the reason when it cannot.
bool SurfacelessGLAvailable(std::string* why) {
  const char* error = nullptr;
  platform::gfx::Interface* iface = platform::gfx::CreateHeadlessGLInterface(&error);
  if (!iface) {
    *why = std::string("no OpenGL device on a surfaceless EGL context: ") + (error ? error : "unknown reason");
    return false;
  }
  iface->Release();
  return true;
}

// Starts the program on the package as the process entry does with
// -headless, pacing off; aborts when it does not start, since no figure
// would mean anything then.
void StartProgram(const std::string& path, Code code, Device device) {
  CodeLinkDescriptor* descriptor = code == Code::Compiled  ? &g_descriptor
                                   : code == Code::Helpers ? HelperDescriptor()
                                                           : nullptr;
  const bool started = device == Device::Window ? programrun::StartInWindow("bench_frame", path, descriptor)
                                                : programrun::Start("bench_frame", path, descriptor,
                                                                    device == Device::OpenGL ? SurfacelessGL : nullptr);
  if (!started) {
    std::fprintf(stderr, "bench_frame: the program did not start on %s\n", path.c_str());
    std::abort();
  }
}

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long total = 0, resident = 0;
  statm >> total >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The pixels the device wrote in one more frame (draws, clears and copies),
// counted apart from the timed frames since counting drawn pixels waits for
// the renderer.
void ReportPixelsOfOneFrame(benchmark::State& state) {
  platform::gfx::Device* device = g_GfxProcess.device;
  const platform::gfx::DeviceStatistics* stats = device ? device->Statistics() : nullptr;
  if (!stats || !g_Run.running) return;
  device->CountDrawnPixels(true);
  const uint64_t before = stats->pixelsFilled;
  programrun::Tick();
  device->CountDrawnPixels(false);
  state.counters["pixels_filled"] = static_cast<double>(stats->pixelsFilled - before);
}

// Arguments: the instance count, and the instance variables the program
// declares (2: only the object's own; game::kSlotCount: as many as the
// game's program, which the helper form always declares).
// Why the window forms cannot run in this process, or empty. The first run
// of a process picks its display, so they run alone:
// --benchmark_filter=_window, with DISPLAY naming an X server.
std::string WhyNoWindow(bool headlessRunDone) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "no display: set DISPLAY to run the window forms";
  if (headlessRunDone) return "the window forms run alone in their process: --benchmark_filter=_window";
  return {};
}

void BM_Frame(benchmark::State& state, Code code, Device device) {
  static bool headlessRunDone = false;
  std::string why;
  if (device == Device::OpenGL && !SurfacelessGLAvailable(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  if (device == Device::Window) {
    why = WhyNoWindow(headlessRunDone);
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
  } else {
    headlessRunDone = true;
  }
  const int32_t instances = static_cast<int32_t>(state.range(0));
  const int32_t gameSlots = static_cast<int32_t>(state.range(1));
  g_descriptor.instanceCount = gameSlots;
  const std::string path = WritePackage(instances, code, gameSlots);
  StartProgram(path, code, device);
  programrun::Tick();  // the Create events have run and the room holds every instance
  const double residentMb = ResidentMegabytes();
  const GfxCounters counted = g_GfxProcess.counters;
  const platform::gfx::DeviceStatistics* stats = g_GfxProcess.device ? g_GfxProcess.device->Statistics() : nullptr;
  const uint64_t uploadedBefore = stats ? stats->bytesUploaded : 0;
  for (auto _ : state) {
    programrun::Tick();
    if (!g_Run.running) {
      state.SkipWithError("the game ended");
      break;
    }
  }
  // Only the OpenGL device counts what it uploads.
  const uint64_t uploaded = stats ? stats->bytesUploaded - uploadedBefore : 0;
  state.counters["instances"] = g_WorldGame.room ? g_WorldGame.room->active.count : 0;
  // The process's resident memory with the room running (the recording
  // device's frames included), before the timed frames and after them: a
  // run that stays flat in memory shows the same figure twice.
  state.counters["resident_MB"] = residentMb;
  state.counters["resident_after_MB"] = ResidentMegabytes();
  // What the last frame asked of the device; on the OpenGL device, the draw
  // calls and texture changes the runner made, per frame.
  if (platform::gfx::RecordingDevice* recording = programrun::Recording()) {
    ReportFrameStats(state, recording->LastFrameStats());
  } else if (state.iterations() > 0) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["draw_calls"] = (g_GfxProcess.counters.drawCalls - counted.drawCalls) / frames;
    state.counters["texture_changes"] = (g_GfxProcess.counters.textureSwaps - counted.textureSwaps) / frames;
    if (stats) state.counters["bytes_uploaded"] = static_cast<double>(uploaded) / frames;
    ReportPixelsOfOneFrame(state);
  }
  // Seconds of frame per instance.
  state.counters["per_instance"] = benchmark::Counter(static_cast<double>(instances) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  programrun::Stop();
  std::filesystem::remove(path);
}
BENCHMARK_CAPTURE(BM_Frame, compiled_raw, Code::Compiled, Device::Recording)
    ->ArgsProduct({{1000, 10000, 50000}, {2, game::kSlotCount}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, compiled_helpers, Code::Helpers, Device::Recording)
    ->ArgsProduct({{1000, 10000, 50000}, {game::kSlotCount}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, bytecode, Code::Bytecode, Device::Recording)
    ->ArgsProduct({{1000, 10000, 50000}, {2, game::kSlotCount}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, compiled_raw_opengl, Code::Compiled, Device::OpenGL)
    ->ArgsProduct({{1000, 10000, 50000}, {game::kSlotCount}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, compiled_helpers_opengl, Code::Helpers, Device::OpenGL)
    ->ArgsProduct({{1000, 10000, 50000}, {game::kSlotCount}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, bytecode_opengl, Code::Bytecode, Device::OpenGL)
    ->ArgsProduct({{1000, 10000, 50000}, {game::kSlotCount}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, compiled_raw_window, Code::Compiled, Device::Window)
    ->ArgsProduct({{1000, 10000, 50000}, {game::kSlotCount}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, compiled_helpers_window, Code::Helpers, Device::Window)
    ->ArgsProduct({{0, 1000, 10000, 50000}, {game::kSlotCount}})
    ->Unit(benchmark::kMillisecond);
// A fixed number of -headless frames of the helper form (about a second of
// them here), for timing the whole process from outside: every run does the
// same work, so two builds can be timed against each other.
BENCHMARK_CAPTURE(BM_Frame, compiled_helpers_20000_frames, Code::Helpers, Device::Recording)
    ->Args({1000, game::kSlotCount})
    ->Iterations(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, compiled_helpers_3000_frames, Code::Helpers, Device::Recording)
    ->Args({10000, game::kSlotCount})
    ->Iterations(3000)
    ->Unit(benchmark::kMillisecond);
// Ten seconds of a -headless run (600 frames at the room's speed), for its
// memory: resident_MB before the frames and resident_after_MB after them.
BENCHMARK_CAPTURE(BM_Frame, compiled_600_frames, Code::Compiled, Device::Recording)
    ->Args({10000, game::kSlotCount})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace
