// Shared pieces of the network core: the field codes of the wire format, the
// timing constants, and the small buffer and page helpers the scripts of this
// folder are written with.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "game/common/game.h"

namespace game::net {

// Field codes of a message: the runner's buffer types.
enum Field : int {
  kEnd = 0,  // ends a pair list; never written
  kU8 = 1,
  kS8 = 2,
  kU16 = 3,
  kS16 = 4,
  kU32 = 5,
  kBool = 10,
  kString = 11,
};

inline constexpr int kBufferGrow = 1;

// Packet numbers run 0..kPacketMax, then 0 again.
inline constexpr int32_t kPacketMax = 20000;
// A packet number or reliable id seen less than this long ago is a duplicate.
inline constexpr double kDuplicateWindowMs = 10000;
inline constexpr int32_t kReliableIdMax = 255;
// Every reliable message: resent once a second, five transmissions at most.
inline constexpr double kResendMs = 1000;
inline constexpr int32_t kResendTries = 5;
// On a client every pending reliable entry names the host as 1.
inline constexpr int32_t kHostRecipient = 1;

void Seek(const Value& buffer, int32_t offset = 0);
void Write(const Value& buffer, int type, const Value& value);
int32_t Tell(const Value& buffer);

// The kinds of request the game makes to web sites. Each has the total time,
// the reply size and the redirect rule that fit it (net_core.cpp), so no
// site can hold a request open, make a copy fetch without end or send a
// secret on to another host.
enum class Web { kUpdateCheck, kMasterPage, kSignpost, kFileQuery, kTauntDownload, kAvatarDownload, kUpload };

// http_get, http_get_file and an http_request POST as a request of the kind:
// the request id.
Value WebGet(Web kind, const Value& address);
Value WebGetFile(Web kind, const Value& address, const Value& localName);
Value WebPost(Web kind, const Value& address, const Value& headers, const Value& body);

// An address as players read it: "ip:port", or the ip alone while the port
// is unknown (not a whole number from 1 to 65535, e.g. the -1 before the
// master server has told it).
std::string AddressText(const Value& ip, const Value& port);
// A measured ping as players read it: the milliseconds (0..999, as the
// registry keeps them), or "-" for one never answered (65535 from the wire,
// a negative or non-number value).
std::string PingText(const Value& ping);

// The address of a master-server page: base address, site folder, page name.
std::string PageAddress(const Value& page);
// Requests a master-server page: page + "?k1=v1&k2=v2..." (each key written
// with its separator); the request id.
Value PageRequest(g::Global page, std::initializer_list<std::pair<const char*, Value>> query);
// A query value as it goes into a page address: numbers as `string` writes
// them, texts with every byte outside the unreserved set percent-encoded.
std::string QueryValue(const Value& value);

// True for a text of four decimal numbers 0..255 separated by three dots.
bool IsDottedAddress(std::string_view text);
// An address a master server's reply may name as a peer: dotted, and not
// 0.0.0.0, the limited broadcast 255.255.255.255 or a multicast group
// (224-239.x.x.x), so no reply can aim this copy's datagrams at a network.
bool IsPeerAddress(std::string_view text);
// A text of decimal digits only (no sign, no point) whose value lies in
// [lowest, highest].
bool IsWholeNumberIn(std::string_view text, int64_t lowest, int64_t highest);

// A health or life value as a u8 field carries it: below 0 is 0 (a victim at
// -15 is dead, not at 241), above 255 is 255.
double HealthByte(const Value& health);

// The running asynchronous event's map entry (async_load[key]).
Value AsyncEntry(const char* key);

// The running instance's parallel lists (instance variables holding list
// ids): made, emptied, or freed (those that exist) in the order given.
void MakeLists(std::span<const v::Instance> lists);
void ClearLists(std::span<const v::Instance> lists);
void DestroyLists(std::span<const v::Instance> lists);

// A reliable host message to a client whose registry row goes now (a kick):
// the written part of `buffer` (header and fields) goes to the address the
// client had, from the host's resend pump, kResendTries times a second
// apart. Its confirmation cannot be matched any more and is not needed.
void ReliableToDeparting(const Value& ip, const Value& port, const Value& buffer);

// The local-address search's datagram (a u8 3, then the search's token)
// broadcast from the search socket to the port, and whether a received
// datagram is this search's own echo: more than one byte, type 3 and the
// token (a read past the end fails the comparison).
void BroadcastAddressToken(const Value& socket, const Value& port, const Value& token);
bool IsAddressTokenEcho(const Value& buffer, const Value& token);

// The public-port probe's datagram to the master server's UDP endpoint:
// "******" and this copy's number, local address and port, one text.
void SendClusterDatagram();

// Removes one row of the server browser's lists (the running instance's),
// with the lists of its name's pieces.
void RemoveServerRow(int32_t row);

// The in-map controller that holds the reliable lists (its object index).
int32_t InMapController();

// Where the network core's notices to the player go (the master server's
// answer, the punch-through steps): the HUD installs its console here, as
// the network core sits below it. Without a sink a notice is dropped.
using NoticeSink = void (*)(const Value& text);
void SetNoticeSink(NoticeSink sink);
void TellPlayer(const Value& text);

}  // namespace game::net
