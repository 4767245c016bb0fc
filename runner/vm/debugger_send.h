// Replies on their way to the debugger connections. A reply is sent at once
// as far as the connection takes it without waiting; the rest waits in the
// connection's queue and goes out on later polls. The main thread never
// waits on a peer: a connection is given up when its queue would pass a cap,
// when nothing of it went out for a while, or when a send fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

class vxSocket;

struct DebugSendLimits {
  size_t maxQueuedBytes = size_t{8} * 1024 * 1024;
  int64_t stallMicros = 10'000'000;
};

class DebugSendQueues {
 public:
  // A connection to give up, and why.
  struct Drop {
    vxSocket* socket;
    std::string reason;
  };

  void SetLimits(const DebugSendLimits& limits) { m_limits = limits; }
  // Sends what the connection takes now and queues the rest (a copy).
  void Queue(vxSocket* socket, const uint8_t* bytes, size_t size, int64_t now);
  // Sends what each connection takes; the connections to give up, whose
  // queues are gone already.
  std::vector<Drop> Flush(int64_t now);
  // The connection has closed: its queue goes.
  void Forget(vxSocket* socket) { m_queues.erase(socket); }
  // Bytes waiting over all connections.
  size_t QueuedBytes() const;

 private:
  struct Pending {
    std::deque<std::vector<uint8_t>> replies;
    size_t sentOfFront = 0;
    size_t bytes = 0;
    int64_t lastProgress = 0;
    std::string failure;  // set once the connection is to be given up
  };
  void Send(vxSocket* socket, Pending& q, int64_t now);

  DebugSendLimits m_limits;
  std::map<vxSocket*, Pending> m_queues;
};
