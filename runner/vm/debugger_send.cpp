#include "runner/vm/debugger_send.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/net/socket_os.h"
#include "runner/net/vx_socket.h"

void DebugSendQueues::Queue(vxSocket* socket, const uint8_t* bytes, size_t size, int64_t now) {
  if (!socket || size == 0) return;
  Pending& q = m_queues[socket];
  if (!q.failure.empty()) return;
  if (q.bytes + size > m_limits.maxQueuedBytes) {
    q.failure = "more than " + std::to_string(m_limits.maxQueuedBytes) + " bytes of replies not taken";
    return;
  }
  if (q.bytes == 0) q.lastProgress = now;
  q.replies.emplace_back(bytes, bytes + size);
  q.bytes += size;
  Send(socket, q, now);
}

// Sends until the connection would block; a failed send marks it.
void DebugSendQueues::Send(vxSocket* socket, Pending& q, int64_t now) {
  while (!q.replies.empty() && q.failure.empty()) {
    const std::vector<uint8_t>& front = q.replies.front();
    const size_t left = front.size() - q.sentOfFront;
    const int32_t n = socket->Send(front.data() + q.sentOfFront, static_cast<int32_t>(std::min<size_t>(left, INT_MAX)));
    if (n <= 0) {
      if (n < 0 && platform::net::LastError() != platform::net::kErrWouldBlock) q.failure = "a send failed";
      return;
    }
    q.lastProgress = now;
    q.bytes -= static_cast<size_t>(n);
    q.sentOfFront += static_cast<size_t>(n);
    if (q.sentOfFront == front.size()) {
      q.replies.pop_front();
      q.sentOfFront = 0;
    }
  }
}

std::vector<DebugSendQueues::Drop> DebugSendQueues::Flush(int64_t now) {
  std::vector<Drop> drops;
  for (auto it = m_queues.begin(); it != m_queues.end();) {
    Pending& q = it->second;
    Send(it->first, q, now);
    if (q.failure.empty() && q.bytes > 0 && now - q.lastProgress > m_limits.stallMicros)
      q.failure = "no reply bytes taken for " + std::to_string(m_limits.stallMicros / 1000000) + " s";
    if (!q.failure.empty()) {
      drops.push_back({it->first, q.failure});
      it = m_queues.erase(it);
    } else if (q.bytes == 0) {
      it = m_queues.erase(it);
    } else {
      ++it;
    }
  }
  return drops;
}

size_t DebugSendQueues::QueuedBytes() const {
  size_t total = 0;
  for (const auto& [socket, q] : m_queues) total += q.bytes;
  return total;
}
