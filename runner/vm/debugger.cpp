#include "runner/vm/debugger.h"

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/net/socket_os.h"
#include "runner/core/console.h"
#include "runner/core/thread.h"
#include "runner/net/socket_table.h"
#include "runner/net/vx_server.h"
#include "runner/net/vx_socket.h"
#include "runner/draw/overlay.h"
#include "runner/gfx/window.h"
#include "runner/input/io.h"
#include "runner/shell/profiler.h"
#include "runner/shell/run_state.h"
#include "runner/shell/timing.h"
#include "runner/shell/window.h"
#include "runner/vm/debugger_send.h"
#include "runner/vm/debugger_wire.h"
#include "runner/vm/vm_debug_bridge.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/world/collision.h"
#include "runner/world/frame.h"
#include "runner/world/game.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

namespace {

constexpr int64_t kPingInterval = 500000;
constexpr int32_t kKeepAliveSleepMs = 16;
constexpr char kPingText[] = "KWA:Ping";

struct DebugLink {
  std::unique_ptr<vxServer> server;
};

struct LinkState {
  std::unique_ptr<DebugLink> link;
  bool connected = false;
  bool paused = false;
  bool waitForDebugger = false;
  bool capture = false;
  bool captureAllocated = false;
  std::string captured;
  bool pingEnabled = false;
  std::string pingAddress;
  int32_t pingPort = 0;
  int32_t pingSocket = -1;
  int64_t lastPingTime = 0;
  std::string pendingError;
  float fpsSum = 0;
  uint32_t fpsCount = 0;
  int64_t lastTickTime = 0;
  std::unique_ptr<CThread> keepAlive;
  bool lastButton = false;
  int32_t picked = -1;
  DebugStepRequest step;
  DebugSendQueues replies;
};

LinkState& L() {
  static LinkState s;
  return s;
}

void DisarmBreakpoints() {
  if (g_VMProcess.debugInterpreter.disarmBreakpoints) g_VMProcess.debugInterpreter.disarmBreakpoints();
}
void ArmBreakpoints() {
  if (g_VMProcess.debugInterpreter.armBreakpoints) g_VMProcess.debugInterpreter.armBreakpoints();
}
void SetProfilerSuspended(bool on) { g_Profiler.SetSuspended(on); }

// The one place the paused state changes: the main loop follows it (while
// paused it runs no frame, but still sleeps and polls).
void SetPausedState(bool paused) {
  L().paused = paused;
  g_WorldGame.frame.paused = paused;
}

// Sends what the connections take of their waiting replies and gives up
// those that do not keep up. Run after the server's poll, never inside it:
// giving a connection up deletes its socket.
void SendQueuedReplies() {
  LinkState& s = L();
  for (const DebugSendQueues::Drop& drop : s.replies.Flush(Timing_Time())) {
    g_Console.output->Output("Debugger: connection dropped (%s)\n", drop.reason.c_str());
    if (s.link) s.link->server->Drop(drop.socket);
  }
}

// One poll of the debug server with the breakpoints taken out of the code,
// so that a command reading code sees it as loaded.
void PollServer() {
  if (!L().link) return;
  DisarmBreakpoints();
  L().link->server->Process();
  ArmBreakpoints();
  SendQueuedReplies();
}

void OnDebuggerConnected(vxSocket*) {
  DebuggerDestroyIPSocket();
  Debug_SetConnected(true);
}

void OnDebuggerDisconnected(vxSocket* socket) {
  L().replies.Forget(socket);
  Debug_ClearBreakpoints();
  Debug_SetPaused(false);
  Debug_SetConnected(false);
  Debug_ReleaseHandles();
}

void OnDebuggerPacket(vxSocket* socket, const uint8_t* bytes, int32_t size) { ProcessDebugPacket(socket, bytes, size); }

int KeepAliveMain(CThread* thread) {
  PollServer();
  for (;;) {
    thread->TermMutex().Lock();
    bool quit = thread->QuitRequested();
    thread->TermMutex().Unlock();
    if (quit) break;
    Thread_Sleep(kKeepAliveSleepMs);
    PollServer();
  }
  return 0;
}

bool OpenPingSocket() {
  int32_t id = Socket_AllocSlot();
  if (id < 0) return false;
  auto* s = new vxSocket(1);
  if (s->Create() < 0) {
    delete s;
    Socket_Slot(id)->inUse = false;
    return false;
  }
  s->id = id;
  Socket_Slot(id)->socket = s;
  L().pingSocket = id;
  return true;
}

}  // namespace

DebugLinkSettings& Debug_Settings() { return g_VMProcess.debugSettings; }
void Debug_SetInterpreterHooks(const DebugInterpreterHooks& hooks) { g_VMProcess.debugInterpreter = hooks; }
const DebugInterpreterHooks& Debug_InterpreterHooks() { return g_VMProcess.debugInterpreter; }
NetDebuggerHooks Debug_ServerHooks() { return {OnDebuggerConnected, OnDebuggerPacket, OnDebuggerDisconnected}; }
bool Debug_OnGraphicsThread() { return std::this_thread::get_id() == g_VMProcess.graphicsThread; }

void Debug_InitRemoteInterface() {
  if (g_VMProcess.debugSettings.enabled) Debug_StartLink(g_VMProcess.debugSettings);
}

namespace {

// A debugger that connects can pause and restart the game and run any code
// in it; listening beyond this machine lets anyone who reaches the port do so.
void WarnOfOpenDebugger(const std::string& address) {
  char text[256];
  std::snprintf(text, sizeof text,
                "Warning: the debugger listens on %s, not a loopback address: anyone who can reach it can pause "
                "and restart the game and run any code in it\n",
                address.c_str());
  g_Console.output->Output("%s", text);
  g_Console.debug->Output("%s", text);
  std::fputs(text, stderr);
  std::fflush(stderr);
}

}  // namespace

bool Debug_IsLoopback(uint32_t ip) { return (ip >> 24) == 127; }

bool Debug_StartLink(const DebugLinkSettings& settings) {
  Debug_Shutdown();
  g_VMProcess.graphicsThread = std::this_thread::get_id();
  std::optional<uint32_t> ip = platform::net::ParseDotted(settings.bindAddress);
  if (!ip) {
    g_Console.output->Output("Debugger: bad address %s\n", settings.bindAddress.c_str());
    return false;
  }
  if (!Debug_IsLoopback(*ip)) WarnOfOpenDebugger(settings.bindAddress);
  auto link = std::make_unique<DebugLink>();
  link->server = std::make_unique<vxServer>(false);
  link->server->bindAddress = *ip;
  if (link->server->Listen(0, settings.port, 1, true) != 0) {
    g_Console.output->Output("Debugger: cannot listen on %s:%d\n", settings.bindAddress.c_str(), settings.port);
    return false;
  }
  LinkState& s = L();
  s = LinkState{};
  s.link = std::move(link);
  s.capture = settings.captureConsole;
  s.replies.SetLimits(settings.sendLimits);
  if (settings.ping && OpenPingSocket()) {
    s.pingEnabled = true;
    s.pingAddress = settings.pingAddress;
    s.pingPort = settings.pingPort;
  }
  s.waitForDebugger = settings.waitForDebugger;
  if (s.waitForDebugger) SetPausedState(true);
  g_Console.output->Output("Debugger listening on %s:%d\n", settings.bindAddress.c_str(), Debug_ServerPort());
  return true;
}

void Debug_Shutdown() {
  LinkState& s = L();
  Debug_StopKeepAliveThread();
  if (s.pingSocket >= 0) Socket_Destroy(s.pingSocket);
  if (s.link) {
    // Connections of the debug server are the server's own sockets.
    vxServer* server = s.link->server.get();
    for (vxSocket* c : std::vector<vxSocket*>(server->clients)) {
      if (!c || c == server->listening) continue;
      server->RemoveClient(c);
      c->Close();
      Net_DeleteSocket(c);
    }
  }
  Debug_ReleaseHandles();
  if (const auto release = g_VMProcess.debugInterpreter.releaseWatches) release();
  s = LinkState{};
}

bool Debug_HasLink() { return L().link != nullptr; }
int64_t Debug_LastTickTime() { return L().lastTickTime; }

void Debug_QueueReply(vxSocket* socket, const uint8_t* bytes, uint32_t size) {
  L().replies.Queue(socket, bytes, size, Timing_Time());
}

size_t Debug_QueuedReplyBytes() { return L().replies.QueuedBytes(); }

int32_t Debug_ServerPort() {
  if (!L().link || !L().link->server->listening) return -1;
  std::optional<platform::net::Address> a = platform::net::LocalAddress(L().link->server->listening->handle);
  return a ? a->port : -1;
}

uint32_t Debug_ServerAddress() {
  if (!L().link || !L().link->server->listening) return 0;
  std::optional<platform::net::Address> a = platform::net::LocalAddress(L().link->server->listening->handle);
  return a ? a->ip : 0;
}

void Debug_Tick() {
  LinkState& s = L();
  if (!s.link) return;
  s.lastTickTime = Timing_Time();
  PollServer();
  if (!s.link) return;
  if (s.waitForDebugger && !s.paused) {
    // The game started while waiting; its first room was held back.
    s.waitForDebugger = false;
    const std::vector<int32_t>& order = Room_Order();
    StartRoom(order.empty() ? 0 : order.front(), true);
    SetPausedState(false);
  }
  if (s.pingEnabled) Debug_SendPing();
  if (s.paused) {
    Debug_PickInstanceUnderMouse();
    if (s.paused) return;
  }
  s.fpsSum += static_cast<float>(DebugOverlay_Stats().fpsReal);
  s.fpsCount += 1;
}

bool Debug_IsConnected() { return L().connected; }

void Debug_SetConnected(bool connected) {
  L().connected = connected;
  g_Console.output->Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
  if (!connected) {
    Pacing_SetSleepEnabled(true);
    g_Profiler.SetEnabled(false);
  }
}

bool Debug_IsPaused() { return L().paused; }
bool Debug_WaitingForDebugger() { return L().waitForDebugger; }

void Debug_Pause() {
  SetProfilerSuspended(true);
  SetPausedState(true);
  L().step.line = -1;
  L().step.source = nullptr;
}

void Debug_SetPaused(bool paused) {
  SetProfilerSuspended(paused);
  SetPausedState(paused);
  L().step.line = -1;
  L().step.source = nullptr;
  if (!paused) GR_Window_BringToFront();
}

void Debug_Step(int32_t kind) {
  DebugStepRequest& st = L().step;
  if (g_VMProcess.debugInterpreter.running && g_VMProcess.debugInterpreter.running() &&
      g_VMProcess.debugInterpreter.stepOrigin) {
    g_VMProcess.debugInterpreter.stepOrigin(&st.line, &st.source, &st.depth);
  } else {
    st.source = nullptr;
    st.depth = 0;
    st.line = -1;
  }
  SetPausedState(false);
  st.kind = kind;
}

DebugStepRequest& Debug_StepState() { return L().step; }

void Debug_WaitWhilePaused() {
  LinkState& s = L();
  if (!s.link) return;
  if (g_VMProcess.debugInterpreter.clearStopRequest) g_VMProcess.debugInterpreter.clearStopRequest();
  SetPausedState(true);
  for (;;) {
    Debug_PickInstanceUnderMouse();
    s.lastTickTime = Timing_Time();
    ProcessMessages();
    s.link->server->Process();
    // Replies the socket did not take at once go on while the game is held:
    // the debugger waits for them before it says anything more.
    SendQueuedReplies();
    if (!s.link || s.step.kind >= 0 || !s.paused) return;
    // Nothing to do until the debugger speaks: do not spin a core.
    Thread_Sleep(1);
  }
}

bool Debug_ReportError(const char* text) {
  if (!L().link || !L().connected) return false;
  Debug_SetPendingError(text);
  DisarmBreakpoints();
  Debug_WaitWhilePaused();
  ArmBreakpoints();
  L().pendingError.clear();
  return true;
}

void Debug_StartKeepAliveThread() {
  SetProfilerSuspended(true);
  LinkState& s = L();
  if (!s.link || s.keepAlive) return;
  if (g_VMProcess.debugInterpreter.clearStopRequest) g_VMProcess.debugInterpreter.clearStopRequest();
  s.keepAlive = std::make_unique<CThread>();
  s.keepAlive->Start(KeepAliveMain, nullptr, 1);
}

void Debug_StopKeepAliveThread() {
  LinkState& s = L();
  if (s.link) SetProfilerSuspended(false);
  if (!s.keepAlive) return;
  s.keepAlive->TermMutex().Lock();
  s.keepAlive->RequestQuit();
  s.keepAlive->TermMutex().Unlock();
  s.keepAlive->WaitForExit();
  s.keepAlive.reset();
}

void Debug_PickInstanceUnderMouse() {
  LinkState& s = L();
  // The game is held between frames here: the mouse is read as the window's
  // messages leave it, not as the last frame took it.
  bool down = IO_MessageButtonDown(1);
  if (down == s.lastButton) return;
  s.lastButton = down;
  if (!down) return;
  s.picked = -1;
  if (!g_WorldGame.room) return;
  int32_t x = 0, y = 0;
  Window_MouseToRoom(IO_MessageMouseX(), IO_MessageMouseY(), Frame_MouseRoom(), &x, &y);
  for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) {
    if (i->pendingRemoval || i->deactivated) continue;
    if (Instance_CollisionPoint(i, static_cast<float>(x), static_cast<float>(y), true)) {
      s.picked = i->id;
      break;
    }
  }
}

int32_t Debug_PickedInstance() { return L().picked; }
int32_t Debug_PingSocket() { return L().pingSocket; }

void Debug_SendPing() {
  LinkState& s = L();
  int64_t now = Timing_Time();
  if (now - s.lastPingTime <= kPingInterval) return;
  s.lastPingTime = now;
  g_Console.output->Output("PingIP %s Port:%d\n", s.pingAddress.c_str(), s.pingPort);
  SocketSlot* slot = Socket_Slot(s.pingSocket);
  if (!slot || !slot->socket) return;
  int32_t sent = slot->socket->SendTo(s.pingAddress.c_str(), s.pingPort, kPingText, 8, true);
  g_Console.debug->Output("---sent= %d\n", sent);
}

void DebuggerDestroyIPSocket() {
  LinkState& s = L();
  if (s.pingSocket >= 0) {
    g_Console.output->Output("DebuggerDestroyIPSocket %d\n", s.pingSocket);
    Socket_Destroy(s.pingSocket);
    s.pingSocket = -1;
  }
  s.pingEnabled = false;
}

void Debug_ConsoleCapture(const char* text) {
  LinkState& s = L();
  if (!s.capture || !text) return;
  if (!s.captureAllocated) {
    s.captured.reserve(kDebugCaptureSize);
    s.captureAllocated = true;
  }
  size_t n = std::strlen(text);
  // The buffer keeps its terminator: a line goes in whole or not at all.
  if (s.captured.size() + n < kDebugCaptureSize - 1) s.captured.append(text, n);
}

const std::string& Debug_CapturedText() { return L().captured; }
uint32_t Debug_CaptureCapacity() { return L().captureAllocated ? kDebugCaptureSize : 0; }

uint64_t Debug_ServerReceiveBytes() {
  const LinkState& s = L();
  if (!s.link) return 0;
  uint64_t bytes = 0;
  for (const vxSocket* socket : s.link->server->clients)
    if (socket) bytes += socket->receiveBuffer.capacity();
  return bytes;
}

void Debug_TakeCapturedText(DebugWriter& out) {
  out.String(L().captured);
  L().captured.clear();
}

void Debug_SetPendingError(const char* text) { L().pendingError = text ? text : ""; }

void Debug_TakePendingError(DebugWriter& out) {
  out.String(L().pendingError);
  L().pendingError.clear();
}

int32_t Debug_TakeAverageFps() {
  LinkState& s = L();
  // No unpaused tick since the last reply: no rate to report.
  int32_t average = s.fpsCount ? static_cast<int32_t>(s.fpsSum / static_cast<float>(s.fpsCount)) : 0;
  s.fpsSum = 0;
  s.fpsCount = 0;
  return average;
}

void Debug_ClearBreakpoints() {
  if (g_VMProcess.debugInterpreter.clearBreakpoints) g_VMProcess.debugInterpreter.clearBreakpoints();
}
