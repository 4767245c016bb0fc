#include "runner/net/rely.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <list>
#include <string>

#include "runner/core/byte_reader.h"
#include "runner/core/console.h"
#include "runner/core/digest.h"
#include "runner/net/socket_table.h"
#include "runner/net/net_hooks.h"
#include "runner/net/net_lifetime.h"
#include "runner/net/vx_socket.h"

namespace {

int32_t SendRaw(int32_t socketId, const std::string& address, int32_t port, const std::vector<uint8_t>& datagram) {
  return Socket_SendUDP(socketId, address.c_str(), port, datagram.data(), static_cast<int32_t>(datagram.size()), false);
}

// The peer of the address, port and socket; `created` tells whether it is new.
RelyPeer& FindPeer(int32_t socketId, const char* address, int32_t port, bool* created) {
  *created = false;
  for (RelyPeer& p : g_NetGame.peers) {
    if (p.socketId == socketId && p.port == port && p.address == address) return p;
  }
  *created = true;
  if (g_NetGame.peers.size() >= kRelyMaxPeers) {
    // Make room by forgetting the peer heard from least recently.
    auto oldest = std::min_element(g_NetGame.peers.begin(), g_NetGame.peers.end(),
                                   [](const RelyPeer& a, const RelyPeer& b) { return a.lastSeen < b.lastSeen; });
    g_NetGame.peers.erase(oldest);
  }
  RelyPeer& p = g_NetGame.peers.emplace_back();
  p.address = address;
  p.port = port;
  p.socketId = socketId;
  p.lastFlush = Net_Now();
  return p;
}

bool SeenBefore(const RelyPeer& p, uint32_t sequence) {
  return std::find(std::begin(p.ring), std::end(p.ring), sequence) != std::end(p.ring);
}

void Record(RelyPeer& p, uint32_t sequence) {
  p.ring[p.write] = sequence;
  p.write = (p.write + 1) % kRelyRingSize;
}

void FlushAcks(RelyPeer& p) {
  if (!p.unacked.empty()) {
    std::vector<uint8_t> list(p.unacked.size() * 4);
    for (size_t i = 0; i < p.unacked.size(); ++i) Net_WriteU32(list.data() + i * 4, p.unacked[i]);
    // Acknowledgements are not kept for resending: a lost one makes the
    // sender resend, and the repeat is acknowledged again.
    std::vector<uint8_t> datagram = Rely_BuildDatagram(kRelyAcks, g_NetProcess.relyNextSequence++, list.data(),
                                                       list.size());
    SendRaw(p.socketId, p.address, p.port, datagram);
    p.unacked.clear();
    // Only a flush that sends starts the next second: after a quiet one, the
    // next datagram is acknowledged at the first pass that sees it.
    p.lastFlush = Net_Now();
  }
}

void QueueAck(RelyPeer& p, uint32_t sequence) {
  if (std::find(p.unacked.begin(), p.unacked.end(), sequence) == p.unacked.end()) p.unacked.push_back(sequence);
  if (p.unacked.size() >= static_cast<size_t>(kRelyRingSize)) FlushAcks(p);
}

void Acknowledge(uint32_t sequence, int32_t socketId, const char* address, int32_t port) {
  // Only the peer a datagram was sent to can acknowledge it.
  for (auto it = g_NetGame.pending.begin(); it != g_NetGame.pending.end(); ++it) {
    if (it->sequence == sequence && it->socketId == socketId && it->port == port && it->address == address) {
      g_NetGame.pending.erase(it);
      return;
    }
  }
}

}  // namespace

std::vector<uint8_t> Rely_BuildDatagram(uint32_t type, uint32_t sequence, const void* payload, size_t size) {
  std::vector<uint8_t> d(kRelyHeaderSize + size);
  Net_WriteU32(d.data() + 4, type);
  Net_WriteU32(d.data() + 8, sequence);
  if (size > 0) std::memcpy(d.data() + kRelyHeaderSize, payload, size);
  Net_WriteU32(d.data(), CRC32_Block(d.data() + 4, static_cast<int64_t>(d.size() - 4)));
  return d;
}

int32_t Rely_SendReliable(int32_t socketId, const char* address, int32_t port, const uint8_t* bytes, int32_t size) {
  uint32_t sequence = g_NetProcess.relyNextSequence++;
  RelyPending record;
  record.sequence = sequence;
  record.datagram = Rely_BuildDatagram(kRelyReliable, sequence, bytes, static_cast<size_t>(std::max(size, 0)));
  // The record is keyed by the address the name resolves to: that is where
  // the acknowledgement comes from.
  if (!address || !ResolveToText(address, &record.address)) record.address = address ? address : "";
  record.port = port;
  record.socketId = socketId;
  int32_t result = SendRaw(socketId, record.address, port, record.datagram);
  record.sendTime = Net_Now();
  if (g_NetGame.pending.size() >= kRelyMaxPending) {
    const RelyPending& dropped = g_NetGame.pending.front();
    g_Console.debug->Output("RELY: too many unacknowledged packets, dropping %u to %s:%d\n", dropped.sequence,
                            dropped.address.c_str(), dropped.port);
    g_NetGame.pending.pop_front();
  }
  g_NetGame.pending.push_back(std::move(record));
  if (result >= 0 && result <= kRelyHeaderSize) return -4;
  return result - kRelyHeaderSize;
}

int32_t Rely_Receive(int32_t socketId, const uint8_t* bytes, int32_t length, const char* address, int32_t port) {
  if (length < 8) return -1;
  ByteReader packet(bytes, static_cast<size_t>(length));
  if (CRC32_Block(bytes + 4, length - 4) != packet.U32()) {
    g_Console.debug->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address, port);
    return -1;
  }
  const uint32_t type = packet.U8();
  if (type == kRelyPlain) return 8;
  if (type != kRelyReliable && type != kRelyAcks) {
    g_Console.debug->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
    return -1;
  }
  if (length < kRelyHeaderSize) return -1;
  packet.Seek(8);
  const uint32_t sequence = packet.U32();
  bool created = false;
  RelyPeer& peer = FindPeer(socketId, address, port, &created);
  peer.lastSeen = Net_Now();
  // A new peer's ring holds nothing yet (its zeros are no sequence received).
  if (!created && SeenBefore(peer, sequence)) {
    g_Console.debug->Output("Already received packet %d from %s:%d\n", static_cast<int>(sequence), address, port);
    // Our acknowledgement may have been lost: acknowledge the repeat again.
    if (type == kRelyReliable) QueueAck(peer, sequence);
    return -1;
  }
  Record(peer, sequence);
  if (type == kRelyReliable) {
    QueueAck(peer, sequence);
    return kRelyHeaderSize;
  }
  // The acknowledged sequences follow the header, four bytes each; a short
  // tail acknowledges nothing.
  packet.Seek(kRelyHeaderSize);
  while (packet.Fits(1, 4)) Acknowledge(packet.U32(), socketId, address, port);
  return -1;
}

void Rely_Update() {
  int64_t now = Net_Now();
  for (RelyPeer& p : g_NetGame.peers) {
    if (now - p.lastFlush > kRelyAckIntervalUs) FlushAcks(p);
  }
  if (g_NetGame.pending.empty() || now - g_NetGame.pending.front().sendTime <= kRelyResendIntervalUs) return;
  RelyPending record = std::move(g_NetGame.pending.front());
  g_NetGame.pending.pop_front();
  // A peer that never answers (gone, or an address nobody listens on) would
  // otherwise be sent the datagram for as long as the program runs, and once
  // several are overdue one of them goes out every frame.
  if (++record.resends > kRelyMaxResends) {
    g_Console.debug->Output("RELY: no acknowledgement for packet %u from %s:%d, giving up\n", record.sequence,
                            record.address.c_str(), record.port);
    return;
  }
  SendRaw(record.socketId, record.address, record.port, record.datagram);
  record.sendTime = now;
  g_NetGame.pending.push_back(std::move(record));
}

void Rely_ForgetSocket(int32_t socketId) {
  g_NetGame.peers.remove_if([socketId](const RelyPeer& p) { return p.socketId == socketId; });
  std::erase_if(g_NetGame.pending, [socketId](const RelyPending& r) { return r.socketId == socketId; });
}

void Rely_Reset() {
  g_NetGame.peers.clear();
  g_NetGame.pending.clear();
}

size_t Rely_PeerCount() { return g_NetGame.peers.size(); }
size_t Rely_PendingCount() { return g_NetGame.pending.size(); }
