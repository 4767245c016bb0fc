// What the rest of the runner calls in the networking, in one place.
//
//   start-up:  Net_SetHooks (event runner, error display, clock),
//              InitNetworkFunctions (network_* built-ins)
//   frame:     Network_Poll right after the Begin Step events;
//              HandleAsyncEvents in the asynchronous stage
//   end:       Net_Shutdown; Net_ResetGame once the run has ended
// The File group registers the HTTP built-ins of http_builtins.h.
#pragma once

#include "runner/net/async_requests.h"
#include "runner/net/http.h"
#include "runner/net/http_builtins.h"
#include "runner/net/net_builtins.h"
#include "runner/net/net_hooks.h"
#include "runner/net/socket_table.h"

// Waits for the HTTP workers, drops every pending request, then closes every
// socket and server.
void Net_Shutdown();
// The end of a run: what Net_Shutdown closes, and the game's network state
// (net_lifetime.h: the event map, the request ids, the reliable sequence)
// starts afresh.
void Net_ResetGame();
