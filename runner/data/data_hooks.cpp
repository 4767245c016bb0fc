#include "runner/data/data_hooks.h"

#include <cstdlib>

#include "runner/core/console.h"

namespace {

DataErrorFn g_reportError = nullptr;
DataRandomFn g_randomInt = nullptr;
uint32_t g_fallbackState = 2463534242u;

}  // namespace

void Data_SetErrorReporter(DataErrorFn fn) { g_reportError = fn; }
void Data_SetRandomSource(DataRandomFn fn) { g_randomInt = fn; }

void Data_ReportError(const char* text) {
  if (g_reportError) {
    g_reportError(text);
    return;
  }
  OutputConsole->Output("%s\n", text);
}

int32_t Data_RandomInt(int32_t n) {
  int64_t range = std::llabs(static_cast<int64_t>(n));
  if (range == 0) return 0;
  if (g_randomInt) return g_randomInt(n);
  // xorshift32 until the script generator is installed
  g_fallbackState ^= g_fallbackState << 13;
  g_fallbackState ^= g_fallbackState >> 17;
  g_fallbackState ^= g_fallbackState << 5;
  return static_cast<int32_t>(g_fallbackState % static_cast<uint64_t>(range));
}
