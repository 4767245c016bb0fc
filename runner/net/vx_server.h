// A listening TCP or UDP endpoint (network_create_server, _raw). Each frame
// it accepts connections (greeting them, or refusing with "KW:BYE" when
// full), completes the server side of the login handshake (an answer may
// arrive in pieces within the handshake's time limit), receives data and
// notices closed connections; a UDP server drains its one socket.
#pragma once

#include <cstdint>
#include <vector>

class vxSocket;

inline constexpr int32_t kMaxServerClients = 1014;
inline constexpr int32_t kSocketSetCapacity = 1024;

class vxServer {
 public:
  explicit vxServer(bool raw);
  ~vxServer();
  vxServer(const vxServer&) = delete;
  vxServer& operator=(const vxServer&) = delete;

  // 0, or a negative result (the bind or listen result).
  int32_t Listen(int32_t kind, int32_t port, int32_t maxClients, bool debugger);
  void SetId(int32_t id);
  void Process();
  // Takes the socket out of the client set, lowering the count when it was there.
  bool RemoveClient(vxSocket* socket);
  bool HasClient(const vxSocket* socket) const;
  // Closes an accepted connection as if the peer had closed it (its close
  // is reported and the socket deleted). Not to be called while Process runs.
  void Drop(vxSocket* socket);
  void HandleClientData(vxSocket* socket, const uint8_t* bytes, int32_t size);

  vxSocket* listening = nullptr;
  // Slots of the listening socket (first) and the accepted connections, in
  // the order a poll serves them; the slot a connection leaves stays empty
  // (null) until the next accepted connection takes it.
  std::vector<vxSocket*> clients;
  int32_t id = -1;
  bool raw = false;
  int32_t kind = 0;
  int32_t maxClients = kMaxServerClients;
  int32_t clientCount = 0;
  // Local address the listening socket binds to (host byte order); 0 any.
  uint32_t bindAddress = 0;

 private:
  void ProcessTCP();
  void ProcessUDP();
  void AcceptOne();
  void Refuse(vxSocket* socket);
  void Disconnected(vxSocket* socket);
  void TakeLoginAnswer(vxSocket* socket, const uint8_t* bytes, int32_t size);
  void FailLogin(vxSocket* socket);
  void DropUnfinishedLogins();
  bool RemoveFromSet(vxSocket* socket);
  void AddToSet(vxSocket* socket);
  int32_t SetSize() const;
};
