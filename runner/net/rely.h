// Reliable UDP: datagrams sent with network_send_udp on a socket switched to
// reliable delivery carry a CRC-32, a type and a sequence number. The receiver
// drops damaged and repeated datagrams and acknowledges what it got once a
// second; the sender keeps each datagram until it is acknowledged and sends it
// again after three seconds.
//
// Layout (little-endian): u32 CRC-32 of bytes 4..end (start 0xFFFFFFFF, no
// final inversion), u32 type (0 plain, 1 reliable, 2 acknowledgements),
// u32 sequence, then the payload or the acknowledged sequence numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kRelyPlain = 0;
inline constexpr uint32_t kRelyReliable = 1;
inline constexpr uint32_t kRelyAcks = 2;
inline constexpr int32_t kRelyHeaderSize = 12;
inline constexpr int kRelyRingSize = 255;
inline constexpr int64_t kRelyAckIntervalUs = 1000000;
inline constexpr int64_t kRelyResendIntervalUs = 3000000;
// Bounds on what peers can make this side keep.
inline constexpr size_t kRelyMaxPeers = 256;
inline constexpr size_t kRelyMaxPending = 1024;
inline constexpr int kRelyMaxResends = 10;

// A whole datagram of the layout above, checksum filled in.
std::vector<uint8_t> Rely_BuildDatagram(uint32_t type, uint32_t sequence, const void* payload, size_t size);

// Sends `size` bytes as a reliable datagram; the send result minus the
// header, or -4 when no more than the header left.
int32_t Rely_SendReliable(int32_t socketId, const char* address, int32_t port, const uint8_t* bytes, int32_t size);
// Verifies a received datagram: the offset of its payload (it runs to the
// end), or -1 when the datagram was consumed or dropped.
int32_t Rely_Receive(int32_t socketId, const uint8_t* bytes, int32_t length, const char* address, int32_t port);
// The timing pass: acknowledgements due, then at most one resend.
void Rely_Update();
// Forgets every peer and pending datagram of a socket id (the socket closed),
// so that a socket given the id later never resends or acknowledges what the
// closed one sent or received.
void Rely_ForgetSocket(int32_t socketId);
// Forgets every peer and pending datagram; the sequence numbers run on.
void Rely_Reset();

size_t Rely_PeerCount();
size_t Rely_PendingCount();
