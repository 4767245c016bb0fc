// The runner's socket: one TCP or UDP endpoint of the game (a client socket,
// a server's listening socket or a connection a server accepted), over the
// platform's IPv4 socket layer. It frames packets with a 12-byte header, runs
// the client side of the login handshake (blocking or frame by frame),
// reassembles framed TCP packets, drains UDP datagrams and hands every
// payload to the game as a networking event with a fresh buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/net/socket_os.h"

class vxServer;

// ---- wire constants ----
inline constexpr uint32_t kPacketMagic = 0xDEADC0DEu;
inline constexpr uint32_t kPacketHeaderSize = 12;
inline constexpr uint32_t kDebuggerMagic = 0xBE11C0DEu;
inline constexpr uint32_t kDebuggerHeaderSize = 44;
// Greeting sent by a server to a new connection, with its terminating zero.
inline constexpr char kGreeting[] = "KW:Atelor-Connect";
inline constexpr int32_t kGreetingSize = 18;
// Sent instead of the greeting when a server is full (no terminating zero).
inline constexpr char kRefusal[] = "KW:BYE";
inline constexpr int32_t kRefusalSize = 6;
// The login words: the client answers {w1, w2, 16, anything}, the server
// confirms with {w3, w4, 12}. Fixed protocol constants, the same in every copy.
inline constexpr uint32_t kClientWord1 = 0x4B57C11Eu;
inline constexpr uint32_t kClientWord2 = 0x0A7E1012u;
inline constexpr uint32_t kServerWord1 = 0x4B575E7Fu;
inline constexpr uint32_t kServerWord2 = 0x0A7E10C5u;
inline constexpr int32_t kAnswerSize = 16;
inline constexpr int32_t kConfirmSize = 12;
// The largest framed packet accepted from a peer (header included). A header
// announcing more is taken as raw data: nothing is allocated for it.
inline constexpr uint32_t kMaxFrameSize = 16u * 1024u * 1024u;

inline constexpr int32_t kSocketReceiveBufferSize = 65536;
inline constexpr int32_t kAcceptedReceiveBufferSize = 4096;
inline constexpr int32_t kHandshakeWaitMs = 5000;
// How long the first bytes of a packet header may wait for the rest.
inline constexpr int32_t kPartialHeaderWaitMs = 5000;

// Writes the 12-byte packet header for a payload of `size` bytes.
void Net_WritePacketHeader(uint8_t* out, uint32_t size);
void Net_WriteU32(uint8_t* p, uint32_t v);
// The payload of `size` bytes that arrived: after the packet header when they
// start with one, as long as its size says but never past what arrived;
// else the bytes whole.
std::span<const uint8_t> Net_PacketPayload(const uint8_t* bytes, int32_t size);

// ---- process-wide settings ----
struct NetConfig {
  int32_t connectTimeoutMs = 50000;  // network_set_config 0
  bool nonBlockingConnect = false;   // network_set_config 1
  bool debug = false;                // -networkdebug: hex dumps of sent and received bytes
  // Installed by the game: false for a payload that may carry a secret (a
  // password); the dump then shows its size only.
  bool (*mayDump)(const uint8_t* bytes, int32_t size) = nullptr;
  // Destination of network_send_broadcast, host byte order. The limited
  // broadcast address unless VELMORANT_BROADCAST names another.
  uint32_t broadcastAddress = 0xFFFFFFFFu;
};
// The settings a process starts with. The broadcast destination may come
// from the environment (a dotted IPv4 address in VELMORANT_BROADCAST): the
// test run points it at the loopback network so that nothing is broadcast
// off the machine.
NetConfig Net_StartingConfig();
NetConfig& Net_Config();

// ---- the socket layer ----
void Winsock_Init();
// The text of a classic socket error code, or null for a code without one.
const char* Winsock_ErrorText(int code);
// Writes the text of the last socket error to the debug console.
void Winsock_LogError();
// The last connect or resolve result.
int32_t Winsock_LastResult();

// Resolves a name: "localhost" is 127.0.0.1 and a dotted text is taken as it
// is, both without a lookup; anything else goes to the resolver. Null on failure
// (Winsock_LastResult then holds the error code).
bool ResolveAddress(const char* name, uint32_t* ip);
// The resolved address as dotted text; false when the name cannot be resolved.
bool ResolveToText(const char* name, std::string* out);

class vxSocket {
 public:
  explicit vxSocket(int32_t kind);
  // An accepted connection: the handle and, when asked, a 4 KB receive buffer.
  vxSocket(platform::net::Handle handle, int32_t kind, bool withBuffer);
  vxSocket(const vxSocket&) = delete;
  vxSocket& operator=(const vxSocket&) = delete;
  ~vxSocket();

  // ---- layer (creation, options, I/O) ----
  int32_t CreateHandle();
  int32_t Create();
  int32_t SetTimeouts(int32_t readMs, int32_t writeMs);
  int32_t Bind(uint16_t port);
  int32_t Listen(int32_t backlog);
  platform::net::Handle Accept(platform::net::Address* peer);
  int32_t Recv(void* buffer, int32_t length);
  int32_t Available() const;
  int32_t Send(const void* bytes, int32_t length);
  void Close();
  int32_t ConnectTCP(const char* name, int32_t port);
  int32_t SendBroadcast(int32_t port, const void* bytes, int32_t length);
  int32_t SendToAddress(const char* name, int32_t port, const void* bytes, int32_t length);

  // ---- runner behaviour ----
  void AllocReceiveBuffer(int32_t size);
  int32_t SendPacket(const void* bytes, int32_t size);
  int32_t SendTo(const char* address, int32_t port, const void* bytes, int32_t size, bool framed);
  int32_t Connect(const char* address, int32_t port);
  void ConnectPoll();
  int32_t ConnectStep();
  // Receives and reassembles; true when anything was read, false when
  // nothing was or a server's connection is to be given up (its peer closed
  // it with a header half sent, or the rest of a header never came).
  bool ProcessTCP(vxServer* server);
  // Receives every waiting datagram (a server's listening socket passes its server).
  void ProcessUDP(vxServer* server);
  // The data path: strips a packet header, raises the data event with a new
  // buffer and deletes the buffer afterwards.
  void HandleReceived(const uint8_t* bytes, int32_t size);

  platform::net::Handle handle = platform::net::kInvalidHandle;
  platform::net::Handle broadcastHandle = platform::net::kInvalidHandle;
  int32_t kind = 0;
  int32_t loginState = 0;  // server side: 0 none, 1 greeting sent, 2 logged in, 3 closed
  // Server side: the part of the login answer that has arrived, and when the
  // greeting went out (Net_Now).
  std::vector<uint8_t> loginAnswer;
  int64_t greetedAt = 0;
  bool debugger = false;
  // A connection that logged in with the handshake (network_connect, or
  // accepted by a server that is not raw): its peer frames what it sends.
  bool framed = false;
  bool connecting = false;
  // A non-blocking connect whose pending error said it failed: it waits for
  // the connect time-out without asking the socket again.
  bool connectFailed = false;
  bool handshakePending = false;
  bool handshaking = false;
  bool reliable = false;
  int32_t handshakeState = 0;
  int64_t handshakeStateTime = 0;
  int64_t connectStartTime = 0;
  std::vector<uint8_t> receiveBuffer;
  std::vector<uint8_t> sendBuffer;
  std::vector<uint8_t> payloadBuffer;
  int32_t id = -1;
  std::string address;  // dotted text of the peer
  int32_t port = 0;
  uint32_t bindAddress = 0;  // Bind's local address (host byte order); 0 any
  int32_t receiveTimeoutMs = 120;
  int32_t sendTimeoutMs = 120;
  int32_t expected = 0;  // TCP reassembly: 0 none open, -1 raw data, else the packet's total size
  int32_t received = 0;
  // Net_Now() when the first bytes of a header were seen waiting alone; 0
  // while none wait.
  int64_t partialHeaderSince = 0;
  bool busy = false;  // being read right now (a nested poll leaves it alone)

 private:
  bool HeaderStillArriving(int32_t waiting);
  void Deliver(vxServer* server, const uint8_t* bytes, int32_t size);
  void GrowReceiveBuffer(int64_t size);
  int32_t WaitForData(int32_t timeoutMs, int32_t maximum);
};

// Lines of 16 bytes: offset, hex bytes, then the printable characters.
void HexDump(const uint8_t* bytes, int32_t count);
