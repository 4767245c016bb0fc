/*
 * Turns int descriptors and host-order addresses into IPv4 system calls, and their failures into
 * classic socket codes. The only variable kept between calls is an error slot per thread, filled
 * by Fail and read through LastError; success does not clear it. A background connect runs from
 * CreateTcp through SetNonBlocking and ConnectStart to Poll for writability, then PendingError for
 * the outcome. A server goes through Bind, Listen and Accept. Resolve tries address texts before
 * it asks the system to look up a name.
 */
#include "platform/net/socket_os.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform::net {
namespace {

thread_local int t_lastError = 0;

// Callers pass errno straight in, before another library call can change it. Functions that return
// a bool, a handle or an optional drop the -1 with the comma operator.
int Fail(int err) {
  t_lastError = ErrorFromErrno(err);
  return -1;
}

sockaddr_in ToSockaddr(const Address& a) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(a.ip);
  sa.sin_port = htons(a.port);
  return sa;
}

Address FromSockaddr(const sockaddr_in& sa) { return Address{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)}; }

// Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000. To the system 0
// means no time-out, so calls then wait without limit.
bool SetTimeout(Handle h, int option, int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  if (setsockopt(h, SOL_SOCKET, option, &tv, sizeof tv) != 0) return Fail(errno), false;
  return true;
}

// Close-on-exec is set as the socket is made, so a child process started by another thread in
// between cannot inherit it.
Handle NewSocket(int type, int protocol) {
  Handle h = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
  if (h < 0) return Fail(errno), kInvalidHandle;
  return h;
}

}  // namespace

// Covers writes that do not go through Send or SendTo, which suppress the signal per call. The
// setting is process-wide.
bool Startup() { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }

int LastError() { return t_lastError; }

int ErrorFromErrno(int err) {
  switch (err) {
    case 0: return kErrNone;
    case EINTR: return kErrInterrupted;
    case EBADF: return kErrBadFile;
    case EACCES:
    case EPERM: return kErrAccess;
    case EFAULT: return kErrFault;
    case EINVAL: return kErrInvalid;
    case EMFILE:
    case ENFILE: return kErrTooManyFiles;
    case EAGAIN:
    case EINPROGRESS: return kErrWouldBlock;  // a connect under way counts as "would block"
    case EALREADY: return kErrAlready;
    case ENOTSOCK: return kErrNotSocket;
    case EDESTADDRREQ: return kErrDestAddrRequired;
    case EMSGSIZE: return kErrMsgSize;
    case EPROTOTYPE: return kErrProtoType;
    case EPROTONOSUPPORT: return kErrProtoNoSupport;
    case EOPNOTSUPP: return kErrOpNotSupported;
    case EADDRINUSE: return kErrAddrInUse;
    case EADDRNOTAVAIL: return kErrAddrNotAvailable;
    case ENETDOWN: return kErrNetDown;
    case ENETUNREACH: return kErrNetUnreachable;
    case ENETRESET: return kErrNetReset;
    case ECONNABORTED: return kErrConnAborted;
    case ECONNRESET:
    case EPIPE: return kErrConnReset;
    case ENOBUFS:
    case ENOMEM: return kErrNoBuffers;
    case EISCONN: return kErrIsConnected;
    case ENOTCONN: return kErrNotConnected;
    case ESHUTDOWN: return kErrShutdown;
    case ETIMEDOUT: return kErrTimedOut;
    case ECONNREFUSED: return kErrConnRefused;
    case EHOSTDOWN: return kErrHostDown;
    case EHOSTUNREACH: return kErrHostUnreachable;
    default: return kErrInvalid;  // a code no socket call here is documented to give
  }
}

Handle CreateTcp() { return NewSocket(SOCK_STREAM, IPPROTO_TCP); }
Handle CreateUdp() { return NewSocket(SOCK_DGRAM, IPPROTO_UDP); }

// The shutdown ends the connection even if another descriptor still refers to the socket, which
// close alone would not. Its failure on an unconnected socket is ignored.
void Close(Handle h) {
  if (h < 0) return;
  ::shutdown(h, SHUT_RDWR);
  ::close(h);
}

bool SetNoDelay(Handle h, bool on) {
  int v = on ? 1 : 0;
  if (setsockopt(h, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) != 0) return Fail(errno), false;
  return true;
}

// The zeroed struct has l_onoff at 0: close returns at once and the system goes on sending queued
// bytes.
bool SetLingerOff(Handle h) {
  linger l{};
  if (setsockopt(h, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) return Fail(errno), false;
  return true;
}

bool SetNonBlocking(Handle h, bool on) {
  int flags = fcntl(h, F_GETFL, 0);
  if (flags < 0) return Fail(errno), false;
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (fcntl(h, F_SETFL, flags) != 0) return Fail(errno), false;
  return true;
}

bool SetBroadcast(Handle h, bool on) {
  int v = on ? 1 : 0;
  if (setsockopt(h, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) != 0) return Fail(errno), false;
  return true;
}

bool SetReceiveTimeout(Handle h, int ms) { return SetTimeout(h, SO_RCVTIMEO, ms); }
bool SetSendTimeout(Handle h, int ms) { return SetTimeout(h, SO_SNDTIMEO, ms); }

int Bind(Handle h, const Address& local) {
  sockaddr_in sa = ToSockaddr(local);
  if (::bind(h, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return Fail(errno);
  return 0;
}

int Listen(Handle h, int backlog) {
  if (::listen(h, backlog) != 0) return Fail(errno);
  return 0;
}

Handle Accept(Handle h, Address* peer) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // Linux does not pass the listener's non-blocking mode on to accepted sockets, so it is asked
  // for here.
  Handle c = ::accept4(h, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (c < 0) return Fail(errno), kInvalidHandle;
  if (peer) *peer = FromSockaddr(sa);
  return c;
}

std::optional<Address> LocalAddress(Handle h) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (getsockname(h, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return Fail(errno), std::nullopt;
  return FromSockaddr(sa);
}

int Recv(Handle h, void* buffer, size_t length, int flags) {
  ssize_t n = ::recv(h, buffer, length, flags);
  if (n < 0) return Fail(errno);
  return static_cast<int>(n);
}

// MSG_DONTWAIT makes this return at once even on a blocking socket: with nothing waiting the
// result is -1 and LastError gives kErrWouldBlock.
int Peek(Handle h, void* buffer, size_t length) {
  ssize_t n = ::recv(h, buffer, length, MSG_PEEK | MSG_DONTWAIT);
  if (n < 0) return Fail(errno);
  return static_cast<int>(n);
}

// On a datagram socket one call takes one datagram, and whatever does not fit in the buffer is
// lost. A 0 can then be an empty datagram.
int RecvFrom(Handle h, void* buffer, size_t length, Address* from) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  ssize_t n = ::recvfrom(h, buffer, length, 0, reinterpret_cast<sockaddr*>(&sa), &len);
  if (n < 0) return Fail(errno);
  if (from) *from = FromSockaddr(sa);
  return static_cast<int>(n);
}

int Send(Handle h, const void* bytes, size_t length) {
  ssize_t n = ::send(h, bytes, length, MSG_NOSIGNAL);
  if (n < 0) return Fail(errno);
  return static_cast<int>(n);
}

int SendTo(Handle h, const void* bytes, size_t length, const Address& to) {
  sockaddr_in sa = ToSockaddr(to);
  ssize_t n = ::sendto(h, bytes, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (n < 0) return Fail(errno);
  return static_cast<int>(n);
}

int Available(Handle h) {
  int n = 0;
  if (ioctl(h, FIONREAD, &n) != 0) return Fail(errno);
  return n;
}

int ConnectStart(Handle h, const Address& to) {
  sockaddr_in sa = ToSockaddr(to);
  if (::connect(h, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return 0;
  // The handshake has only started. The return value does not show that, but LastError then gives
  // kErrWouldBlock.
  if (errno == EINPROGRESS || errno == EAGAIN) {
    t_lastError = kErrWouldBlock;
    return 0;
  }
  return Fail(errno);
}

// Reading SO_ERROR also clears it, so the caller must keep the result. LastError is not touched.
int PendingError(Handle h) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(h, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return ErrorFromErrno(errno);
  return ErrorFromErrno(err);
}

// A hang-up or error also counts as ready, since revents is not examined; the next read or write
// brings out the cause. A signal restarts the wait with the full time-out.
int Poll(Handle h, bool readable, bool writable, int timeoutMs) {
  pollfd p{};
  p.fd = h;
  p.events = static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
  int rc;
  do {
    rc = ::poll(&p, 1, timeoutMs);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return Fail(errno);
  if (rc == 0) return 0;
  return 1;
}

int PollReadable(const Handle* handles, size_t count, uint8_t* ready, int timeoutMs) {
  std::vector<pollfd> fds(count);
  for (size_t i = 0; i < count; ++i) {
    fds[i].fd = handles[i];
    fds[i].events = POLLIN;
    ready[i] = 0;
  }
  int rc;
  do {
    rc = ::poll(fds.data(), static_cast<nfds_t>(count), timeoutMs);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return Fail(errno);
  for (size_t i = 0; i < count; ++i) {
    // The system reports hang-up and error unasked. Counting them as ready lets the caller read
    // and find out, instead of waiting on a dead handle.
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ready[i] = 1;
  }
  return rc;
}

// POLLRDHUP is raised once the peer's end of stream arrives, whereas recv returns 0 only after all
// earlier bytes are read. A failing poll counts as not closed.
bool PeerHasClosed(Handle h) {
  pollfd p{};
  p.fd = h;
  p.events = POLLRDHUP;
  int rc;
  do {
    rc = ::poll(&p, 1, 0);
  } while (rc < 0 && errno == EINTR);
  return rc > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::optional<uint32_t> ParseDotted(std::string_view text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  char buf[16];
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  in_addr a{};
  if (inet_pton(AF_INET, buf, &a) != 1) return std::nullopt;
  return ntohl(a.s_addr);
}

// An address text in any of the classic forms: a.b.c.d, a.b.c, a.b or one
// number, each part decimal, octal (leading 0) or hex (leading 0x). Only those
// characters are allowed, so nothing after the address is ignored.
static std::optional<uint32_t> ParseAddressForms(std::string_view text) {
  if (text.empty() || text.size() > 63) return std::nullopt;
  // inet_aton accepts an address followed by white space and other text, hence this check. A word
  // such as "face" passes it, but inet_aton refuses it and Resolve goes on to the lookup.
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '.' && c != 'x' && c != 'X') return std::nullopt;
  }
  char buf[64];
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  in_addr a{};
  // With fewer than four parts the last one fills the remaining bytes: 127.1 gives 0x7F000001, the
  // same as 127.0.0.1.
  if (inet_aton(buf, &a) == 0) return std::nullopt;
  return ntohl(a.s_addr);
}

std::optional<uint32_t> Resolve(std::string_view name, int* error) {
  if (name == "localhost") return 0x7F000001u;
  if (auto ip = ParseDotted(name)) return ip;
  if (auto ip = ParseAddressForms(name)) return ip;
  std::string host(name);
  // c_str() would end at an embedded zero byte, and a shorter, different name would be looked up.
  if (host.empty() || host.find('\0') != std::string::npos) {
    if (error) *error = kErrHostNotFound;
    return std::nullopt;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &result);
  if (rc != 0 || !result) {
    if (error) *error = kErrHostNotFound;
    if (result) freeaddrinfo(result);
    return std::nullopt;
  }
  // Only the first address found is used. AF_INET in the hints is what makes this cast valid.
  uint32_t ip = ntohl(reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(result);
  if (error) *error = 0;
  return ip;
}

std::string ToDotted(uint32_t ip) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (ip >> 24) & 255u, (ip >> 16) & 255u, (ip >> 8) & 255u, ip & 255u);
  return buf;
}

}  // namespace platform::net
