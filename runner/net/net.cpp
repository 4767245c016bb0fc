#include "runner/net/net.h"

#include "runner/net/rely.h"

void Net_Shutdown() {
  HTTP_Shutdown();
  Async_Clear();
  Network_Shutdown();
  Rely_Reset();
}
