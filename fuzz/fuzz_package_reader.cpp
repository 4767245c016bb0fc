// libFuzzer target for the game package reader: any input must load or be
// refused with an error, never read outside the input.
//
// Build and run (clang only), from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//     fuzz/fuzz_package_reader.cpp runner/package/package_reader.cpp \
//     runner/core/console.cpp runner/core/memory.cpp platform/platform.cpp \
//     $(pkg-config --cflags --libs sdl2) -o build/fuzz_package_reader
//   mkdir -p build/fuzz_corpus && cp build/release/tests/packer/demo.win build/fuzz_corpus/
//   build/fuzz_package_reader -max_total_time=60 -max_len=65536 build/fuzz_corpus
#include <cstddef>
#include <cstdint>

#include "runner/core/console.h"
#include "runner/package/package.h"

namespace {
class NullConsole : public tagIConsole {
 public:
  void Output(const char*, ...) override {}
};
NullConsole g_null;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_Console.debug = &g_null;
  package::LoadResult r = package::LoadPackage(std::span<const uint8_t>(data, size));
  if (r.ok()) {
    // Patching must stay inside the copy whatever the entries say.
    const int32_t ids[2] = {7, 8};
    r.package->PatchTexturePages(ids);
  }
  return 0;
}
