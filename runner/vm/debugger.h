// The remote-debugger link: a TCP server on which one debugger program logs
// in with the runner's handshake, reads the game's state, pauses, steps and
// resumes it. The link exists only when start-up was asked for it (-debug);
// without it every operation here does nothing and the game runs as usual.
//
// A waiting runner announces itself with a UDP ping every 0.5 s until a
// debugger logs in. Console lines are kept for the debugger while capture is
// on. The link reads and drives the world, drawing, input and the main loop
// directly; the networking hands it the debug server's traffic through its
// table and the runner reaches it through the interpreter's table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/value.h"
#include "runner/net/net_hooks.h"
#include "runner/vm/debugger_send.h"

class DebugWriter;
class vxSocket;
class vxServer;

// ---- settings (the command line fills them) ----
struct DebugLinkSettings {
  bool enabled = false;                   // -debug: create the link at start-up
  std::string bindAddress = "127.0.0.1";  // -debugaddress: where the debug server listens
  int32_t port = 6509;                    // -debugport; 0 takes a free port
  bool ping = false;                      // announce the runner with UDP pings
  std::string pingAddress = "127.0.0.1";
  int32_t pingPort = 6510;
  bool waitForDebugger = false;  // hold the first room until a debugger resumes the game
  bool captureConsole = true;
  // When a connection that does not take its replies is given up.
  DebugSendLimits sendLimits;
};
DebugLinkSettings& Debug_Settings();

// ---- what the link asks of the interpreter ----
// The bytecode interpreter's side (VM_DebuggerHooks) by default. A test may
// put another in its place; an entry left null means no bytecode is running,
// breakpoints do nothing and watches are not run.
struct DebugInterpreterHooks {
  // True while a bytecode run context is current.
  bool (*running)() = nullptr;
  // The running context's source line, source text and call depth.
  void (*stepOrigin)(int32_t* line, const void** source, int32_t* depth) = nullptr;
  // The running part of the paused report: u64 code reference, u32 position,
  // u32 self id, u32 other id, the locals (flag bit 4), the self record (bit 5).
  void (*writeRunningCode)(DebugWriter& out, int32_t flags) = nullptr;
  // The call stack with the running arguments and every frame.
  void (*writeCallStack)(DebugWriter& out) = nullptr;
  void (*armBreakpoints)() = nullptr;
  void (*disarmBreakpoints)() = nullptr;
  void (*clearBreakpoints)() = nullptr;
  // A location that is not an instruction of loaded code is ignored.
  void (*setBreakpoint)(uint64_t location, bool on) = nullptr;
  void (*clearStopRequest)() = nullptr;
  // Runs watch code (fix-ups applied) with its string table; false when it
  // failed with a runtime error.
  bool (*evaluateWatch)(const std::vector<uint8_t>& code, const std::vector<std::string>& strings,
                        RValue* result) = nullptr;
  // Frees what watches keep between requests (the instance they run on
  // between ticks); the link calls it when it shuts down.
  void (*releaseWatches)() = nullptr;
  // The variable id of a name (new names get one) and the routine id of a
  // function name (-1 unknown), for watch fix-ups.
  int32_t (*variableId)(const char* name) = nullptr;
  int32_t (*functionId)(const char* name) = nullptr;
};
void Debug_SetInterpreterHooks(const DebugInterpreterHooks& hooks);
const DebugInterpreterHooks& Debug_InterpreterHooks();

// ---- what the networking hands the link ----
// The debug server's logins, packets and closes, for the networking's table
// (NetHooks::debugger).
NetDebuggerHooks Debug_ServerHooks();
// True on the thread that started the link, which owns the graphics device.
bool Debug_OnGraphicsThread();

// ---- the link ----
// Start-up: creates the link when the settings ask for it.
void Debug_InitRemoteInterface();
// Whether an address (host order) is one of this machine's loopback
// addresses (127.0.0.0/8). A link listening anywhere else is warned of at
// start-up, on the consoles and on standard error.
bool Debug_IsLoopback(uint32_t ip);
// Creates the link from explicit settings; false (and no link) when the
// server cannot listen.
bool Debug_StartLink(const DebugLinkSettings& settings);
// Tears the link down (end of the run): server, ping socket, capture buffer.
void Debug_Shutdown();
bool Debug_HasLink();
// When the link was last polled (Debug_Tick or the pause loop), in
// microseconds of Timing_Time.
int64_t Debug_LastTickTime();
// Sends a reply to a debugger connection without waiting: what the
// connection does not take at once waits for later polls (debugger_send.h).
void Debug_QueueReply(vxSocket* socket, const uint8_t* bytes, uint32_t size);
// Reply bytes waiting over all connections.
size_t Debug_QueuedReplyBytes();
// The port the debug server listens on (the real one when 0 was asked).
int32_t Debug_ServerPort();
// The local address it is bound to (host byte order); 0 without a link.
uint32_t Debug_ServerAddress();

void Debug_Tick();
bool Debug_IsConnected();
void Debug_SetConnected(bool connected);
bool Debug_IsPaused();
void Debug_SetPaused(bool paused);
// Command 3: paused without the window or resume side effects.
void Debug_Pause();
void Debug_Step(int32_t kind);
void Debug_WaitWhilePaused();
// A runtime error while a debugger is connected: the game holds until the
// debugger resumes it, and the text goes out in the next state reply. False
// (nothing done) when no debugger is connected: the error form shows instead.
bool Debug_ReportError(const char* text);
void Debug_StartKeepAliveThread();
void Debug_StopKeepAliveThread();
void Debug_PickInstanceUnderMouse();
void Debug_SendPing();
void DebuggerDestroyIPSocket();
void Debug_ConsoleCapture(const char* text);
void Debug_ClearBreakpoints();
bool Debug_WaitingForDebugger();

struct DebugStepRequest {
  int32_t kind = -1;  // -1 none; 0 into, 1 over, 2 out
  int32_t line = -1;
  const void* source = nullptr;
  int32_t depth = 0;
};
DebugStepRequest& Debug_StepState();

// ---- state the reply records read ----
inline constexpr uint32_t kDebugCaptureSize = 32768;
// The captured text (not yet sent) and the capture buffer's capacity (0
// before the first capture).
const std::string& Debug_CapturedText();
uint32_t Debug_CaptureCapacity();
// The bytes the debug server's sockets hold to receive into (a TCP listener
// has none, each debugger connection one); 0 without a link.
uint64_t Debug_ServerReceiveBytes();
void Debug_TakeCapturedText(DebugWriter& out);
void Debug_SetPendingError(const char* text);
void Debug_TakePendingError(DebugWriter& out);
// The average of fps_real over unpaused ticks since the last call; resets.
int32_t Debug_TakeAverageFps();
int32_t Debug_PickedInstance();
// The ping socket's table id (-1 none).
int32_t Debug_PingSocket();

// ---- snapshots (reply records) ----
void Debug_WriteGlobals(DebugWriter& out, bool asked);
void Debug_WriteInstanceList(DebugWriter& out, bool asked);
void Debug_WriteObjectProperties(DebugWriter& out, VXObjectBase* object, bool asked);
class CInstance;
void Debug_WriteInstance(DebugWriter& out, CInstance* instance);
void Debug_WriteCallStack(DebugWriter& out, bool asked);
void Debug_WriteRunnerState(DebugWriter& out, bool asked);
void Debug_WriteSurfaceList(DebugWriter& out, bool asked);
void Debug_WriteRunningState(DebugWriter& out, int32_t flags);
void Debug_WritePausedState(DebugWriter& out, int32_t flags);
// The heap in use less what the link itself holds: the reply writer's
// buffer (its whole size, not what the reply has written so far) and the
// capture buffer.
uint32_t Debug_MemoryInUse(uint32_t replyBufferSize);

// ---- commands ----
// One request from a connected debugger (the payload of one framed packet).
// Replies go to `socket` (null: kept in the reply writer only, for tests).
void ProcessDebugPacket(vxSocket* socket, const uint8_t* bytes, int32_t size);
// The reply writer the last command filled.
const DebugWriter& Debug_LastReply();
// The game-structure report (command 2) into `out`, from position 0.
void Debug_WriteGameStructure(DebugWriter& out);
