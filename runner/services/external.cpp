#include "runner/services/external.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/dynlib.h"
#include "runner/core/console.h"
#include "runner/services/external_thunks.h"
#include "runner/files/paths.h"
#include "runner/services/services_lifetime.h"

namespace {


bool HasParentStep(std::string_view name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool EndsWithDll(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'd' && (tail[2] | 0x20) == 'l' && (tail[3] | 0x20) == 'l';
}

// The folder text with symbolic links resolved, ending with '/'.
std::string RealFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return folder;
  std::string text = real.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

// True when the path (followed through links when it exists) lies in the game
// folder and not in the save area.
bool InsideGameFolder(const std::string& full) {
  const files::Folders& folders = files::GetFolders();
  if (folders.game.empty() || !files::PathIsInside(full, folders.game)) return false;
  if (!folders.save.empty() && files::PathIsInside(full, folders.save)) return false;
  std::error_code ec;
  std::filesystem::path real = std::filesystem::weakly_canonical(full, ec);
  if (ec) return true;  // nothing there to follow; the load fails on its own
  const std::string text = real.string();
  if (!files::PathIsInside(text, RealFolder(folders.game))) return false;
  return folders.save.empty() || !files::PathIsInside(text, RealFolder(folders.save));
}

std::string ResolveOne(const std::string& name) {
  const files::Folders& folders = files::GetFolders();
  const bool bare = name.find_first_of("/\\") == std::string::npos;
  if (bare) {
    if (!folders.game.empty()) {
      const std::string inGame = folders.game + name;
      if (LoadSave_FileExists(inGame) && InsideGameFolder(inGame)) return inGame;
    }
    return name;  // the system's library path; never the current folder
  }
  const std::string full = files::MakeFullPath(name, folders.game);
  return InsideGameFolder(full) ? full : std::string();
}

}  // namespace

std::string External_ResolveLibrary(const char* name) {
  if (!name || !*name || HasParentStep(name)) return {};
  const std::string given = name;
  std::string path = ResolveOne(given);
  if (path.empty() || !EndsWithDll(given)) return path;
  // Libraries named for another system: the shared object of the same stem.
  if (path.find('/') != std::string::npos && LoadSave_FileExists(path)) return path;
  std::string so = ResolveOne(given.substr(0, given.size() - 4) + ".so");
  if (so.find('/') != std::string::npos && LoadSave_FileExists(so)) return so;
  return path;
}

int32_t External_Define(const char* dll, const char* name, int32_t /*callType*/, int32_t argc, const uint32_t* kinds,
                        uint32_t resultKind) {
  if (argc < 0 || argc > kExternalMaxArguments || !name) return -1;
  if (argc > kExternalMaxTextArguments) {
    for (int32_t i = 0; i < argc; ++i) {
      if (kinds[i] != kExternalReal) return -1;
    }
  }
  const std::string path = External_ResolveLibrary(dll);
  if (path.empty()) {
    g_Console.output->Output("External library %s refused: libraries load only from the game's folder\n",
                             dll ? dll : "");
    return -1;
  }

  void* module = nullptr;
  for (const auto& f : g_ServicesProcess.externals) {
    if (f->path == path) module = f->module;  // the last match wins
  }
  if (!module) {
    std::string error;
    int code = 0;
    module = platform::OpenLibrary(path, &error, &code);
    if (!module) {
      g_Console.output->Output("LoadLibraryA failed with error code %d\n", code);
      g_Console.debug->Output("%s\n", error.c_str());
      return -1;
    }
  }

  auto f = std::make_unique<ExternalFunction>();
  f->path = path;
  f->module = module;
  f->name = name;
  // Shared objects carry plain names only: there is no decorated form of a
  // name to fall back on, and one calling convention for every function.
  f->entry = platform::FindSymbol(module, name);
  if (!f->entry) return -1;  // the library stays loaded

  f->argc = argc;
  for (int32_t i = 0; i < argc; ++i) f->kinds[i] = kinds[i] != kExternalReal ? kExternalText : kExternalReal;
  f->resultKind = resultKind != kExternalReal ? kExternalText : kExternalReal;
  const int32_t index = static_cast<int32_t>(g_ServicesProcess.externals.size());
  void* entry = f->entry;
  g_ServicesProcess.externals.push_back(std::move(f));

  if (std::strstr(name, "RegisterCallbacks")) External_RegisterCallbacks(entry);
  return index;
}

void External_Call(int32_t index, int32_t argc, const RValue* args, RValue* result) {
  RValue_Release(result);
  *result = MakeReal(0);
  if (index < 0 || index >= External_Count()) return;
  const ExternalFunction& f = *g_ServicesProcess.externals[static_cast<size_t>(index)];
  if (argc != f.argc || !f.module || g_ServicesProcess.externalCallsOff) return;

  double reals[kExternalMaxArguments + 1] = {};
  const char* texts[kExternalMaxArguments + 1] = {};
  uint32_t textMask = 0;
  for (size_t i = 0; i < static_cast<size_t>(f.argc) && i < kExternalMaxArguments; ++i) {
    const RValue& a = args[i];
    std::memcpy(&reals[i], &a.v64, sizeof(double));
    if (a.Kind() == KIND_STRING) texts[i] = RValue_GetText(&a);
    else if (a.Kind() == KIND_PTR) texts[i] = static_cast<const char*>(a.ptr);
    if (f.kinds[i] == kExternalText) textMask |= 1u << i;
  }
  const bool textResult = f.resultKind == kExternalText;
  if (textResult) {
    const char* text = argc <= kExternalMaxTextArguments ? External_CallMixedText(f.entry, argc, textMask, reals, texts)
                                                         : External_CallRealsText(f.entry, argc, reals);
    RValue_SetString(result, text ? text : "");
  } else {
    result->real = argc <= kExternalMaxTextArguments ? External_CallMixedReal(f.entry, argc, textMask, reals, texts)
                                                     : External_CallRealsReal(f.entry, argc, reals);
  }
}

void External_Free(const char* dll) {
  if (!dll) return;
  const std::string given = dll;
  const std::string resolved = External_ResolveLibrary(dll);
  void* closing = nullptr;
  for (const auto& f : g_ServicesProcess.externals) {
    if (!f->module || (f->path != given && f->path != resolved)) continue;
    if (!closing) closing = f->module;
    f->module = nullptr;
  }
  platform::CloseLibrary(closing);
}

void External_SetCallsOff(bool off) { g_ServicesProcess.externalCallsOff = off; }
bool External_CallsOff() { return g_ServicesProcess.externalCallsOff; }
int32_t External_Count() { return static_cast<int32_t>(g_ServicesProcess.externals.size()); }
void External_Clear() {
  std::vector<void*> modules;
  for (const auto& f : g_ServicesProcess.externals) {
    if (f->module && std::find(modules.begin(), modules.end(), f->module) == modules.end())
      modules.push_back(f->module);
  }
  g_ServicesProcess.externals.clear();
  for (void* m : modules) platform::CloseLibrary(m);
}
