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
int32_t Network_SendUDP(int32_t id, const char* address, int32_t port, const uint8_t* bytes, int32_t size,
                        bool framed);

#define NET_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
NET_BUILTIN(F_NetworkCreateSocket);
NET_BUILTIN(F_NetworkCreateSocketExt);
NET_BUILTIN(F_NetworkCreateServer);
NET_BUILTIN(F_NetworkCreateServerRaw);
NET_BUILTIN(F_NetworkConnect);
NET_BUILTIN(F_NetworkConnectRaw);
NET_BUILTIN(F_NetworkSendPacket);
NET_BUILTIN(F_NetworkSendRaw);
NET_BUILTIN(F_NetworkSendBroadcast);
NET_BUILTIN(F_NetworkSendUDP);
NET_BUILTIN(F_NetworkSendUDPRaw);
NET_BUILTIN(F_NetworkResolve);
NET_BUILTIN(F_NetworkReceivePacket);
NET_BUILTIN(F_NetworkDestroy);
NET_BUILTIN(F_NetworkSetTimeout);
NET_BUILTIN(F_NetworkSetConfig);
#undef NET_BUILTIN
