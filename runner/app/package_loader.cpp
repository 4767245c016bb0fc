#include "runner/app/package_loader.h"

#include "runner/app/app_lifetime.h"
#include "runner/vm/js_runtime.h"
#include "runner/world/game.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/devices.h"
#include "platform/platform.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/core/startup_times.h"
#include "runner/core/variables.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/texture.h"
#include "runner/shell/command_line.h"
#include "runner/shell/services/physics.h"
#include "runner/files/ini_file.h"
#include "runner/files/paths.h"
#include "runner/input/io.h"
#include "runner/shell/timing.h"
#include "runner/shell/window.h"
#include "runner/input/gamepad.h"
#include "runner/audio/audio_runner.h"
#include "runner/draw/font.h"
#include "runner/draw/room_draw.h"
#include "runner/services/extension.h"
#include "runner/core/function_table.h"
#include "runner/vm/bytecode_package.h"
#include "runner/vm/debugger_game_data.h"
#include "runner/vm/vm.h"
#include "runner/world/instance.h"
#include "runner/world/object_base.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"
#include "runner/shell/error_report.h"
#include "runner/app/lifecycle.h"

namespace {


void ShowMessage(const char* text) { Runner_ShowMessage(text); }

// The open dialog over every file, for a game file; empty when cancelled, and
// always under -headless, which shows no dialog.
std::string OpenGameFileDialog() {
  if (g_Options.noErrorForm) return {};
  std::string chosen;
  if (!platform::GetDialogs().OpenFile("All Files (*.*)|*.*", "", "", "", chosen)) return {};
  return chosen;
}

bool IsReadableFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// A game file that is there but cannot be read or is malformed is told the
// way a missing one is: in a message box in a window, on standard error
// under -headless.
void ShowLoadFailure(const std::string& chunk, const std::string& fault) {
  const std::string text = "Failed to load the game: " + g_AppGame.packagePath + ": " + chunk + ": " + fault;
  ShowMessage(text.substr(0, 1023).c_str());
}

}  // namespace

void Runner_ShowMessage(const char* text) {
  Graphics().life.prepareForDialog();
  if (g_Options.noErrorForm ||
      !platform::ShowMessageBox(Window_GetCaption().c_str(), text, platform::MessageBoxKind::Info)) {
    Console_StartupFailure("%s\n", text);
  }
}

bool PackageLoader_Load(const std::string& gamePath) {
  g_Console.debug->Output("RunnerLoadGame: %s\n", gamePath.c_str());
  package::ClearCurrentPackage();
  g_AppGame.runsEmbedded = false;
  // A game file that is named (-game, data.win beside the program, or a game
  // started from another) is run in place of the carried package: the tools,
  // the test runs and a game's child games name the file they mean.
  if (gamePath.empty() && !g_AppProcess.embedded.empty() && !GetExePath().empty()) {
    // The program is its own game file: its folder is the game's folder,
    // where the files the game reads beside its package are found.
    g_AppGame.runsEmbedded = true;
    g_AppGame.packagePath = GetExePath();
    g_Options.gamePath = g_AppGame.packagePath;
    g_Options.hasGamePath = true;
    Variable_BuiltIn_InitWorkingDirectory(g_AppGame.packagePath.c_str());
    g_Console.debug->Output("Running the package carried by %s\n", g_AppGame.packagePath.c_str());
    return true;
  }
  if (gamePath.empty()) {
    // No game file is named and none lies beside the program: the player is
    // asked for one.
    const std::string picked = OpenGameFileDialog();
    if (!picked.empty()) {
      g_Options.gamePath = picked;
      g_Options.hasGamePath = true;
      Shell_ForgetGameDirectory();
      return PackageLoader_Load(picked);
    }
    g_Console.debug->Output("No game package found: nothing to run.\n");
    if (g_Console.settings.headless) Console_StartupFailure("No game package found: nothing to run.\n");
    return false;
  }
  // working_directory is the folder of the game file as it was named.
  Variable_BuiltIn_InitWorkingDirectory(gamePath.c_str());
  // A game file that is not in its folder is looked for in the save area
  // (a game that started this one may have fetched it there and handed its
  // save folder on); the first game of a process has no save area before its
  // header names it.
  std::string path = gamePath;
  if (!IsReadableFile(path) && !SavePrePend_Cached().empty()) {
    const size_t cut = gamePath.find_last_of('/');
    files::SetFolders(
        {cut == std::string::npos ? std::string() : gamePath.substr(0, cut + 1), "", SavePrePend_Cached()});
    const std::string saved = LoadSave_SavePath(gamePath);
    if (!saved.empty() && IsReadableFile(saved)) path = saved;
  }
  // A file found nowhere is still the game path: its options.ini is checked
  // and its read tried, and the failed read says the game is missing.
  g_Console.debug->Output("RunnerLoadGame() - %s\n", path.c_str());
  g_AppGame.packagePath = path;
  if (path != gamePath) {
    // The game's folder is the one it was found in.
    g_Options.gamePath = path;
    Shell_ForgetGameDirectory();
  }
  return true;
}

namespace {

// Pads are offered to the game only when its package enables them.
constexpr uint64_t kFeatureGamepads = 1u << 2;

// The package carried in the program's read-only data is read where it lies.
// Once the game is prepared its pages go back to the system: what is read of
// it later (a texture page decoded when first drawn, a sound) is read from the
// program's file again, as a restart reads the package once more.
void ReleaseEmbeddedPages() {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<uintptr_t>(g_AppProcess.embedded.data()) + page - 1) & ~(page - 1);
  const auto end = reinterpret_cast<uintptr_t>(g_AppProcess.embedded.data() + g_AppProcess.embedded.size()) &
                   ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

// options.ini's [Windows] keys, read with the header: the device made with
// the window reads the sync method. The command line wins over them.
void ApplyOptionsIniWindows(const IniFile& ini) {
  WindowsCommandLine given;
  given.vertexBufferMethodGiven = g_Options.vertexBufferMethodSet;
  given.manualVsync = g_Options.manualVsync;
  given.sleepMarginGiven = g_Options.sleepMarginSet;
  WindowsOptions options;
  options.vertexBufferMethod = g_GfxGame.vertexBufferMethod;
  options.alternateSyncMethod = g_GfxGame.alternateSync;
  options.sleepMarginMs = g_Options.sleepMargin;
  OptionsIni_ApplyWindows(ini, given, options);
  g_GfxGame.createTexturesOnDemand = options.createTexturesOnDemand;
  g_GfxGame.vertexBufferMethod = options.vertexBufferMethod;
  g_GfxGame.alternateSync = options.alternateSyncMethod;
  g_Options.sleepMargin = options.sleepMarginMs;
  Timing_SetSleepMargin(options.sleepMarginMs);
}

// options.ini's [Windows] keys, then its [DEFAULT] section, read with the
// header so that the device, the debug link, the interpreter's trace and the
// overlay see them. Debug and Trace set the same flags as -debug and -trace;
// the file is read after the command line, so a key it holds decides its flag
// (Debug=0 switches off what -debug switched on).
void ApplyOptionsIni() {
  g_AppGame.optionsIni.reset();
  const std::optional<std::string> path = package::OptionsIniPath(g_AppGame.packagePath);
  if (!path) return;
  g_Console.debug->Output("Checking if INIFile %s Exists\n", path->c_str());
  // Read as every INI file is: the save area's copy when there is one, else
  // the one beside the package.
  const std::string at = IniFile::PathOf(*path);
  if (at.empty() || !LoadSave_FileExists(at)) {
    g_Console.debug->Output("!!!!No INI File %s\n", path->c_str());
    return;
  }
  const IniFile& file = g_AppGame.optionsIni.emplace(IniFile::Load(*path, true));
  ApplyOptionsIniWindows(file);
  const DefaultOptions ini = OptionsIni_ReadDefault(file);
  RunnerOptions& o = g_Options;
  o.orientations[0] = ini.landscape;
  o.orientations[1] = ini.portrait;
  o.orientations[2] = ini.landscapeFlipped;
  o.orientations[3] = ini.portraitFlipped;
  if (ini.debug) {
    o.debugMode = *ini.debug;
    if (*ini.debug) {
      o.overlayFlags = 2;
      if (PhysicsServices().installAssertHandler) PhysicsServices().installAssertHandler();
    }
  }
  if (ini.trace) o.trace = *ini.trace;
}

// The debug side file beside the package: the name with its extension
// replaced by ".vxdebug" (none for a name without "."), read from the game's
// folder when it is there.
// Its instance names go to the debugger's game-structure report.
void ReadDebugSideFile() {
  g_AppGame.debugInfo.reset();
  Debug_SetInstanceNames({});
  const std::optional<std::string> path = package::DebugSideFilePath(g_AppGame.packagePath);
  std::vector<uint8_t> bytes;
  if (!path || !LoadSave_ReadNamedFile(*path, bytes)) return;
  package::DebugInfoResult read = package::LoadDebugInfo(bytes);
  if (read.info) {
    g_AppGame.debugInfo = std::move(read.info);
    Debug_SetInstanceNames(package::DebugInstanceNames(*g_AppGame.debugInfo));
  } else {
    g_Console.debug->Output("Debug side file %s: %s: %s\n", path->c_str(), read.error.chunk.c_str(),
                            read.error.fault.c_str());
  }
}

// The header's Steam flag puts the process in Steam mode as -steam does, and
// so does being a game started from another one: the groups registered now
// leave out the external calls.
void RegisterBuiltins(const package::Header& header) {
  if ((header.infoFlags & package::kInfoSteam) != 0 || g_ErrorState.childGame) g_Options.steamMode = true;
  InitKSCFunctions();
}

// A failure to bind a bytecode name: a variable or function the runner does
// not have is the game's own error and goes to the error report, which ends
// the game; a malformed chunk is a start-up failure.
void ReportBytecodeFailure(const std::string& error, bool unbound) {
  g_Console.debug->Output("Failed to load the game\nbytecode: %s\n", error.c_str());
  if (unbound) {
    Error_Show(error.c_str(), true);
  } else {
    Console_StartupFailure("Start-up error: bytecode: %s\n", error.c_str());
  }
}

// VARI is bound the moment the header pass meets it, before the window
// exists. A package without instructions runs compiled code, whose own links
// name its variables: its VARI chunk is left alone.
void ReadBytecodeVariables(package::Package& pkg, const package::VariablesChunk& vari) {
  if (vari.codeLength == 0) return;
  BytecodeChunks chunks;
  chunks.codeOffset = vari.codeOffset;
  chunks.codeLength = vari.codeLength;
  chunks.variOffset = vari.variOffset;
  chunks.variLength = vari.variLength;
  chunks.format = vari.format;
  std::string error;
  bool unbound = false;
  if (!Bytecode_LoadVariables(pkg.writableBytes(), chunks, &g_AppGame.program, &error, &unbound)) {
    g_AppGame.variablesFailed = true;
    ReportBytecodeFailure(error, unbound);
  }
}

}  // namespace

const package::DebugInfo* PackageLoader_DebugInfo() { return g_AppGame.debugInfo ? &*g_AppGame.debugInfo : nullptr; }

// The header pass (which registers the built-in groups); the chunk pass runs
// later, in LoadGameData, after the window and the device exist. options.ini's
// [DEFAULT] section and the debug side file are read first.
bool PackageLoader_ReadHeader(GameHeaderInfo* header) {
  // The file layer reads beside this package from here on. Its save area is
  // known this early only when one was handed on (a game started from
  // another); a first game's is named by its header, read below.
  files::SetFolders(files::Folders{GetGameDirectory(), GetGameDirectory(), SavePrePend_Cached()});
  ApplyOptionsIni();
  ReadDebugSideFile();
  std::vector<uint8_t> bytes;
  g_Console.debug->Output("Reading File %s\n", g_AppGame.packagePath.c_str());
  if (!g_AppGame.runsEmbedded) {
    if (!LoadSave_ReadNamedFile(g_AppGame.packagePath, bytes)) {
      g_Console.debug->Output("FAILED to load File %s\n", g_AppGame.packagePath.c_str());
      ShowMessage(("Unable to find game!!: " + g_AppGame.packagePath).substr(0, 1023).c_str());
      return false;
    }
    g_Console.debug->Output("Loaded File %s(%d)\n", g_AppGame.packagePath.c_str(), static_cast<int>(bytes.size()));
  }
  const std::span<const uint8_t> data = g_AppGame.runsEmbedded ? g_AppProcess.embedded : std::span(bytes);
  if (data.size() >= 4 &&
      (std::equal(data.begin(), data.begin() + 4, "FORM") || std::equal(data.begin(), data.begin() + 4, "MROF"))) {
    g_Console.debug->Output("IFF wad found\n");
  }
  g_Console.debug->Output("Get Resolution\n");
  // Registering the gamepad group (inside the header's read) looks for pads,
  // as the header's feature word allows; until this package's word is known,
  // no earlier game's word lets it look. The package the program carries is
  // read where it lies; a file's bytes become the package's own.
  Gamepad_SetFeatureEnabled(false);
  g_AppGame.variablesFailed = false;
  package::LoadResult result = g_AppGame.runsEmbedded
                                   ? package::ReadBorrowedPackageHeader(data, RegisterBuiltins, ReadBytecodeVariables)
                                   : package::ReadPackageHeader(std::move(bytes), RegisterBuiltins,
                                                                ReadBytecodeVariables);
  if (!result.ok()) {
    ShowLoadFailure(result.error.chunk, result.error.fault);
    return false;
  }
  if (g_AppGame.variablesFailed) return false;
  package::Package& loaded = package::SetCurrentPackage(std::move(*result.package));
  const package::Header& h = loaded.game().header;
  header->windowWidth = static_cast<int>(h.windowWidth);
  header->windowHeight = static_cast<int>(h.windowHeight);
  header->infoFlags = h.infoFlags;
  header->displayName = h.displayName;
  header->hasDisplayName = h.format >= 10;
  header->gameName = h.gameName;
  header->roamingSaveArea = (h.infoFlags & package::kInfoSaveInAppData) != 0;
  Gamepad_SetFeatureEnabled((h.functionClassMask & kFeatureGamepads) != 0);
  XInput_Detect();
  // Headers before format 10 carry no display name: game_display_name keeps
  // the default caption text then.
  BuiltinVar_SetGameHeader(h.debugByte, h.gameId, h.format >= 10 ? h.displayName.c_str() : nullptr, h.gameName.c_str());
  return true;
}

namespace {

// options.ini's on-screen virtual buttons. Input start-up empties the button
// table, so they are read once input is up, with the chunks.
void ApplyOptionsIniButtons() {
  if (g_AppGame.optionsIni) IO_ReadVirtualButtonsIni(*g_AppGame.optionsIni);
}

// Tells whether a code index names code of the expected kind; false with the
// reason in *why otherwise.
using CodeIndexCheck = bool (*)(int32_t index, CodeKind kind, std::string* why);

// Every code index of the package must name code of its kind: a package built
// with another script table would otherwise run the wrong code.
void CheckCodeIndices(const package::Game& game, CodeIndexCheck valid, std::vector<std::string>* errors) {
  auto check = [errors, valid](int32_t index, CodeKind kind, const std::string& owner) {
    std::string why;
    if (index >= 0 && !valid(index, kind, &why)) errors->push_back(owner + ": " + why);
  };
  for (const auto& script : game.scripts) {
    if (script) check(script->codeIndex, CodeKind::Script, "script " + script->name);
  }
  for (const auto& object : game.objects) {
    if (!object) continue;
    for (size_t type = 0; type < object->events.size(); ++type) {
      for (const package::Event& e : object->events[type]) {
        check(e.codeIndex, CodeKind::Event,
              "object " + object->name + " event " + std::to_string(type) + "/" + std::to_string(e.subtype));
      }
    }
  }
  for (const auto& room : game.rooms) {
    if (!room) continue;
    check(room->creationCode, CodeKind::Event, "room " + room->name);
    for (const package::InstanceDef& i : room->instances) {
      check(i.creationCode, CodeKind::Event, "room " + room->name + " instance " + std::to_string(i.id));
    }
  }
  for (const auto& timeline : game.timelines) {
    if (!timeline) continue;
    for (const package::Moment& m : timeline->moments) {
      check(m.codeIndex, CodeKind::Event, "timeline " + timeline->name + " moment " + std::to_string(m.time));
    }
  }
}

void ReportStartupErrors(const char* what, const std::vector<std::string>& errors) {
  for (const std::string& e : errors) {
    g_Console.debug->Output("Start-up error: %s: %s\n", what, e.c_str());
    Console_StartupFailure("Start-up error: %s: %s\n", what, e.c_str());
  }
}

// The object holding the game's globals, sized for the larger of the slot counts.
void MakeGlobalsObject(int32_t instanceCount, int32_t globalCount) {
  if (!Variable_Global_Object()) {
    Variable_Global_SetObject(VXObjectBase::Allocate(std::max(instanceCount, globalCount), KIND_UNSET));
  }
}

// Binds the compiled code's variable and built-in names (every built-in group
// has registered by now), checks the package's code indices against it and
// makes the object holding the game's globals.
bool BindCompiledCode() {
  CodeLinkDescriptor* d = g_AppProcess.codeDescriptor;
  if (!d) return true;
  std::vector<std::string> errors;
  if (Code_BindLinks(d, &errors)) {
    CheckCodeIndices(
        CurrentPackage()->game(),
        [](int32_t index, CodeKind kind, std::string* why) { return Code_ScriptLinkFor(index, kind, why) != nullptr; },
        &errors);
  }
  if (!errors.empty()) {
    Code_ClearDescriptor();
    ReportStartupErrors("compiled code", errors);
    return false;
  }
  MakeGlobalsObject(d->instanceCount, d->globalCount);
  return true;
}

const CCode* BytecodeOf(int32_t codeIndex) {
  if (codeIndex < 0 || static_cast<size_t>(codeIndex) >= g_AppGame.program.codes.size()) return nullptr;
  return g_AppGame.program.codes[static_cast<size_t>(codeIndex)].get();
}

// A game shipped as bytecode: binds the names of FUNC into the code (every
// built-in group has registered by now) and builds the code objects
// that scripts, events, moments and creation code take by code index.
bool LoadBytecode() {
  package::Game& game = CurrentPackage()->game();
  BytecodeChunks chunks;
  chunks.codeOffset = game.code.offset;
  chunks.codeLength = game.code.length;
  chunks.variOffset = game.variables.offset;
  chunks.variLength = game.variables.length;
  chunks.funcOffset = game.functions.offset;
  chunks.funcLength = game.functions.length;
  chunks.format = game.header.format;
  VMVerifyLimits limits;
  limits.strings = static_cast<int32_t>(game.strings.size());
  limits.functions = Function_Count();
  limits.builtinArgCounts = true;
  limits.scripts = static_cast<int32_t>(game.scripts.size());
  std::string error;
  bool unbound = false;
  // VARI was bound by the header pass, whose counts the program keeps.
  if (!Bytecode_LoadCode(CurrentPackage()->writableBytes(), chunks, limits, &g_AppGame.program, &error, &unbound)) {
    ReportBytecodeFailure(error, unbound);
    return false;
  }
  std::vector<std::string> errors;
  CheckCodeIndices(
      game,
      [](int32_t index, CodeKind, std::string* why) {
        if (BytecodeOf(index)) return true;
        *why = "code index " + std::to_string(index) + " names no CODE entry (the chunk has " +
               std::to_string(g_AppGame.program.codes.size()) + ")";
        return false;
      },
      &errors);
  if (!errors.empty()) {
    g_AppGame.program = BytecodeProgram{};
    ReportStartupErrors("bytecode", errors);
    return false;
  }
  VM_SetDefaultLocalsCount(g_AppGame.program.localCount);
  // Instances hold the VARI chunk's instance variables in slots, which the
  // interpreter reaches by index; only names added at run time go by name.
  Instance_SetSlotCount(g_AppGame.program.instanceCount);
  Code_SetBytecodeSource(BytecodeOf);
  MakeGlobalsObject(g_AppGame.program.instanceCount, g_AppGame.program.globalCount);
  return true;
}

}  // namespace

namespace {
// Before the chunks are read: the resource lists are filled afresh when the
// game is prepared; what must run before the chunks is the font rasteriser.
void ResetManagers() { Font_StartRasteriser(); }
}  // namespace

bool PackageLoader_LoadGameData() {
  if (!CurrentPackage()) return false;
  ApplyOptionsIniButtons();
  if (std::optional<package::LoadError> error = CurrentPackage()->ProcessChunks(ResetManagers)) {
    ShowLoadFailure(error->chunk, error->fault);
    return false;
  }
  // A window asked for on the command line overrides a game set to start
  // full screen, whichever layout its options chunk has.
  if (g_Options.forceWindow) CurrentPackage()->game().options.SetSwitch(package::kOptStartFullScreen, false);
  Extension_Load(CurrentPackage()->game().extensions);
  // Bytecode carries its own names: the compiled code's links are not bound.
  if (CurrentPackage()->game().HasBytecode()) {
    if (!LoadBytecode()) return false;
  } else if (!BindCompiledCode()) {
    return false;
  }
  const package::Options& options = CurrentPackage()->game().options;
  Error_SetAbortOnEveryError(options.Switch(package::kOptAbortOnEveryError));
  g_CodeOptions.unsetVariableIsError = options.Switch(package::kOptUnsetVariableIsError);
  return true;
}

// Builds the game's objects, rooms and resources from the package: the world
// first, then the texture pages, sprites and backgrounds, then the sounds.
bool PackageLoader_PrepareGame() {
  if (!CurrentPackage()) return false;
  g_Console.debug->Output("Extension_Prepare() \n");
  if (!Extension_Prepare()) {
    ShowMessage("Failed to prepare extension packages.");
    return false;
  }
  // The game's own named constants, in the order its options list them.
  g_Console.debug->Output("Code_Constant_Prepare() \n");
  std::vector<const char*> constants;
  for (const package::Constant& c : CurrentPackage()->game().options.constants) constants.push_back(c.name.c_str());
  if (!Code_Constant_Prepare(constants.data(), static_cast<int>(constants.size()))) {
    ShowMessage("Failed to define the constants.");
    return false;
  }
  {
    StartupStageTimer timer(StartupStage::World);
    // The world's one step that can fail is compiling the scripts; the
    // script's own error has been reported by then.
    if (!World_PrepareGame()) {
      ShowMessage("Failed to compile the scripts.");
      return false;
    }
  }
  // The object-model step: a game whose header asks for script objects gets
  // the object model on its global object once its scripts exist.
  if (g_WorldGame.objectModel && CurrentPackage()->game().HasBytecode()) {
    JS_InitRuntime(Variable_Global_Object());
    JS_DefineResourceNames(CurrentPackage()->game());
  }
  // Only an options chunk of the current layout, of a version it reads, hands
  // its colour to the window; otherwise the window keeps the colour it has.
  if (const package::Options& options = CurrentPackage()->game().options; options.fromPackage && !options.oldLayout)
    Window_SetColour(options.windowColour);
  Draw_PrepareGame(*CurrentPackage());
  StartupStageTimer timer(StartupStage::Sounds);
  g_Console.debug->Output("Sound_Prepare() \n");
  Audio_StartGame(CurrentPackage()->game());
  if (g_AppGame.runsEmbedded) ReleaseEmbeddedPages();
  g_Console.debug->Output("InitGraphics() \n");
  g_Console.debug->Output("Finished PrepareGame() \n");
  return true;
}

void PackageLoader_FreeGameState() {
  JS_FreeRuntime();
  package::ClearCurrentPackage();
  g_AppGame.packagePath.clear();
  g_AppGame.runsEmbedded = false;
  if (VXObjectBase* globals = Variable_Global_Object()) {
    Variable_Global_SetObject(nullptr);
    VXObjectBase::Free(globals);
  }
  VXObjectBase::FreePool();
  Code_ClearDescriptor();
  Code_SetBytecodeSource(nullptr);
  g_AppGame.program = BytecodeProgram{};
  Instance_SetSlotCount(0);
}

void Runner_SetCodeDescriptor(CodeLinkDescriptor* descriptor) { g_AppProcess.codeDescriptor = descriptor; }

void Runner_SetEmbeddedPackage(std::span<const uint8_t> bytes) { g_AppProcess.embedded = bytes; }
