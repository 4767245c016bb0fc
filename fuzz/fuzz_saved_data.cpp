// Feeds arbitrary bytes to the readers of saved values and loaded buffers:
// the first byte picks the reader, the rest is the data.
//   0 a value as buffers and saved games hold it: what reads, written again,
//     reads back and writes the same bytes
//   1 buffer_load, buffer_load_ext, buffer_load_partial and buffer_load_async
//     of a file into buffers of every type (type, offsets and count from the
//     data), then every data type read to the end: sizes and cursors stay in
//     range
//   2 ds_map_secure_load of a file with this machine's tag: a map that loads
//     is written as JSON and that JSON reads back
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/value.h"
#include "runner/core/value_serialise.h"
#include "runner/data/buffer.h"
#include "runner/data/buffer_builtins.h"
#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/data/ds_secure.h"
#include "runner/data/json.h"
#include "runner/files/paths.h"

namespace fs = std::filesystem;

namespace {

class QuietConsole : public tagIConsole {
 public:
  void Output(const char*, ...) override {}
};

fs::path g_base;

bool StartOnce() {
  char pattern[] = "/tmp/fuzz_saved_XXXXXX";
  if (!mkdtemp(pattern)) return false;
  g_base = pattern;
  fs::create_directories(g_base / "game");
  fs::create_directories(g_base / "save");
  files::SetFolders({(g_base / "game/").string(), (g_base / "game/").string(), (g_base / "save/").string()});
  InitBufferFunctions();
  InitDSFunctions();
  DsSecureMap_SetMachineIdSource([] { return std::string("fuzz-machine"); });
  std::atexit([] { fs::remove_all(g_base); });
  return true;
}

// A built-in by name with real and text arguments; its real result.
double CallNamed(const char* name, std::initializer_list<RValue> args) {
  int32_t id = -1;
  if (!Function_Find(name, &id)) std::abort();
  std::vector<RValue> argv(args);
  RValue result = MakeUndefined();
  const RFunction* f = Function_Entry(id);
  g_Call.function = const_cast<RFunction*>(f);
  f->routine(&result, nullptr, nullptr, static_cast<int>(argv.size()), argv.data());
  for (RValue& a : argv) RValue_Release(&a);
  const double r = result.Kind() == KIND_REAL ? result.real : -1;
  RValue_Release(&result);
  return r;
}
RValue Text(const char* s) {
  RValue v = MakeUndefined();
  RValue_SetString(&v, s);
  return v;
}

// Straight into the save area (the runner's own writes sync to disk, which
// would slow every run down).
void WriteSaveFile(const char* name, const void* data, size_t size) {
  std::ofstream(g_base / "save" / name, std::ios::binary | std::ios::trunc)
      .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::vector<uint8_t> Written(IBuffer& b) {
  uint8_t* bytes = nullptr;
  int32_t n = 0;
  b.GetBytes(&bytes, &n, 0, b.GetCursor());
  std::vector<uint8_t> out(bytes, bytes + (bytes ? n : 0));
  KW_FREE(bytes);
  return out;
}

void Value(const std::vector<uint8_t>& data) {
  if (data.empty()) return;
  std::vector<uint8_t> copy = data;
  IBuffer in(copy.data(), static_cast<int32_t>(copy.size()), BUFFER_FIXED, 1, false);
  BufferValueStream inStream(in);
  RValue v = MakeUndefined();
  if (RValue_Deserialise(&v, inStream)) {
    if (in.GetCursor() < 0 || in.GetCursor() > in.GetSize()) std::abort();
    IBuffer out1(64, BUFFER_GROW, 1);
    BufferValueStream s1(out1);
    RValue_Serialise(&v, s1);
    const std::vector<uint8_t> first = Written(out1);
    out1.Seek(BUFFER_SEEK_START, 0);
    RValue back = MakeUndefined();
    if (!RValue_Deserialise(&back, s1)) std::abort();
    IBuffer out2(64, BUFFER_GROW, 1);
    BufferValueStream s2(out2);
    RValue_Serialise(&back, s2);
    if (Written(out2) != first) std::abort();
    RValue_Release(&back);
  }
  RValue_Release(&v);
  Ds_DestroyAll();
}

int32_t Int32At(const std::vector<uint8_t>& d, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{at + i < d.size() ? d[at + i] : uint8_t{0}} << (8 * i);
  return static_cast<int32_t>(v);
}

// Reads every data type from the start to the end of the buffer (at most
// 1024 reads of each).
void ReadAll(int32_t buffer) {
  IBuffer* b = Buffer_Lookup(buffer);
  if (!b) std::abort();
  const int32_t size = b->GetSize();
  for (int type = BUFFER_U8; type <= BUFFER_TEXT; ++type) {
    b->Seek(BUFFER_SEEK_START, 0);
    for (int step = 0; step < 1024; ++step) {
      // A text read that runs to the end steps over its missing
      // terminator, one past the end; nothing goes further.
      const int32_t before = b->GetCursor();
      if (before < 0 || before > size + 1) {
        std::fprintf(stderr, "type %d step %d position %d size %d\n", type, step, before, size);
        std::abort();
      }
      RValue out = MakeUndefined();
      b->Read(type, &out);
      RValue_Release(&out);
      if (b->GetCursor() <= before) break;
    }
  }
}

void Load(const std::vector<uint8_t>& data) {
  if (data.size() < 13) return;
  const int32_t type = data[0] % 5;
  const int32_t fileOffset = Int32At(data, 1) % 4096;
  const int32_t count = Int32At(data, 5) % 8192;
  const int32_t bufferOffset = Int32At(data, 9) % 4096;
  const std::vector<uint8_t> file(data.begin() + 13, data.end());
  WriteSaveFile("fuzz.bin", file.data(), file.size());

  const double loaded = CallNamed("buffer_load", {Text("fuzz.bin")});
  if (loaded < 0) std::abort();
  if (CallNamed("buffer_get_size", {MakeReal(loaded)}) != static_cast<double>(file.size())) std::abort();
  ReadAll(static_cast<int32_t>(loaded));

  const double target = CallNamed("buffer_create", {MakeReal(16), MakeReal(type), MakeReal(1)});
  if (target < 0) std::abort();
  CallNamed("buffer_load_ext", {MakeReal(target), Text("fuzz.bin"), MakeReal(bufferOffset)});
  ReadAll(static_cast<int32_t>(target));
  CallNamed("buffer_load_partial",
            {MakeReal(target), Text("fuzz.bin"), MakeReal(fileOffset), MakeReal(count), MakeReal(bufferOffset)});
  ReadAll(static_cast<int32_t>(target));
  // The asynchronous load fills the buffer when the frame's asynchronous stage runs.
  CallNamed("buffer_load_async", {MakeReal(target), Text("fuzz.bin"), MakeReal(bufferOffset), MakeReal(count)});
  Data_RunAsyncRequests(nullptr);
  ReadAll(static_cast<int32_t>(target));
  Buffer_DeleteAll();
}

void SecureMap(const std::vector<uint8_t>& data) {
  std::string file = DsSecureMapTag();
  file.append(data.begin(), data.end());
  WriteSaveFile("secure.dat", file.data(), file.size());
  const double map = CallNamed("ds_map_secure_load", {Text("secure.dat")});
  if (map >= 0) {
    std::string json;
    if (!JSON_EncodeMapToText(static_cast<int32_t>(map), &json)) std::abort();
    if (DsJsonToMap(json.data(), json.size(), -1) < 0) std::abort();
  }
  Ds_DestroyAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietConsole quiet;
  g_Console.debug = &quiet;
  static bool started = StartOnce();
  if (!started || size == 0 || size > (1u << 20)) return 0;
  const std::vector<uint8_t> rest(data + 1, data + size);
  switch (data[0] % 3) {
    case 0: Value(rest); break;
    case 1: Load(rest); break;
    case 2: SecureMap(rest); break;
  }
  return 0;
}
