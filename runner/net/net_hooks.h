// What the networking takes from the libraries above it, installed by the
// program at start-up: the event runner for asynchronous events, the
// non-fatal error display, the clock, the work run before each frame's
// asynchronous walk and the remote debugger's packets. Without them, events run nowhere, errors go to the output
// console, the clock is the monotonic system clock and there is no such work.
#pragma once

#include <cstdint>

class vxSocket;

// What a debugger server (vxServer::Listen with its debugger flag) hands to
// the remote debugger instead of the game: the end of a login, packets headed
// by the debugger words, and the close of a connection. Without them its
// packets are dropped and logins and closes go nowhere.
struct NetDebuggerHooks {
  void (*connected)(vxSocket* socket) = nullptr;
  void (*packet)(vxSocket* socket, const uint8_t* bytes, int32_t size) = nullptr;
  void (*disconnected)(vxSocket* socket) = nullptr;
};

struct NetHooks {
  // Runs the asynchronous Other event `subtype` on every instance whose
  // object has it. With `skipDuringRoomChange` set, nothing runs while a room
  // change is pending.
  void (*runAsyncEvent)(int32_t subtype, bool skipDuringRoomChange) = nullptr;
  // Shows a non-fatal runtime error; the script carries on.
  void (*reportError)(const char* text) = nullptr;
  // Microseconds of a monotonic clock (socket, handshake and reliable-UDP timers).
  int64_t (*now)() = nullptr;
  // Run before the asynchronous walk each frame, in this order: the purchase
  // queue and the services' script callbacks.
  void (*purchases)() = nullptr;
  void (*serviceCallbacks)() = nullptr;
  // The remote-debugger link's side of its debug server.
  NetDebuggerHooks debugger{};
};

void Net_SetHooks(const NetHooks& hooks);
const NetHooks& Net_Hooks();

void Net_RunAsyncEvent(int32_t subtype, bool skipDuringRoomChange);
void Net_ReportError(const char* text);
int64_t Net_Now();

// The built-in variable async_load: the map describing the event being run,
// -1 outside asynchronous events.
int32_t Async_GetLoad();
void Async_SetLoad(int32_t mapIndex);

// Asynchronous Other-event subtypes raised here.
inline constexpr int32_t kAsyncEventHttp = 62;
inline constexpr int32_t kAsyncEventNetworking = 68;
