#include "runner/app/modules.h"

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "runner/app/app_lifetime.h"
#include "runner/app/graphics_glue.h"
#include "runner/app/package_loader.h"
#include "runner/app/resource_group.h"
#include "runner/audio/audio_runner.h"
#include "runner/audio/legacy_sound.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/core_host.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/interpreter.h"
#include "runner/data/buffer_builtins.h"
#include "runner/data/ds_builtins.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/surface.h"
#include "runner/files/file_group.h"
#include "runner/files/highscore.h"
#include "runner/files/paths.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/input/gamepad.h"
#include "runner/input/io.h"
#include "runner/net/async_requests.h"
#include "runner/net/net_hooks.h"
#include "runner/package/current_package.h"
#include "runner/physics/physics_install.h"
#include "runner/services/achievement_cache.h"
#include "runner/services/extension.h"
#include "runner/services/iap.h"
#include "runner/services/service_group.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/shell/profiler.h"
#include "runner/shell/run_state.h"
#include "runner/shell/services/audio.h"
#include "runner/shell/services/integrations.h"
#include "runner/shell/services/physics.h"
#include "runner/shell/shell_lifetime.h"
#include "runner/shell/timing.h"
#include "runner/vm/debugger.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/vm.h"
#include "runner/world/commands.h"
#include "runner/world/frame.h"
#include "runner/world/world.h"

namespace {

// A modal dialog blocks the main thread: a connected debugger is polled from
// a thread of its own meanwhile.
void ModalBegin() {
  g_AppProcess.keepAliveStarted = Debug_IsConnected();
  if (g_AppProcess.keepAliveStarted) Debug_StartKeepAliveThread();
}
void ModalEnd() {
  if (g_AppProcess.keepAliveStarted) Debug_StopKeepAliveThread();
  g_AppProcess.keepAliveStarted = false;
}

// The interpreter boundary: the bytecode interpreter and its debugger link.
void InstallInterpreter() {
  InterpreterInterface table = VM_Interface();
  // Every frame starts by collecting the script objects nothing reaches.
  table.collectGarbage = JS_CollectGarbage;
  table.debuggerTakeError = [](const std::string& text) { return Debug_ReportError(text.c_str()); };
  table.debuggerTick = Debug_Tick;
  table.holdFirstRoom = Debug_WaitingForDebugger;
  table.modalBegin = ModalBegin;
  table.modalEnd = ModalEnd;
  table.debuggerCapture = Debug_ConsoleCapture;
  table.objectText = JS_ObjectText;
  table.objectNumber = JS_ObjectNumber;
  Interpreter_Install(table);
}

// Buffer save and load groups run as entries of the asynchronous request list.
int32_t PostDataRequest(DataAsyncRequest* request) {
  // The record links itself at the head of the asynchronous list, which frees it.
  auto* record = new HTTP_REQ_CONTEXT(
      nullptr, 0,
      [](HTTP_REQ_CONTEXT*, void* user, int32_t* map) { return static_cast<DataAsyncRequest*>(user)->Result(map); },
      [](HTTP_REQ_CONTEXT* r) { delete static_cast<DataAsyncRequest*>(r->userData); }, request, false);
  record->step = [](HTTP_REQ_CONTEXT* r) {
    static_cast<DataAsyncRequest*>(r->userData)->Step();
    r->status = ASYNC_FINISHED;
  };
  request->id = record->id;
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): the list the record linked itself into owns it
  return record->id;
}

// The keyboard and mouse-button variables read the input module's frame copy.
void FillInputVariables(BuiltinVarHooks& h) {
  h.mouseButton = [] { return IO_CurrentButton(0); };
  h.setMouseButton = [](int32_t b) { IO_SetCurrentButton(b, 0); };
  h.mouseLastButton = [] { return IO_LastButton(0); };
  h.setMouseLastButton = [](int32_t b) { IO_SetLastButton(b, 0); };
  h.keyboardKey = IO_GetCurrentKey;
  h.setKeyboardKey = IO_SetCurrentKey;
  h.keyboardLastKey = IO_GetLastKey;
  h.setKeyboardLastKey = IO_SetLastKey;
  h.keyboardLastChar = IO_GetLastChar;
  h.setKeyboardLastChar = IO_SetLastChar;
  h.keyboardString = [] {
    static std::string text;
    text = IO_GetInputString();
    return text.c_str();
  };
  h.setKeyboardString = [](const char* text) { IO_SetInputString(text ? text : ""); };
}

// game_save_id and temp_directory name the save area and the run's own
// temporary folder.
void FillFolderVariables(BuiltinVarHooks& h) {
  h.savePrepend = [] { return SavePrePend_Cached().c_str(); };
  h.tempDirectory = [] { return TempDirectory_Get().c_str(); };
}

// ---- features of one subsystem that reach into another ----

// Pad connections reach the game as the asynchronous System event.
constexpr int32_t kAsyncEventSystem = 75;
void PostGamepadEvent(int pad, bool discovered) {
  const int32_t map = CreateDsMap(2, "event_type", 0.0, discovered ? "gamepad discovered" : "gamepad lost", "pad_index",
                                  static_cast<double>(pad), static_cast<const char*>(nullptr));
  PostAsyncEventWithMap(map, kAsyncEventSystem);
}

// Surfaces as buffer_get_surface and buffer_set_surface see them: whole
// pixel blocks of the surface's texture, read and written after the pending
// drawing has reached it.
TextureRecord* SurfaceRecord(int32_t surface) {
  return Surface_Exists(surface) ? GR_Texture_GetRecord(Surface_GetTexture(surface)) : nullptr;
}
uint8_t* ReadSurfacePixels(int32_t surface) {
  TextureRecord* record = SurfaceRecord(surface);
  if (!record) return nullptr;
  GraphicsFlush();
  return GR_Surface_ReadPixels(record, 0, 0, Surface_GetWidth(surface), Surface_GetHeight(surface));
}
void WriteSurfacePixels(int32_t surface, const uint8_t* pixels) {
  TextureRecord* record = SurfaceRecord(surface);
  if (!record || !pixels) return;
  GraphicsFlush();
  GR_Surface_WritePixels(pixels, record, 0, 0, Surface_GetWidth(surface), Surface_GetHeight(surface));
}

uint64_t RandomizeClock() { return static_cast<uint64_t>(Timing_Time() + Timing_StartCount()); }

// The networking's asynchronous events run on the world's instances; its
// built-ins' errors go to the runtime error display in their event, and the
// game carries on.
void InstallNetHost() {
  NetHooks net;
  net.runAsyncEvent = RunAsyncEventNow;
  net.reportError = [](const char* text) { Error_Show_Action(text, false); };
  net.now = Timing_Time;
  net.purchases = IAP_ProcessEvents;
  net.serviceCallbacks = ProcessQueuedCallbacks;
  net.debugger = Debug_ServerHooks();
  Net_SetHooks(net);
}

// A script's index by name, first match, from the running package's script
// table. The world's script list is built from that table at the same indices,
// and the table is there already while a bytecode game's function names are
// bound, which happens before the world is prepared.
int32_t FindPackageScript(const char* name) {
  const package::Package* pkg = CurrentPackage();
  if (!pkg || !name) return -1;
  const package::Slots<package::Script>& scripts = pkg->game().scripts;
  for (size_t i = 0; i < scripts.size(); ++i) {
    if (scripts[i] && scripts[i]->name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

bool PackageRunsBytecode() {
  const package::Package* pkg = CurrentPackage();
  return pkg && pkg->game().HasBytecode();
}

// The core's boundary: runtime errors reach the error reporter; a fatal error
// of a child game ends that game, which returns to the one that started it,
// and any other ends the process after the exit flushes. The variable stores
// see the world's instances; the built-in variables read the world, drawing
// and the services (the clock, input and folders are in `host` already); the
// constant table ends with the services' operating-system constants. Error
// texts name the world's running event, and the base pumps the window's
// events.
void InstallCoreHost(CoreHostInterface& host) {
  host.reportError = Error_Show_Action;
  host.endChildGame = Command_GameEnd;
  host.exitProcess = [](int code) { Runner_ExitProcess(code); };
  host.randomClock = RandomizeClock;
  host.find.findScript = FindPackageScript;
  host.find.findExtensionFunction = Extension_FindFunction;
  host.find.gameRunsBytecode = PackageRunsBytecode;
  host.instances = World_InstanceDirectory();
  World_FillBuiltinVars(host.builtinVars);
  Draw_FillBuiltinVars(host.builtinVars);
  host.builtinVars.registerOsVariables = InitVexoVariables;
  host.constants.registerOsConstants = Services_RegisterOsConstants;
  host.constants.findResource = Asset_FindResourceIndex;
  host.runningEvent = World_RunningEvent;
  host.readGameFile = [](const char* name, std::vector<uint8_t>* bytes) {
    return LoadSave_ReadSaveFile(name, *bytes) || LoadSave_ReadBundleFile(name, *bytes);
  };
  host.pumpEvents = Runner_PumpWindowEvents;
  host.postQuit = platform::PostQuit;
  Core_InstallHost(host);
}

// The graphics boundary: the device's frames and dialogs, drawing for the
// world and the device, surfaces and vertex buffers for the buffers, and the
// window's events that go up.
void InstallGraphics() {
  GraphicsInterface graphics;
  graphics.life = Runner_GraphicsLife();
  graphics.world = Draw_WorldGraphics();
  graphics.device = Draw_DeviceGraphics();
  graphics.device.showMessage = Runner_ShowMessage;
  // The device times its own frame start, frame end and batch flush.
  graphics.device.profilerPush = Profiler_PushRunnerSection;
  graphics.device.profilerPop = Profiler_PopSection;
  graphics.window = Runner_WindowInput();
  // Losing the focus to another program pauses the next step for the
  // services' pause event too (the input module has seen it already).
  graphics.window.pauseEvent = OS_RequestPauseEvent;
  GraphicsData& data = graphics.data;
  data.exists = Surface_Exists;
  data.width = Surface_GetWidth;
  data.height = Surface_GetHeight;
  data.readPixels = ReadSurfacePixels;
  data.writePixels = WriteSurfacePixels;
  data.vertexBuffer = VertexBuffer_DataView;
  Graphics_Install(graphics);
}

// A fatal runtime error must not lose the table the player just entered.
void SaveHighscoresAtExit() { Highscores().Save(); }

}  // namespace

void Runner_InstallModules() {
  CoreHostInterface core;
  // fps: the frames counted in the last whole second of the main loop;
  // current_time: the runner's clock.
  core.builtinVars.fps = [] { return g_ShellProcess.pacing.fps; };
  core.builtinVars.timeMicroseconds = Timing_Time;
  Data_SetAsyncPoster(PostDataRequest);
  FillInputVariables(core.builtinVars);
  FillFolderVariables(core.builtinVars);
  InstallInterpreter();
  Runner_AddExitFlush(SaveHighscoresAtExit);
  Runner_AddExitFlush(File_Shutdown);
  Physics_InstallServices(Physics_ServiceTable());
  Audio_InstallServices(&Audio_ServiceTable());
  Integrations_InstallServices(&Services_Integrations());
  Gamepad_SetEventPoster(PostGamepadEvent);
  InstallGraphics();
  InstallCoreHost(core);
  InstallNetHost();
  // A run that ends early (the headless end, a fatal error) still frees the
  // game's world and closes the sound device.
  Runner_AddExitFlush(World_Free);
  Runner_AddExitFlush(LegacySound_Quit);
}
