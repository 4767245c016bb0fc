#include "runner/net/net.h"

#include <memory>

#include "runner/net/net_lifetime.h"
#include "runner/net/rely.h"

NetGame g_NetGame;
NetProcess g_NetProcess;

void Net_Shutdown() {
  HTTP_Shutdown();
  Async_Clear();
  Network_Shutdown();
  Rely_Reset();
}

void Net_ResetGame() {
  Net_Shutdown();
  std::destroy_at(&g_NetGame);
  std::construct_at(&g_NetGame);
}
