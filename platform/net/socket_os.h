// A thin layer over the operating system's IPv4 sockets, shaped like what the
// runner's socket classes need: creation with options, bind, listen, accept,
// stream and datagram I/O, a connect that can wait or run in the background,
// readiness polling and name resolution. Errors are reported as the classic
// socket error codes (10035 would block, 10061 refused, ...) so the runner's
// messages and results stay the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

using Handle = int;
inline constexpr Handle kInvalidHandle = -1;

// Classic socket error codes the runner reports.
enum SocketError : int {
  kErrNone = 0,
  kErrInterrupted = 10004,
  kErrBadFile = 10009,
  kErrAccess = 10013,
  kErrFault = 10014,
  kErrInvalid = 10022,
  kErrTooManyFiles = 10024,
  kErrWouldBlock = 10035,
  kErrInProgress = 10036,
  kErrAlready = 10037,
  kErrNotSocket = 10038,
  kErrDestAddrRequired = 10039,
  kErrMsgSize = 10040,
  kErrProtoType = 10041,
  kErrProtoNoSupport = 10043,
  kErrOpNotSupported = 10045,
  kErrAddrInUse = 10048,
  kErrAddrNotAvailable = 10049,
  kErrNetDown = 10050,
  kErrNetUnreachable = 10051,
  kErrNetReset = 10052,
  kErrConnAborted = 10053,
  kErrConnReset = 10054,
  kErrNoBuffers = 10055,
  kErrIsConnected = 10056,
  kErrNotConnected = 10057,
  kErrShutdown = 10058,
  kErrTimedOut = 10060,
  kErrConnRefused = 10061,
  kErrHostDown = 10064,
  kErrHostUnreachable = 10065,
  kErrHostNotFound = 11001,
  kErrServiceNotFound = 10108,
};

// An IPv4 address and port, both in host byte order.
struct Address {
  uint32_t ip = 0;
  uint16_t port = 0;
};

// Once per process: a write to a connection the peer closed must never
// end the process with a signal. False when that cannot be arranged.
bool Startup();

// The error of the last failed call on this thread, as a classic code.
int LastError();
// Converts an errno value to the classic code.
int ErrorFromErrno(int err);

Handle CreateTcp();
Handle CreateUdp();
void Close(Handle h);  // shutdown both ways, then close; -1 is ignored

bool SetNoDelay(Handle h, bool on);
bool SetLingerOff(Handle h);
bool SetNonBlocking(Handle h, bool on);
bool SetBroadcast(Handle h, bool on);
bool SetReceiveTimeout(Handle h, int ms);
bool SetSendTimeout(Handle h, int ms);

// 0 on success, -1 on failure (LastError tells why).
int Bind(Handle h, const Address& local);
int Listen(Handle h, int backlog);
// The new handle (non-blocking, like its listener) or -1.
Handle Accept(Handle h, Address* peer);
// The local address a socket is bound to.
std::optional<Address> LocalAddress(Handle h);

// Bytes moved, 0 for an orderly close (streams), -1 on error. Sends never
// raise SIGPIPE.
int Recv(Handle h, void* buffer, size_t length, int flags = 0);
// Copies waiting stream bytes without taking them off the queue.
int Peek(Handle h, void* buffer, size_t length);
int RecvFrom(Handle h, void* buffer, size_t length, Address* from);
int Send(Handle h, const void* bytes, size_t length);
int SendTo(Handle h, const void* bytes, size_t length, const Address& to);
// Bytes waiting to be read (for a datagram socket: the size of the next datagram).
int Available(Handle h);

// Starts a connect: 0 when connected at once or still in progress (the
// socket must be non-blocking for the latter), -1 on an immediate failure.
int ConnectStart(Handle h, const Address& to);
// The pending error of a connect that finished (SO_ERROR), as a classic code.
int PendingError(Handle h);

// Waits up to `timeoutMs` (0: just look) for the socket to be readable
// and/or writable. Returns 1 when ready, 0 on time-out, -1 on error.
int Poll(Handle h, bool readable, bool writable, int timeoutMs);
// Waits up to `timeoutMs` for any of `count` handles to be readable (or
// closed, or in error); ready[i] is set to 1 for those that are, else 0.
// Returns the number of ready handles, 0 on time-out, -1 on error.
int PollReadable(const Handle* handles, size_t count, uint8_t* ready, int timeoutMs);
// True when the peer of a stream socket has closed its side (or the
// connection failed), whether or not bytes it sent before are still
// waiting to be read. Does not wait.
bool PeerHasClosed(Handle h);

// Resolves an IPv4 address text (a.b.c.d or a shorter or numeric form such
// as 127.1) or a host name. Address texts never reach the resolver. After a
// lookup `error` (if given) receives the resolver's code, 0 on success; an
// address text or "localhost" leaves it as it was.
std::optional<uint32_t> Resolve(std::string_view name, int* error = nullptr);
std::string ToDotted(uint32_t ip);
// Parses a dotted IPv4 text only (no lookup).
std::optional<uint32_t> ParseDotted(std::string_view text);

}  // namespace platform::net
