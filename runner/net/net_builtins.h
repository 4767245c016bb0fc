// The network built-ins (network_*), registered by InitNetworkFunctions, and
// the send routine they share with reliable UDP.
#pragma once

#include <cstdint>

#include "runner/core/function_table.h"
#include "runner/core/value.h"

// Registers the sixteen network built-ins and empties the socket table.
void InitNetworkFunctions();

// Sends through a socket id (a server's id sends through its listening
// socket). Framed sends on a reliable socket go through reliable UDP.
int32_t Network_SendUDP(int32_t id, const char* address, int32_t port, const uint8_t* bytes, int32_t size, bool framed);

BUILTIN_ROUTINE(F_NetworkCreateSocket);
BUILTIN_ROUTINE(F_NetworkCreateSocketExt);
BUILTIN_ROUTINE(F_NetworkCreateServer);
BUILTIN_ROUTINE(F_NetworkCreateServerRaw);
BUILTIN_ROUTINE(F_NetworkConnect);
BUILTIN_ROUTINE(F_NetworkConnectRaw);
BUILTIN_ROUTINE(F_NetworkSendPacket);
BUILTIN_ROUTINE(F_NetworkSendRaw);
BUILTIN_ROUTINE(F_NetworkSendBroadcast);
BUILTIN_ROUTINE(F_NetworkSendUDP);
BUILTIN_ROUTINE(F_NetworkSendUDPRaw);
BUILTIN_ROUTINE(F_NetworkResolve);
BUILTIN_ROUTINE(F_NetworkReceivePacket);
BUILTIN_ROUTINE(F_NetworkDestroy);
BUILTIN_ROUTINE(F_NetworkSetTimeout);
BUILTIN_ROUTINE(F_NetworkSetConfig);
#undef NET_BUILTIN
