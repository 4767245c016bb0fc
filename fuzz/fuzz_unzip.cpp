// Feeds arbitrary archives to zip_unzip, extracting into a folder of the save
// area of a temporary tree. After each run, every file in the tree is the
// archive itself or lies in the destination folder, the destination holds no
// more than the total limit, and an extraction that reports 0 left nothing
// there.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/value.h"
#include "runner/files/file_group.h"
#include "runner/files/paths.h"

namespace fs = std::filesystem;

namespace {

class QuietConsole : public tagIConsole {
 public:
  void Output(const char*, ...) override {}
};

constexpr uint64_t kTotalLimit = 4u << 20;

fs::path g_base;

bool StartOnce() {
  char pattern[] = "/tmp/fuzz_unzip_XXXXXX";
  if (!mkdtemp(pattern)) return false;
  g_base = pattern;
  fs::create_directories(g_base / "area/game");
  fs::create_directories(g_base / "area/save");
  files::SetFolders(
      {(g_base / "area/game/").string(), (g_base / "area/game/").string(), (g_base / "area/save/").string()});
  if (Function_Count() == 0) Function_File_Init();
  File_SetUnzipLimits({1u << 20, kTotalLimit});
  std::atexit([] { fs::remove_all(g_base); });
  return true;
}

double Unzip() {
  int32_t id = -1;
  if (!Function_Find("zip_unzip", &id)) std::abort();
  RValue args[2] = {MakeUndefined(), MakeUndefined()};
  RValue_SetString(&args[0], "in.zip");
  RValue_SetString(&args[1], "out");
  RValue result = MakeUndefined();
  const RFunction* f = Function_Entry(id);
  g_Call.function = const_cast<RFunction*>(f);
  f->routine(&result, nullptr, nullptr, 2, args);
  RValue_Release(&args[0]);
  RValue_Release(&args[1]);
  return result.Kind() == KIND_REAL ? result.real : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietConsole quiet;
  g_Console.debug = &quiet;
  g_Console.output = &quiet;  // a refused write is reported there too
  static bool started = StartOnce();
  if (!started || size > (1u << 20)) return 0;
  const fs::path save = g_base / "area/save";
  const fs::path out = save / "out";
  fs::remove_all(out);
  std::ofstream(save / "in.zip", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const double result = Unzip();
  if (result < 0) std::abort();

  uint64_t written = 0;
  size_t filesOut = 0;
  for (const auto& e : fs::recursive_directory_iterator(g_base)) {
    if (e.is_directory()) continue;
    const fs::path p = e.path();
    if (p == save / "in.zip") continue;
    const std::string rel = p.lexically_relative(out).string();
    if (rel.empty() || rel.rfind("..", 0) == 0) {
      std::fprintf(stderr, "written outside the destination: %s\n", p.c_str());
      std::abort();
    }
    ++filesOut;
    if (e.is_regular_file()) written += e.file_size();
  }
  if (written > kTotalLimit) std::abort();
  if (result == 0 && filesOut != 0) std::abort();
  return 0;
}
