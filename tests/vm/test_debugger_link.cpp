// The debugger link over loopback TCP: login, the connection logs, pings,
// pause/resume/step, waiting for a debugger, console capture, and requests
// that try to break the runner.
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "debugger_test_support.h"
#include "runner/data/buffer.h"
#include "runner/net/socket_table.h"
#include "runner/core/graphics_interface.h"
#include "runner/draw/overlay.h"
#include "runner/shell/profiler.h"
#include "runner/shell/run_state.h"
#include "runner/shell/timing.h"
#include "runner/vm/vm.h"
#include "runner/input/io.h"
#include "runner/world/draw_services.h"
#include "runner/world/game.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

using namespace dbgtest;

namespace {

int g_clearBreakpoints = 0;
// The clock the debug overlay measures frames with.
int64_t g_overlayNow = 0;

// One overlay frame of `micros`: the overlay's real frame rate, which the link
// averages, is then 1000000 / micros.
void OverlayFrame(int64_t micros) {
  DebugOverlay_FrameStart();
  g_overlayNow += micros;
  DebugOverlay_Draw();
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class DebuggerLink : public ::testing::Test {
 protected:
  void SetUp() override {
    g_clearBreakpoints = 0;
    Timing_SetClock(&clock);
    Timing_Init();
    Pacing_SetSleepEnabled(true);
    g_Run.newRoom = kNewRoomNone;
    GraphicsInterface graphics = savedGraphics;
    graphics.device.timeMicros = [] { return static_cast<uint64_t>(g_overlayNow); };
    Graphics_Install(graphics);
    NetHooks net;
    net.debugger = Debug_ServerHooks();
    Net_SetHooks(net);
    EditInterpreter([](InterpreterInterface& t) { t.debuggerCapture = Debug_ConsoleCapture; });
    DebugInterpreterHooks vm;
    vm.clearBreakpoints = [] { ++g_clearBreakpoints; };
    Debug_SetInterpreterHooks(vm);
  }
  void TearDown() override {
    client.Close();
    Client::Tick(3);
    Debug_Shutdown();
    Network_Shutdown();
    World_Free();
    g_WorldGame.frame.paused = false;
    g_Run.newRoom = kNewRoomNone;
    Pacing_SetSleepEnabled(true);
    Net_SetHooks({});
    EditInterpreter([](InterpreterInterface& t) { t.debuggerCapture = nullptr; });
    Graphics_Install(savedGraphics);
    Debug_SetInterpreterHooks({});
    Timing_SetClock(nullptr);
  }
  void Start(DebugLinkSettings s = {}) {
    s.port = 0;
    ASSERT_TRUE(Debug_StartLink(s));
    ASSERT_GT(Debug_ServerPort(), 0);
  }
  void StartAndLogIn(DebugLinkSettings s = {}) {
    Start(s);
    ASSERT_TRUE(client.Connect(Debug_ServerPort()));
    ASSERT_TRUE(client.Login());
    ASSERT_TRUE(Debug_IsConnected());
  }
  bool Captured(const std::string& text) { return Debug_CapturedText().find(text) != std::string::npos; }

  const GraphicsInterface savedGraphics = Graphics();
  TestClock clock{1};
  Client client;
};

TEST_F(DebuggerLink, WithoutALinkNothingHappens) {
  Debug_Tick();
  EXPECT_FALSE(Debug_HasLink());
  EXPECT_FALSE(Debug_IsConnected());
  Debug_ConsoleCapture("line\n");
  EXPECT_EQ(Debug_CapturedText(), "");
  EXPECT_EQ(Debug_ServerPort(), -1);
}

TEST_F(DebuggerLink, ListensOnLoopbackOnlyByDefault) {
  Start();
  EXPECT_EQ(Debug_ServerAddress(), kLoopback);
  ASSERT_TRUE(client.Connect(Debug_ServerPort()));
  EXPECT_TRUE(client.Login());
}

// A debugger can pause and restart the game and run any code in it: an
// address other than a loopback one is warned of at start-up, on standard
// error (192.0.2.1 is a documentation address no machine has, so nothing
// listens on it).
TEST_F(DebuggerLink, AnAddressBeyondLoopbackIsWarnedOf) {
  for (const char* address : {"192.0.2.1", "127.0.0.2"}) {
    SCOPED_TRACE(address);
    DebugLinkSettings s;
    s.bindAddress = address;
    s.port = 0;
    ::testing::internal::CaptureStderr();
    const bool listening = Debug_StartLink(s);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const bool loopback = std::string(address).rfind("127.", 0) == 0;
    EXPECT_EQ(listening, loopback);
    EXPECT_EQ(err.find(std::string("Warning: the debugger listens on ") + address + ", not a loopback address") !=
                  std::string::npos,
              !loopback)
        << err;
    Debug_Shutdown();
  }
  EXPECT_TRUE(Debug_IsLoopback(0x7F000001u));
  EXPECT_TRUE(Debug_IsLoopback(0x7FFFFFFEu));
  EXPECT_FALSE(Debug_IsLoopback(0));
  EXPECT_FALSE(Debug_IsLoopback(0xC0000201u));
}

TEST_F(DebuggerLink, LoginLogsConnectedAndStopsPinging) {
  pn::Handle udp = pn::CreateUdp();
  ASSERT_EQ(pn::Bind(udp, {kLoopback, 0}), 0);
  DebugLinkSettings s;
  s.ping = true;
  s.pingAddress = "127.0.0.1";
  s.pingPort = pn::LocalAddress(udp)->port;
  Start(s);
  int32_t pingSocket = Debug_PingSocket();
  ASSERT_GE(pingSocket, 0);

  auto receive = [&]() {
    std::vector<uint8_t> d(64);
    if (pn::Poll(udp, true, false, 200) != 1) return std::vector<uint8_t>{};
    int n = pn::RecvFrom(udp, d.data(), d.size(), nullptr);
    d.resize(std::max(n, 0));
    return d;
  };

  clock.Advance(600000);
  Debug_Tick();
  const uint8_t expected[20] = {0xDE, 0xC0, 0xAD, 0xDE, 12,  0,   0,   0,   8,   0,
                                0,    0,    'K',  'W',  'A', ':', 'P', 'i', 'n', 'g'};
  EXPECT_EQ(receive(), std::vector<uint8_t>(expected, expected + 20));
  EXPECT_TRUE(Captured("PingIP 127.0.0.1 Port:" + std::to_string(s.pingPort) + "\n"));

  // At most one ping per half second.
  clock.Advance(100000);
  Debug_Tick();
  EXPECT_TRUE(receive().empty());

  ASSERT_TRUE(client.Connect(Debug_ServerPort()));
  ASSERT_TRUE(client.Login());
  EXPECT_TRUE(Debug_IsConnected());
  EXPECT_TRUE(Captured("Debugger connected\n"));
  EXPECT_TRUE(Captured("DebuggerDestroyIPSocket " + std::to_string(pingSocket) + "\n"));
  EXPECT_EQ(Debug_PingSocket(), -1);
  EXPECT_EQ(Socket_Slot(pingSocket)->socket, nullptr);
  clock.Advance(2000000);
  Debug_Tick();
  EXPECT_TRUE(receive().empty());

  // A later disconnection does not start pinging again.
  client.Close();
  Client::Tick(5);
  EXPECT_FALSE(Debug_IsConnected());
  EXPECT_TRUE(Captured("Debugger disconnected\n"));
  clock.Advance(2000000);
  Debug_Tick();
  EXPECT_TRUE(receive().empty());
  pn::Close(udp);
}

TEST_F(DebuggerLink, PauseResumeAndStep) {
  StartAndLogIn();
  client.Send(Req(3));
  EXPECT_FALSE(client.AnythingArrives());
  EXPECT_TRUE(Debug_IsPaused());
  EXPECT_TRUE(g_WorldGame.frame.paused);

  std::vector<uint8_t> state = client.Ask(Req(11).S32(0));
  DebugReader r = ReplyReader(state, 11);
  EXPECT_EQ(r.U32(), 1u);  // paused

  client.Send(Req(4));
  EXPECT_FALSE(client.AnythingArrives());
  EXPECT_FALSE(Debug_IsPaused());
  EXPECT_FALSE(g_WorldGame.frame.paused);

  client.Send(Req(3));
  client.Send(Req(6).U32(1));
  EXPECT_FALSE(client.AnythingArrives());
  EXPECT_FALSE(Debug_IsPaused());
  EXPECT_EQ(Debug_StepState().kind, 1);
  // No bytecode ran: the step starts from no line.
  EXPECT_EQ(Debug_StepState().line, -1);
  EXPECT_EQ(Debug_StepState().source, nullptr);
}

TEST_F(DebuggerLink, DisconnectingWhilePausedResumesAndClearsBreakpoints) {
  StartAndLogIn();
  client.Send(Req(3));
  client.AnythingArrives(5);
  ASSERT_TRUE(Debug_IsPaused());
  client.Close();
  Client::Tick(5);
  EXPECT_FALSE(Debug_IsPaused());
  EXPECT_FALSE(Debug_IsConnected());
  EXPECT_EQ(g_clearBreakpoints, 1);
  EXPECT_FALSE(g_WorldGame.frame.paused);
  EXPECT_TRUE(Pacing_SleepEnabled());
  // The link stays and takes the next debugger.
  Client next;
  ASSERT_TRUE(next.Connect(Debug_ServerPort()));
  EXPECT_TRUE(next.Login());
}

// The first four bytes of a packet header (its magic word), and nothing more.
void SendTornHeader(const Client& c) {
  const uint8_t torn[4] = {0xDE, 0xC0, 0xAD, 0xDE};
  ASSERT_EQ(pn::Send(c.h, torn, sizeof torn), 4);
}

// Ticks the link until `done` holds, for a bounded number of ticks.
template <typename Done>
bool TickUntil(Done done) {
  for (int i = 0; i < 2000 && !done(); ++i) {
    Debug_Tick();
    pn::Poll(-1, false, false, 1);
  }
  return done();
}

// A debugger that is answered: its status request comes back with its word.
void ExpectServed(Client& c) {
  const std::vector<uint8_t> status = c.Ask(Req(1).U32(4242).S32(0));
  ASSERT_GE(status.size(), 20u);
  DebugReader r = ReplyReader(status, 1);
  r.U32();
  EXPECT_EQ(r.U32(), 4242u);
}

// A peer that sends the start of a header and closes, before its login or
// after it, gives its place back at once: the next debugger is greeted (not
// refused as if the one place were taken) and served.
TEST_F(DebuggerLink, AHeaderTornByAClosingPeerFreesThePlace) {
  Start();
  {
    Client torn;
    ASSERT_TRUE(torn.Connect(Debug_ServerPort()));
    ASSERT_EQ(torn.Read(kGreetingSize).size(), static_cast<size_t>(kGreetingSize));
    SendTornHeader(torn);
    torn.Close();
  }
  ASSERT_TRUE(client.Connect(Debug_ServerPort()));
  ASSERT_TRUE(client.Login());
  ASSERT_TRUE(Debug_IsConnected());
  ExpectServed(client);

  SendTornHeader(client);
  client.Close();
  ASSERT_TRUE(TickUntil([] { return !Debug_IsConnected(); }));
  Client next;
  ASSERT_TRUE(next.Connect(Debug_ServerPort()));
  ASSERT_TRUE(next.Login());
  EXPECT_TRUE(Debug_IsConnected());
  ExpectServed(next);
}

// A peer that closes before it has logged in was never the debugger: a
// runner waiting for one stays held, in no room, and reports no disconnection.
TEST_F(DebuggerLink, APeerThatNeverLoggedInLeavesAWaitingRunnerHeld) {
  DebugLinkSettings s;
  s.waitForDebugger = true;
  Start(s);
  ASSERT_TRUE(Debug_IsPaused());
  {
    Client stranger;
    ASSERT_TRUE(stranger.Connect(Debug_ServerPort()));
    ASSERT_EQ(stranger.Read(kGreetingSize).size(), static_cast<size_t>(kGreetingSize));
    stranger.Close();
  }
  ASSERT_TRUE(TickUntil([this] { return Captured("Disconnected: "); }));
  Debug_Tick();
  EXPECT_TRUE(Debug_IsPaused());
  EXPECT_TRUE(Debug_WaitingForDebugger());
  EXPECT_EQ(g_WorldGame.room, nullptr);
  EXPECT_FALSE(Captured("Debugger disconnected\n"));
  EXPECT_EQ(g_clearBreakpoints, 0);
}

int64_t g_netNow = 0;

// The start of a header whose rest never comes, from a peer that stays
// connected: it is waited for within the limit, then the peer is dropped
// and its place taken by the next debugger.
TEST_F(DebuggerLink, AHeaderLeftUnfinishedPastItsLimitDropsThePeer) {
  g_netNow = 1'000'000;
  NetHooks net = Net_Hooks();
  net.now = [] { return g_netNow; };
  Net_SetHooks(net);
  StartAndLogIn();
  SendTornHeader(client);
  Client::Tick(3);
  g_netNow += int64_t{kPartialHeaderWaitMs} * 1000;
  Client::Tick(3);
  EXPECT_TRUE(Debug_IsConnected()) << "within the limit the rest may still come";

  g_netNow += 1000;
  ASSERT_TRUE(TickUntil([] { return !Debug_IsConnected(); }));
  // The peer sees its connection closed.
  uint8_t byte = 0;
  ASSERT_EQ(pn::Poll(client.h, true, false, 2000), 1);
  EXPECT_EQ(pn::Recv(client.h, &byte, 1), 0);

  Client next;
  ASSERT_TRUE(next.Connect(Debug_ServerPort()));
  ASSERT_TRUE(next.Login());
  ExpectServed(next);
}

// The run starts the game and its main loop while waiting, holding back only
// the first room, with the profiler started for the debugger; the resume
// enters the room, once.
TEST_F(DebuggerLink, AWaitingRunnerEntersTheFirstRoomOnceAfterResume) {
  Room_ListReset(1);
  Room_ListSet(0, new CRoom());
  Room_SetOrder({0});
  EditInterpreter([](InterpreterInterface& t) { t.holdFirstRoom = Debug_WaitingForDebugger; });
  DebugLinkSettings s;
  s.waitForDebugger = true;
  StartAndLogIn(s);
  g_Run.running = false;
  Run_Start();
  EXPECT_TRUE(Debug_IsPaused());
  EXPECT_TRUE(g_Profiler.started() && g_Profiler.debuggerMode());
  EXPECT_EQ(Occurrences(Debug_CapturedText(), "StartGame() - DONE\n"), 1);
  EXPECT_EQ(Occurrences(Debug_CapturedText(), "Entering main loop.\n"), 1);
  Client::Tick(5);
  EXPECT_EQ(g_WorldGame.room, nullptr);
  client.Send(Req(4));
  client.AnythingArrives(5);
  Client::Tick(5);
  EXPECT_NE(g_WorldGame.room, nullptr);
  EXPECT_EQ(g_WorldGame.roomIndex, 0);
  EXPECT_EQ(Occurrences(Debug_CapturedText(), "StartGame()\n"), 1);
  EXPECT_FALSE(Debug_WaitingForDebugger());
  EditInterpreter([](InterpreterInterface& t) { t.holdFirstRoom = nullptr; });
  g_Run.running = false;
  g_Profiler.Free();
}

TEST_F(DebuggerLink, StatusEchoesAndHandsOverTheConsoleText) {
  StartAndLogIn();
  Debug_TakeAverageFps();
  g_Console.output->Output("hello debugger\n");
  std::vector<uint8_t> status = client.Ask(Req(1).U32(0xCAFEF00D).S32(2));
  DebugReader r = ReplyReader(status, 1);
  EXPECT_EQ(r.U32(), 0u);  // running
  EXPECT_EQ(r.U32(), 0xCAFEF00Du);
  r.S32();  // average frame rate
  r.U32();  // memory in use
  EXPECT_EQ(r.U64(), 0u);
  std::string console = r.String();
  EXPECT_NE(console.find("hello debugger\n"), std::string::npos);
  EXPECT_FALSE(r.Failed());
  // Sent once: the buffer is empty afterwards. Flag bit 1 switched pacing off.
  EXPECT_EQ(Debug_CapturedText().find("hello debugger"), std::string::npos);
  EXPECT_FALSE(Pacing_SleepEnabled());
}

// The memory figure is the heap in use less what the link holds: the reply
// buffer, the capture buffer and the buffers the debug server's sockets
// receive into (a TCP listener has none; a debugger's connection has one).
TEST_F(DebuggerLink, TheMemoryFigureLeavesOutTheReplyTheCaptureAndTheReceiveBuffers) {
  StartAndLogIn();
  Debug_ConsoleCapture("x\n");
  ASSERT_EQ(Debug_CaptureCapacity(), kDebugCaptureSize);
  // The debugger's connection has received its login only: its buffer is
  // still the size it starts with.
  const size_t receiving = kAcceptedReceiveBufferSize;
  const struct mallinfo2 m = mallinfo2();
  const uint32_t figure = Debug_MemoryInUse(1000);
  // Under an allocator that keeps its own books the heap reads as empty, and
  // the figure is 0 rather than wrapping round.
  const size_t used = m.uordblks + m.hblkhd, held = 1000 + kDebugCaptureSize + receiving;
  EXPECT_EQ(figure, used > held ? used - held : 0);
}

TEST_F(DebuggerLink, ConsoleCaptureKeepsWholeLinesBelowTheLimit) {
  Start();
  DebugWriter drain;
  Debug_TakeCapturedText(drain);
  std::string huge(32767, 'x');
  Debug_ConsoleCapture(huge.c_str());
  EXPECT_EQ(Debug_CapturedText().size(), 0u);
  EXPECT_EQ(Debug_CaptureCapacity(), kDebugCaptureSize);

  std::string big(32000, 'a');
  Debug_ConsoleCapture(big.c_str());
  EXPECT_EQ(Debug_CapturedText().size(), 32000u);
  // 32000 + 766 = 32766 still fits; one byte more would reach 32767.
  std::string fits(766, 'b');
  std::string tooMuch(767, 'c');
  Debug_ConsoleCapture(tooMuch.c_str());
  EXPECT_EQ(Debug_CapturedText().size(), 32000u);
  Debug_ConsoleCapture(fits.c_str());
  EXPECT_EQ(Debug_CapturedText().size(), 32766u);
  Debug_ConsoleCapture("z");
  EXPECT_EQ(Debug_CapturedText().size(), 32766u);
}

TEST_F(DebuggerLink, HostileRequestsGetNoCrashAndTheLinkKeepsAnswering) {
  StartAndLogIn();
  std::string bigText(300 * 1024, 'q');
  struct Case {
    const char* name;
    Req request;
    bool replies;
  };
  std::vector<Case> cases;
  cases.push_back({"instance count beyond the packet", Req(7).U32(0x7FFFFFFF).U32(1), true});
  cases.push_back({"object count beyond the packet", Req(8).U32(1000).U64(1), true});
  cases.push_back({"object reference naming nothing", Req(8).U32(1).U64(0xDEADBEEFull), true});
  cases.push_back({"array reference naming nothing", Req(12).U32(1).U64(0x12345678ull).S32(0), true});
  cases.push_back({"breakpoints that are not code", Req(9).U32(2).U64(0x1000).U32(1).U64(~0ull).U32(0), false});
  cases.push_back({"breakpoint count beyond the packet", Req(9).U32(0xFFFFFFFF), false});
  cases.push_back(
      {"300 KB watch text",
       Req(10).U32(1).U32(7).U32(static_cast<uint32_t>(bigText.size() + 1)).Raw(bigText.data(), bigText.size()), true});
  cases.push_back(
      {"watch fix-up outside the code",
       Req(10).U32(1).U32(7).Str("x").U32(8).U32(0).U32(0).U32(1).Str("x").U32(1).U32(4096).U32(0).U32(0).U32(0),
       true});
  cases.push_back({"buffer page past every size", Req(16).S32(1).S32(0).U32(0xFFFFFFFF), true});
  cases.push_back({"negative buffer count", Req(16).S32(-5), true});
  cases.push_back({"structure of unknown kind", Req(13).U32(1).U32(99).U32(0).U32(0), true});
  cases.push_back({"set element of unknown kind", Req(17).U32(42).U32(0).U32(0).U32(0).U32(0).F64(1), true});
  cases.push_back({"set element cut short", Req(17).U32(0).U32(0), true});
  cases.push_back({"batch inside a batch", Req(19).S32(1).S32(19).S32(0x7FFFFFFF), true});
  cases.push_back({"batch count beyond the packet", Req(19).S32(0x7FFFFFFF).S32(1), true});
  cases.push_back({"step without its kind", Req(6), false});
  cases.push_back({"unused command", Req(5), false});
  cases.push_back({"command out of range", Req(0x7FFFFFFF), false});

  uint32_t echo = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.replies) {
      std::vector<uint8_t> reply = client.Ask(c.request);
      ASSERT_GE(reply.size(), 12u);
      uint32_t total = 0;
      std::memcpy(&total, reply.data() + 4, 4);
      EXPECT_EQ(total, reply.size());
    } else {
      client.Send(c.request);
      EXPECT_FALSE(client.AnythingArrives(5));
    }
    // Still connected, still answering.
    std::vector<uint8_t> status = client.Ask(Req(1).U32(++echo).S32(0));
    DebugReader r = ReplyReader(status, 1);
    r.U32();
    EXPECT_EQ(r.U32(), echo);
    ASSERT_TRUE(Debug_IsConnected());
  }
}

TEST_F(DebuggerLink, AnUnknownWatchAnswersUnableToEvaluateOverTheWire) {
  StartAndLogIn();
  std::vector<uint8_t> reply = client.Ask(
      Req(10).U32(1).U32(77).Str("x + 2").U32(8).U64(0).U32(0).U32(0).U32(0).U32(0));
  DebugReader r = ReplyReader(reply, 10);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 77u);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_STRING));
  EXPECT_EQ(r.String(), "Unable to evaluate");
  EXPECT_FALSE(r.Failed());
}

}  // namespace

namespace {

TEST_F(DebuggerLink, ARuntimeErrorHoldsTheGameForTheDebugger) {
  EXPECT_FALSE(Debug_ReportError("no debugger yet"));
  StartAndLogIn();
  // The debugger's next requests are already on their way: a state report
  // and a resume, handled while the error holds the game.
  client.Send(Req(11).S32(0));
  client.Send(Req(4));
  client.AnythingArrives(0);
  const std::string error = "ERROR in action number 1\nboom\n";
  EXPECT_TRUE(Debug_ReportError(error.c_str()));
  EXPECT_FALSE(Debug_IsPaused());
  std::vector<uint8_t> state = client.ReadReply();
  DebugReader r = ReplyReader(state, 11);
  EXPECT_EQ(r.U32(), 1u);  // paused while it was asked
  // The pending error is the report's last field.
  ASSERT_GT(r.Remaining(), error.size() + 5);
  r.Skip(r.Remaining() - error.size() - 5);
  EXPECT_EQ(r.String(), error);
  EXPECT_EQ(r.Remaining(), 0u);
}

// Code held at a stop waits in the pause loop; the debugger going away lets
// it go on as a resume would, with the breakpoints cleared and pacing on.
TEST_F(DebuggerLink, ADebuggerThatLeavesReleasesHeldCode) {
  StartAndLogIn();
  Pacing_SetSleepEnabled(false);
  client.Close();
  // A loop that never lets go would hold the whole run: end it as failed.
  std::atomic<bool> released{false};
  std::thread watchdog([&released] {
    for (int i = 0; i < 1000 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (released) return;
    std::fputs("the pause loop did not let go of the held code\n", stderr);
    std::_Exit(1);
  });
  Debug_WaitWhilePaused();
  released = true;
  watchdog.join();
  EXPECT_FALSE(Debug_IsPaused());
  EXPECT_FALSE(g_WorldGame.frame.paused);
  EXPECT_FALSE(Debug_IsConnected());
  EXPECT_EQ(Debug_StepState().kind, -1);
  EXPECT_EQ(g_clearBreakpoints, 1);
  EXPECT_TRUE(Pacing_SleepEnabled());
}

}  // namespace

namespace {

TEST_F(DebuggerLink, AverageFrameRateCoversUnpausedTicksOnly) {
  StartAndLogIn();
  Debug_TakeAverageFps();
  for (int64_t micros : {33334, 16393}) {  // 29.99 and 61.00 frames a second
    OverlayFrame(micros);
    Debug_Tick();
  }
  Debug_Pause();
  OverlayFrame(1000);
  Client::Tick(3);
  Debug_SetPaused(false);
  EXPECT_EQ(Debug_TakeAverageFps(), 45);  // 91 / 2, cut toward zero
  EXPECT_EQ(Debug_TakeAverageFps(), 0);   // nothing since
}

// Long script code polls the link only when half a second has passed since
// its last tick, whoever made that tick (the main loop here).
TEST_F(DebuggerLink, LongScriptsPollTheLinkHalfASecondAfterItsLastTick) {
  StartAndLogIn();
  const auto scriptTick = VM_Services().debuggerTick;
  ASSERT_NE(scriptTick, nullptr);
  clock.Advance(10000000);
  Debug_TakeAverageFps();
  OverlayFrame(33334);  // 29.99 frames a second
  Debug_Tick();
  OverlayFrame(16393);  // 61.00
  clock.Advance(400000);
  scriptTick();
  EXPECT_EQ(Debug_TakeAverageFps(), 29) << "0.4 s after the main loop's tick: no poll";
  clock.Advance(200000);
  scriptTick();
  EXPECT_EQ(Debug_TakeAverageFps(), 61) << "0.6 s after it: one poll";
}

TEST_F(DebuggerLink, RestartAndThePickedInstance) {
  StartAndLogIn();
  client.Send(Req(14));
  EXPECT_FALSE(client.AnythingArrives(5));
  EXPECT_EQ(g_Run.newRoom, kNewRoomRestart);
  std::vector<uint8_t> picked = client.Ask(Req(15));
  const std::vector<uint8_t> expected = {0xDE, 0xC0, 0x11, 0xBE, 16, 0, 0, 0, 15, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(picked, expected);
}

// While the game is held no frame takes the window's messages: a click on
// an instance reaches the pick all the same, and command 15 sends its id.
TEST_F(DebuggerLink, AHeldGamePicksTheInstanceClickedOn) {
  SpriteFacts box;
  box.frameCount = 1;
  box.width = box.height = 32;
  box.xOrigin = box.yOrigin = 16;
  box.bboxRight = box.bboxBottom = 31;
  Draw_SetSpriteFacts(0, box);
  Object_Set(0, new CObject());
  Object_LinkParents();
  Room_ListReset(1);
  Room_ListSet(0, new CRoom());
  Room_SetOrder({0});
  StartRoom(0, true);
  CInstance* far = g_WorldGame.room->AddInstance(400, 300, 0);
  far->SetSpriteIndex(0);
  CInstance* target = g_WorldGame.room->AddInstance(100, 50, 0);
  target->SetSpriteIndex(0);

  StartAndLogIn();
  client.Send(Req(3));
  client.AnythingArrives(5);
  ASSERT_TRUE(Debug_IsPaused());
  IO_OnMouseMove(105, 45);
  IO_OnMouseButtonDown(1, 105, 45);
  Debug_Tick();
  EXPECT_EQ(Debug_PickedInstance(), target->id);
  std::vector<uint8_t> picked = client.Ask(Req(15));
  DebugReader r = ReplyReader(picked, 15);
  EXPECT_EQ(r.S32(), target->id);

  // Let go and click where nothing is: the pick is cleared.
  IO_OnMouseButtonUp(1, 105, 45);
  Debug_Tick();
  IO_OnMouseMove(250, 200);
  IO_OnMouseButtonDown(1, 250, 200);
  Debug_Tick();
  EXPECT_EQ(Debug_PickedInstance(), -1);
  IO_OnMouseButtonUp(1, 250, 200);
  IO_Reset();
  Draw_ClearResourceFacts();
  Object_Reset(0);
}

TEST_F(DebuggerLink, TheKeepAliveThreadAnswersWhileTheMainThreadIsBlocked) {
  StartAndLogIn();
  Debug_StartKeepAliveThread();
  // No tick from here on: only the keep-alive thread polls the link.
  client.Send(Req(1).U32(99).S32(0));
  std::vector<uint8_t> status = client.ReadReply(false);
  Debug_StopKeepAliveThread();
  DebugReader r = ReplyReader(status, 1);
  r.U32();
  EXPECT_EQ(r.U32(), 99u);
}

// Breakpoints armed in the code (the fake interpreter's count of arms
// minus disarms) and what a breakpoint change saw.
std::atomic<int> g_armed{1};
std::atomic<int> g_changes{0};
std::atomic<bool> g_changedWhileArmed{false};

// A breakpoint changed while a modal dialog holds the main thread is changed
// in code the keep-alive thread has disarmed, and the code is armed again
// afterwards: no break word is left where the breakpoint was taken away.
TEST_F(DebuggerLink, TheKeepAliveThreadChangesBreakpointsInDisarmedCode) {
  DebugInterpreterHooks vm;
  vm.armBreakpoints = [] { ++g_armed; };
  vm.disarmBreakpoints = [] { --g_armed; };
  vm.setBreakpoint = [](uint64_t, bool) {
    if (g_armed.load() > 0) g_changedWhileArmed = true;
    ++g_changes;
  };
  Debug_SetInterpreterHooks(vm);
  g_armed = 1;
  g_changes = 0;
  g_changedWhileArmed = false;
  StartAndLogIn();
  Debug_StartKeepAliveThread();
  client.Send(Req(9).U32(1).U64(0x1234).U32(0));
  for (int i = 0; i < 2000 && g_changes.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Debug_StopKeepAliveThread();
  EXPECT_EQ(g_changes.load(), 1);
  EXPECT_FALSE(g_changedWhileArmed.load());
  EXPECT_EQ(g_armed.load(), 1);
}

// A request for `pages` pages of a 1024-byte buffer: a reply of about a
// kilobyte per page, for filling a connection that is not read.
Req BigRequest(int32_t buffer, int32_t pages) {
  Req r(16);
  r.S32(pages);
  for (int32_t i = 0; i < pages; ++i) r.S32(buffer).U32(0);
  return r;
}

// How many whole replies the received bytes hold.
size_t CompleteReplies(const std::vector<uint8_t>& stream) {
  size_t count = 0, at = 0;
  while (at + 12 <= stream.size()) {
    uint32_t size = 0;
    std::memcpy(&size, stream.data() + at + 4, 4);
    if (size < 12 || at + size > stream.size()) break;
    at += size;
    ++count;
  }
  return count;
}

class DebuggerReplyQueue : public DebuggerLink {
 protected:
  void SetUp() override {
    DebuggerLink::SetUp();
    buffer = Buffer_Create(1024, BUFFER_FIXED, 1);
    for (int i = 0; i < 1024; ++i) Buffer_Lookup(buffer)->GetData()[i] = static_cast<uint8_t>(i * 13);
  }
  void TearDown() override {
    DebuggerLink::TearDown();
    Buffer_DeleteAll();
  }
  // Sends big requests without reading, ticking the link, until `done`
  // (bounded); false if it never came.
  template <typename Done>
  bool FillUntil(Done done) {
    for (int i = 0; i < 400; ++i) {
      client.Send(BigRequest(buffer, 500));
      Client::Tick(2);
      if (done()) return true;
    }
    return false;
  }
  int32_t buffer = -1;
};

// A debugger that never reads its replies is given up once they pass the
// cap, the ticks go on meanwhile, and another debugger is then answered.
TEST_F(DebuggerReplyQueue, APeerThatNeverReadsIsDroppedPastTheCap) {
  DebugLinkSettings s;
  s.sendLimits.maxQueuedBytes = 1024 * 1024;
  StartAndLogIn(s);
  ASSERT_TRUE(FillUntil([] { return !Debug_IsConnected(); }));
  EXPECT_EQ(Debug_QueuedReplyBytes(), 0u);

  Client second;
  ASSERT_TRUE(second.Connect(Debug_ServerPort()));
  ASSERT_TRUE(second.Login());
  const std::vector<uint8_t> status = second.Ask(Req(1).U32(77).S32(0));
  DebugReader r = ReplyReader(status, 1);
  r.U32();
  EXPECT_EQ(r.U32(), 77u);
}

// Replies that wait with no byte taken for the stall time give the peer up;
// within it the peer stays.
TEST_F(DebuggerReplyQueue, APeerThatTakesNothingForTheStallTimeIsDropped) {
  StartAndLogIn();
  ASSERT_TRUE(FillUntil([] { return Debug_QueuedReplyBytes() > 0; }));
  clock.Advance(5'000'000);
  Client::Tick(3);
  EXPECT_TRUE(Debug_IsConnected());
  // Bytes still on their way when the clock moved count as progress: a few
  // rounds at most until none move.
  for (int round = 0; round < 5 && Debug_IsConnected(); ++round) {
    clock.Advance(11'000'000);
    Client::Tick(3);
  }
  EXPECT_FALSE(Debug_IsConnected());
  EXPECT_EQ(Debug_QueuedReplyBytes(), 0u);
}

// A debugger that reads a little at a time gets every reply whole and in
// order, however far the replies ran ahead of it.
TEST_F(DebuggerReplyQueue, ASlowReaderGetsEveryReplyInOrder) {
  DebugLinkSettings s;
  s.sendLimits.maxQueuedBytes = size_t{256} * 1024 * 1024;
  StartAndLogIn(s);
  // Pairs of a big reply and a numbered status reply, until the replies have
  // run ahead of the reader into the queue, and two pairs more.
  uint32_t rounds = 0, extra = 0;
  while (rounds < 80 && extra < 2) {
    ++rounds;
    client.Send(BigRequest(buffer, 500));
    client.Send(Req(1).U32(rounds).S32(0));
    Client::Tick(2);
    if (Debug_QueuedReplyBytes() > 0) ++extra;
  }
  ASSERT_EQ(extra, 2u);
  const uint32_t kRounds = rounds;
  const size_t bigSize = 12 + 4 + 500 * (4 * 7 + 1024);
  std::vector<uint8_t> stream;
  uint8_t chunk[4096];
  for (int i = 0; i < 200000 && CompleteReplies(stream) < 2 * kRounds; ++i) {
    Client::Tick(1);
    if (pn::Poll(client.h, true, false, 1) != 1) continue;
    const int n = pn::Recv(client.h, chunk, sizeof chunk);
    ASSERT_GT(n, 0);
    stream.insert(stream.end(), chunk, chunk + n);
  }
  size_t at = 0;
  for (uint32_t k = 1; k <= kRounds; ++k) {
    SCOPED_TRACE(k);
    ASSERT_GE(stream.size(), at + 12);
    uint32_t size = 0;
    std::memcpy(&size, stream.data() + at + 4, 4);
    ASSERT_EQ(size, bigSize);
    const std::vector<uint8_t> big(stream.begin() + at, stream.begin() + at + size);
    DebugReader b = ReplyReader(big, 16);
    ASSERT_EQ(b.U32(), 500u);
    b.Skip(4 * 7);
    EXPECT_EQ(std::memcmp(b.Here(), Buffer_Lookup(buffer)->GetData(), 1024), 0);
    at += size;
    ASSERT_GE(stream.size(), at + 12);
    std::memcpy(&size, stream.data() + at + 4, 4);
    ASSERT_LE(at + size, stream.size());
    const std::vector<uint8_t> status(stream.begin() + at, stream.begin() + at + size);
    DebugReader r = ReplyReader(status, 1);
    r.U32();
    EXPECT_EQ(r.U32(), k);
    at += size;
  }
  EXPECT_EQ(at, stream.size());
  EXPECT_TRUE(Debug_IsConnected());
}

// Replies still queued when a runtime error holds the game go out while it
// is held: the debugger reads them all before it resumes the game.
TEST_F(DebuggerReplyQueue, QueuedRepliesGoOutWhileTheGameIsHeld) {
  DebugLinkSettings s;
  s.sendLimits.maxQueuedBytes = size_t{256} * 1024 * 1024;
  StartAndLogIn(s);
  size_t sent = 0;
  while (sent < 400 && Debug_QueuedReplyBytes() == 0) {
    client.Send(BigRequest(buffer, 500));
    ++sent;
    Client::Tick(2);
  }
  ASSERT_GT(Debug_QueuedReplyBytes(), 0u);
  std::atomic<bool> allArrived{false};
  std::thread debugger([&] {
    std::vector<uint8_t> stream;
    std::vector<uint8_t> chunk(65536);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (CompleteReplies(stream) < sent && std::chrono::steady_clock::now() < deadline) {
      if (pn::Poll(client.h, true, false, 10) != 1) continue;
      const int n = pn::Recv(client.h, chunk.data(), chunk.size());
      if (n <= 0) break;
      stream.insert(stream.end(), chunk.begin(), chunk.begin() + n);
    }
    allArrived = CompleteReplies(stream) == sent;
    client.Send(Req(4));
  });
  EXPECT_TRUE(Debug_ReportError("held"));
  debugger.join();
  EXPECT_TRUE(allArrived);
  EXPECT_EQ(Debug_QueuedReplyBytes(), 0u);
  EXPECT_TRUE(Debug_IsConnected());
}

}  // namespace
