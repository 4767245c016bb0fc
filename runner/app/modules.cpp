#include "runner/core/random.h"
#include "runner/net/async_requests.h"
#include "runner/app/modules.h"

#include <cstdlib>
#include <string>

#include "platform/devices.h"
#include "runner/audio/audio.h"
#include "runner/audio/audio_builtins.h"
#include "runner/audio/audio_runner.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/code_link.h"
#include "runner/core/console.h"
#include "runner/core/core_host.h"
#include "runner/core/constants.h"
#include "runner/core/dates.h"
#include "runner/core/function_table.h"
#include "runner/core/hook_audit.h"
#include "runner/core/math_group.h"
#include "runner/core/memory.h"
#include "runner/core/variables.h"
#include "runner/data/buffer.h"
#include "runner/data/buffer_builtins.h"
#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/data/json.h"
#include "runner/draw/d3d_group.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/text.h"
#include "runner/draw/shader_install.h"
#include "runner/draw/primitives.h"
#include "runner/draw/surface.h"
#include "runner/gfx/batch.h"
#include "runner/core/graphics_interface.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/view.h"
#include "runner/gfx/window.h"
#include "runner/net/net.h"
#include "runner/net/vx_socket.h"
#include "runner/package/current_package.h"
#include "runner/physics/physics_builtins.h"
#include "runner/physics/physics_install.h"
#include "runner/services/achievement_cache.h"
#include "runner/services/extension.h"
#include "runner/services/iap.h"
#include "runner/services/service_group.h"
#include "runner/vm/debugger.h"
#include "runner/vm/debugger_wire.h"
#include "runner/vm/vm_debug_bridge.h"
#include "runner/world/commands.h"
#include "runner/world/game.h"
#include "runner/app/action_group.h"
#include "runner/shell/command_line.h"
#include "runner/app/dialogs_async.h"
#include "runner/shell/error_report.h"
#include "runner/files/file_group.h"
#include "runner/files/highscore.h"
#include "runner/files/paths.h"
#include "runner/app/graphics_glue.h"
#include "runner/input/gamepad.h"
#include "runner/input/io.h"
#include "runner/app/interaction_group.h"
#include "runner/app/misc_group.h"
#include "runner/app/package_loader.h"
#include "runner/shell/profiler.h"
#include "runner/shell/services/integrations.h"
#include "runner/shell/program.h"
#include "runner/app/resource_group.h"
#include "runner/shell/run_state.h"
#include "runner/shell/startup.h"
#include "runner/shell/timing.h"
#include "runner/shell/window.h"
#include "runner/vm/vm.h"
#include "runner/vm/js_runtime.h"
#include "runner/world/frame.h"
#include "runner/world/instance.h"
#include "runner/world/script_list.h"
#include "runner/world/room.h"
#include "runner/world/world.h"

namespace {

void RegisterConstants() { Code_Constant_Init(g_Options.steamMode); }
void PrepareTempFolder() { TempDirectory_Init(); }
void RemoveTempFolder() { TempDirectory_Remove(); }
void ClearHighscores() { Highscores().Clear(); }
void SaveHighscores() { Highscores().Save(); }

// The Misc group, then the platform groups this runner answers with stubs.
void RegisterMiscGroup() {
  InitMiscFunctions(g_Options.steamMode);
  Window_RegisterPlatformStubs();
}

// The interpreter runs every code object that carries bytecode.
void StartInterpreter() {
  g_CodeOptions.trace = g_Options.trace;
  g_CodeOptions.executionDisabled = !g_Options.newCodeExecution;
  VM_Init();
  // The object model's helper routines close the built-in table.
  JS_RegisterHelperRoutines();
}

// A modal dialog blocks the main thread: a connected debugger is polled from
// a thread of its own meanwhile.
bool g_keepAliveStarted = false;
void ModalBegin() {
  g_keepAliveStarted = Debug_IsConnected();
  if (g_keepAliveStarted) Debug_StartKeepAliveThread();
}
void ModalEnd() {
  if (g_keepAliveStarted) Debug_StopKeepAliveThread();
  g_keepAliveStarted = false;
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
  auto* record = new HTTP_REQ_CONTEXT(
      nullptr, 0,
      [](HTTP_REQ_CONTEXT*, void* user, int32_t* map) { return static_cast<DataAsyncRequest*>(user)->Result(map); },
      [](HTTP_REQ_CONTEXT* r) { delete static_cast<DataAsyncRequest*>(r->userData); }, request, true);
  record->step = [](HTTP_REQ_CONTEXT* r) {
    static_cast<DataAsyncRequest*>(r->userData)->Step();
    r->status = ASYNC_FINISHED;
  };
  request->id = record->id;
  return record->id;
}

void ShutdownNetworking() {
  Debug_Shutdown();
  Dialogs_Shutdown();
  Net_Shutdown();
  Buffer_ResetAsyncGroups();
  Buffer_DeleteAll();
  Ds_DestroyAll();
}

// -networkdebug turns on the dumps of sent and received bytes (the game's
// filter keeps datagrams with a secret out of them).
void RegisterNetworkGroup() {
  Net_Config().debug = g_Options.networkDebug;
  InitNetworkFunctions();
}

void RegisterFileGroup() {
  File_SetParameters(CommandLine_Parameters());
  FileGroupExtras extras;
  extras.httpPostString = F_HttpPostString;
  extras.httpGet = F_HttpGet;
  extras.httpGetFile = F_HttpGetFile;
  extras.httpRequest = F_HttpRequest;
  extras.jsonEncode = F_JsonEncode;
  extras.jsonDecode = F_JsonDecode;
  Function_File_Init(extras);
}

void StartInput() {
  platform::SetDialogsHeadless(g_Options.noConsoleEcho);  // -headless: no display to show dialogs on
  IOOptions io;
  if (g_Options.playback) io.playbackFile = g_Options.recordFile;
  else if (g_Options.recording) io.recordFile = g_Options.recordFile;
  IO_Init(io);
}

// The audio table with -noaudio taken into account before the device opens.
void StartAudio() {
  // Headless runs are never heard: they use the sound library's silent device.
  if (g_Options.noConsoleEcho) setenv("ALSOFT_DRIVERS", "null", 0);
  Audio_SetDisabled(g_Options.audioOff);
  Audio_ServiceTable().legacyInitModule();
}

void InstallAudio(ProgramInterface& program) {
  static AudioServiceTable table = Audio_ServiceTable();
  table.legacyInitModule = StartAudio;
  Audio_InstallServices(&table);
  program.SetGroup(KscGroup::Sound, InitSoundFunctions);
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

// The remote-debugger link: made at start-up only when -debug asks for it.
void StartDebugger() {
  DebugLinkSettings& s = Debug_Settings();
  s.enabled = g_Options.debugMode;
  s.bindAddress = g_Options.debugAddress;
  s.port = g_Options.debugPort;
  s.waitForDebugger = g_Options.debugWait;
  s.ping = !g_Options.debugPingAddress.empty();
  s.pingAddress = g_Options.debugPingAddress;
  s.pingPort = g_Options.debugPingPort;
  Debug_InitRemoteInterface();
}

void InstallDebugger(ProgramInterface& program) { program.SetStep(RunnerHook::DebuggerInit, StartDebugger); }

// ---- features of one subsystem that reach into another ----

// Pad connections reach the game as the asynchronous System event.
constexpr int32_t kAsyncEventSystem = 75;
void PostGamepadEvent(int pad, bool discovered) {
  const int32_t map = CreateDsMap(2, "event_type", 0.0, discovered ? "gamepad discovered" : "gamepad lost",
                                  "pad_index", static_cast<double>(pad), static_cast<const char*>(nullptr));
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
// errors are shown as they are, the game carries on.
void InstallNetHost() {
  NetHooks net;
  net.runAsyncEvent = RunAsyncEventNow;
  net.reportError = [](const char* text) { Error_Show(text, false); };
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
// and the services (the runtime modules have put theirs in `host` already);
// the constant table ends with the services' operating-system constants.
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
  Core_InstallHost(host);
}

// Losing the focus to another program pauses the next step for both who
// listen: the input module (os_is_paused, which lets the game release held
// controls) and the services' pause event.
void PauseOnFocusLoss() {
  IO_OnPause();
  OS_RequestPauseEvent();
}

// The graphics boundary: the device's life cycle for start-up and the frame,
// drawing for the world and the device, surfaces and vertex buffers for the
// buffers, and the window's events.
void InstallGraphics() {
  GraphicsInterface graphics;
  graphics.life = Runner_GraphicsLife();
  graphics.world = Draw_WorldGraphics();
  graphics.device = Draw_DeviceGraphics();
  graphics.window = Runner_WindowInput();
  graphics.window.pauseEvent = PauseOnFocusLoss;
  GraphicsData& data = graphics.data;
  data.exists = Surface_Exists;
  data.width = Surface_GetWidth;
  data.height = Surface_GetHeight;
  data.readPixels = ReadSurfacePixels;
  data.writePixels = WriteSurfacePixels;
  data.vertexBuffer = VertexBuffer_DataView;
  Graphics_Install(graphics);
}

// Once the game is prepared every hook setter has had its chance to be
// called: the debug console names the setters of this program and any that
// nothing installed.
void ReportHookAudit() { g_Console.debug->Output("%s", HookAudit_Report().c_str()); }

void InstallFeatureHooks(ProgramInterface& program) {
  Gamepad_SetEventPoster(PostGamepadEvent);
  program.SetStep(RunnerHook::StartupAudit, ReportHookAudit);
}

}  // namespace

void Runner_InstallModules() {
  ProgramInterface program;
  CoreHostInterface core;
  program.loader = &PackageGameLoader();
  Runner_InstallRuntimeModules(program, core);
  Runner_InstallGraphics(program);
  World_Install(program);
  Draw_Install(program);
  D3D_Install(program);
  Shaders_Install(program);
  Physics_InstallServices(Physics_ServiceTable());
  InstallDebugger(program);
  program.SetGroup(KscGroup::Physics, InitPhysicsFunctions);
  InstallAudio(program);
  Services_Install(program);
  Integrations_InstallServices(&Services_Integrations());
  InstallFeatureHooks(program);
  InstallGraphics();
  InstallCoreHost(core);
  InstallNetHost();
  Runner_InstallProgram(program);
  // A run that ends early (the headless end, a fatal error) still frees the
  // game's world and closes the sound device.
  Runner_AddExitFlush(World_Free);
  Runner_AddExitFlush([] { AudioServices().legacyQuit(); });
}

void Runner_InstallRuntimeModules(ProgramInterface& program, CoreHostInterface& core) {
  // fps: the frames counted in the last whole second of the main loop;
  // current_time: the runner's clock.
  core.builtinVars.fps = [] { return g_Pacing.fps; };
  core.builtinVars.timeMicroseconds = Timing_Time;
  program.SetGroup(KscGroup::HighScore, Function_HighScore_Init);
  program.SetGroup(KscGroup::Math, InitMathFunctions);
  program.SetGroup(KscGroup::File, RegisterFileGroup);
  program.SetGroup(KscGroup::Interaction, Function_Interaction_Init);
  program.SetGroup(KscGroup::Gamepad, Function_Gamepad_Init);
  program.SetGroup(KscGroup::Action, InitActionFunctions);
  program.SetGroup(KscGroup::Resource, InitResourceFunctions);
  program.SetGroup(KscGroup::Misc, RegisterMiscGroup);
  program.SetGroup(KscGroup::Networking, RegisterNetworkGroup);
  program.SetGroup(KscGroup::DataStructures, InitDSFunctions);
  program.SetGroup(KscGroup::Buffers, InitBufferFunctions);
  Data_SetAsyncPoster(PostDataRequest);
  program.SetStep(RunnerHook::FreeNetworking, ShutdownNetworking);

  program.SetStep(RunnerHook::BuiltinVariablesRegister, Variable_BuiltIn_Init);
  program.SetStep(RunnerHook::InputInit, StartInput);
  FillInputVariables(core.builtinVars);
  FillFolderVariables(core.builtinVars);
  program.SetStep(RunnerHook::InputShutdown, IO_End);
  program.SetStep(RunnerHook::FreeOpenFiles, File_Shutdown);

  program.SetStep(RunnerHook::TempFolderPrepare, PrepareTempFolder);
  program.SetStep(RunnerHook::ConstantsRegister, RegisterConstants);
  program.SetStep(RunnerHook::HighScoreDefaults, ClearHighscores);
  program.SetStep(RunnerHook::GlobalVariableFlags, Variable_Global_InitFlags);

  program.SetStep(RunnerHook::HighScoreSave, SaveHighscores);
  program.SetStep(RunnerHook::FreeConstants, Code_Constant_Free);
  program.SetStep(RunnerHook::FreeFunctionTable, Function_Free);
  program.SetStep(RunnerHook::FreeCompiledCode, Code_TableFree);
  program.SetStep(RunnerHook::RemoveTempFolder, RemoveTempFolder);
  program.SetStep(RunnerHook::FreeBuiltinVariables, Variable_BuiltIn_Free);
  program.SetStep(RunnerHook::VmInit, StartInterpreter);
  InstallInterpreter();
  program.SetStep(RunnerHook::FreeVm, VM_Free);

  // A fatal runtime error must not lose the table the player just entered.
  Runner_AddExitFlush(SaveHighscores);
  Runner_AddExitFlush(File_Shutdown);
}
