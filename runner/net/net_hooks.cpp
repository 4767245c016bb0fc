#include "runner/net/net_hooks.h"

#include <chrono>

#include "runner/core/console.h"
#include "runner/core/hook_audit.h"
#include "runner/net/net_lifetime.h"

namespace {

int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

RUNNER_HOOK_SETTER(Net_SetHooks)
void Net_SetHooks(const NetHooks& hooks) {
  RUNNER_HOOK_INSTALLED(Net_SetHooks);
  g_NetProcess.hooks = hooks;
}
const NetHooks& Net_Hooks() { return g_NetProcess.hooks; }

void Net_RunAsyncEvent(int32_t subtype, bool skipDuringRoomChange) {
  if (g_NetProcess.hooks.runAsyncEvent) g_NetProcess.hooks.runAsyncEvent(subtype, skipDuringRoomChange);
}

void Net_ReportError(const char* text) {
  if (g_NetProcess.hooks.reportError) {
    g_NetProcess.hooks.reportError(text);
  } else {
    g_Console.output->Output("%s\n", text);
  }
}

int64_t Net_Now() { return g_NetProcess.hooks.now ? g_NetProcess.hooks.now() : SteadyMicros(); }

int32_t Async_GetLoad() { return g_NetGame.asyncLoad; }
void Async_SetLoad(int32_t mapIndex) { g_NetGame.asyncLoad = mapIndex; }
