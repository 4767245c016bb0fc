// The game's senders: every message this copy sends is a typed view of its
// row (message_views.h), or an Outgoing message of an open row's parts, and
// goes out through one of these. The type, the direction and the delivery
// come from the row, so a host message cannot go to the host, nor a plain
// row into the reliable queue:
//
//   net::PlainToAll(from_host::TeamScores{.green = g, .red = r});
//   net::ReliableToClient(client, from_host::Kicked{.reason = "Kicked by host."});
//   net::ReliableToHost(from_client::PlayerTeam{.team = 1});
//
// A value outside its field's range refuses the message: nothing is sent, no
// packet number is used, and one debug line names the type and the field (at
// most one a second, with the network's other notes). Values the game holds
// as reals go into the views through Whole (wire.h), which truncates as the
// buffer writer always did.
//
// Below the typed senders are the buffer-level pieces the host's own
// broadcasts are built from (a message written into a given buffer, sent to
// every client row through a given socket, a counted batch), and the generic
// senders of (value, buffer type) pairs that the Send_Message_To_* scripts
// are, for a script that sends by name.
#pragma once

#include <span>

#include "game/common/game.h"
#include "game/net_core/message_views.h"
#include "game/net_core/net_core.h"
#include "game/net_core/send.h"
#include "game/net_core/wire.h"

namespace game::net {

// How often a reliable message is sent until confirmed: once a second, five
// times at most, unless a row's sender says otherwise.
struct Resend {
  double intervalMs = kResendMs;
  int32_t tries = kResendTries;
};

namespace send_detail {

template <class M>
inline constexpr bool kIsOutgoing = false;
template <class R>
inline constexpr bool kIsOutgoing<Outgoing<R>> = true;

// A view of a fixed row or a part of an open one (not an Outgoing message).
template <class M>
concept ViewOrPart = !kIsOutgoing<M> && std::is_class_v<typename M::Of>;

template <class M>
inline constexpr bool kToClients = M::kDirection == Direction::kHostToClient;
template <class M>
inline constexpr bool kToHost = M::kDirection == Direction::kClientToHost;
template <class M>
inline constexpr bool kInMatchRow = M::kDelivery == Delivery::kReliableInMatch ||
                                    M::kDelivery == Delivery::kReliableInMatchByHandler;
template <class M>
inline constexpr bool kPlain = M::kDelivery == Delivery::kPlain || M::kDelivery == Delivery::kPlainOrReliable ||
                               kInMatchRow<M>;
template <class M>
inline constexpr bool kReliable = M::kDelivery == Delivery::kReliable || M::kDelivery == Delivery::kPlainOrReliable ||
                                  kInMatchRow<M>;

// The fields of a message that may be sent: false, with the debug line, when
// one was refused.
bool Sendable(Msg type, const WireWriter& fields);

void PlainToAll(Msg type, const WireWriter& fields);
void PlainToAllExcept(Msg type, const Value& excluded, const WireWriter& fields);
void PlainToClient(Msg type, const Value& client, const WireWriter& fields);
void ReliableToAll(Msg type, const WireWriter& fields, Resend resend);
void ReliableToAllExcept(Msg type, const Value& excluded, const WireWriter& fields, Resend resend);
void ReliableToClient(Msg type, const Value& client, const WireWriter& fields, Resend resend);
void PlainToHost(Msg type, const WireWriter& fields);
void ReliableToHost(Msg type, const WireWriter& fields, Resend resend);
void PlainTo(Msg type, const Value& socket, const Value& ip, const Value& port, const WireWriter& fields);
void DirectTo(Msg type, const Value& recipient, const Value& ip, const Value& port, const WireWriter& fields);
void ShortTo(Msg type, const Value& recipient, const Value& ip, const Value& port, const WireWriter& fields);
bool WriteToClients(const Value& buffer, const Value& recipient, Msg type, const WireWriter& fields);
bool WriteToHost(const Value& buffer, Msg type, const WireWriter& fields);

}  // namespace send_detail

// ---- host to clients ----

// One unreliable message to every client (none without clients), written
// once under one packet number, its recipient patched for each copy.
template <class Row>
void PlainToAll(const Outgoing<Row>& m) {
  static_assert(send_detail::kToClients<Row> && send_detail::kPlain<Row>);
  send_detail::PlainToAll(Row::kType, m.fields());
}
// The same to every client but one.
template <class Row>
void PlainToAllExcept(const Value& excluded, const Outgoing<Row>& m) {
  static_assert(send_detail::kToClients<Row> && send_detail::kPlain<Row>);
  send_detail::PlainToAllExcept(Row::kType, excluded, m.fields());
}
// One unreliable message to one registered client (nothing for a number the
// registry does not hold). The registry lookup fills the caller's cli_* row
// copy, as every lookup by computer number does.
template <class Row>
void PlainToClient(const Value& client, const Outgoing<Row>& m) {
  static_assert(send_detail::kToClients<Row> && send_detail::kPlain<Row>);
  send_detail::PlainToClient(Row::kType, client, m.fields());
}
// Queues a reliable message for every client, all under one new packet
// number; for every client but one; for one client.
template <class Row>
void ReliableToAll(const Outgoing<Row>& m, Resend resend = {}) {
  static_assert(send_detail::kToClients<Row> && send_detail::kReliable<Row>);
  send_detail::ReliableToAll(Row::kType, m.fields(), resend);
}
template <class Row>
void ReliableToAllExcept(const Value& excluded, const Outgoing<Row>& m, Resend resend = {}) {
  static_assert(send_detail::kToClients<Row> && send_detail::kReliable<Row>);
  send_detail::ReliableToAllExcept(Row::kType, excluded, m.fields(), resend);
}
template <class Row>
void ReliableToClient(const Value& client, const Outgoing<Row>& m, Resend resend = {}) {
  static_assert(send_detail::kToClients<Row> && send_detail::kReliable<Row>);
  send_detail::ReliableToClient(Row::kType, client, m.fields(), resend);
}
// A reply straight to an address, under the host header with packet number
// 0 and this copy's `icomputer`, through the running instance's socket
// `iudp` (the host's controller): for a peer not yet registered.
template <class Row>
void DirectTo(const Value& recipient, const Value& ip, const Value& port, const Outgoing<Row>& m) {
  static_assert(send_detail::kToClients<Row> && Row::kDelivery == Delivery::kDirectReply);
  send_detail::DirectTo(Row::kType, recipient, ip, port, m.fields());
}

// A short-header reply (u16 host, u16 recipient, u8 type; no packet number)
// to an address, through the shared send buffer and the running instance's
// socket `iudp`.
template <class Row>
void ShortTo(const Value& recipient, const Value& ip, const Value& port, const Outgoing<Row>& m) {
  static_assert(send_detail::kToClients<Row> && Row::kDelivery == Delivery::kShortHeader);
  send_detail::ShortTo(Row::kType, recipient, ip, port, m.fields());
}

// ---- client to host ----

// One unreliable message to the host, through the shared send buffer.
template <class Row>
void PlainToHost(const Outgoing<Row>& m) {
  static_assert(send_detail::kToHost<Row> && send_detail::kPlain<Row>);
  send_detail::PlainToHost(Row::kType, m.fields());
}
// One unreliable client message to an address other than the bound host's
// (a join request, the server browser's answers), through the shared send
// buffer and the given socket.
template <class Row>
void PlainTo(const Value& socket, const Value& ip, const Value& port, const Outgoing<Row>& m) {
  static_assert(send_detail::kToHost<Row> && send_detail::kPlain<Row>);
  send_detail::PlainTo(Row::kType, socket, ip, port, m.fields());
}
// Queues a reliable message for the host under a new reliable id.
template <class Row>
void ReliableToHost(const Outgoing<Row>& m, Resend resend = {}) {
  static_assert(send_detail::kToHost<Row> && send_detail::kReliable<Row>);
  send_detail::ReliableToHost(Row::kType, m.fields(), resend);
}

// Each sender also takes a view or a single part as it is.
template <send_detail::ViewOrPart View>
void PlainToAll(const View& view) {
  PlainToAll(Outgoing(view));
}
template <send_detail::ViewOrPart View>
void PlainToAllExcept(const Value& excluded, const View& view) {
  PlainToAllExcept(excluded, Outgoing(view));
}
template <send_detail::ViewOrPart View>
void PlainToClient(const Value& client, const View& view) {
  PlainToClient(client, Outgoing(view));
}
template <send_detail::ViewOrPart View>
void ReliableToAll(const View& view, Resend resend = {}) {
  ReliableToAll(Outgoing(view), resend);
}
template <send_detail::ViewOrPart View>
void ReliableToAllExcept(const Value& excluded, const View& view, Resend resend = {}) {
  ReliableToAllExcept(excluded, Outgoing(view), resend);
}
template <send_detail::ViewOrPart View>
void ReliableToClient(const Value& client, const View& view, Resend resend = {}) {
  ReliableToClient(client, Outgoing(view), resend);
}
template <send_detail::ViewOrPart View>
void DirectTo(const Value& recipient, const Value& ip, const Value& port, const View& view) {
  DirectTo(recipient, ip, port, Outgoing(view));
}
template <send_detail::ViewOrPart View>
void ShortTo(const Value& recipient, const Value& ip, const Value& port, const View& view) {
  ShortTo(recipient, ip, port, Outgoing(view));
}
template <send_detail::ViewOrPart View>
void PlainToHost(const View& view) {
  PlainToHost(Outgoing(view));
}
template <send_detail::ViewOrPart View>
void ReliableToHost(const View& view, Resend resend = {}) {
  ReliableToHost(Outgoing(view), resend);
}
template <send_detail::ViewOrPart View>
void PlainTo(const Value& socket, const Value& ip, const Value& port, const View& view) {
  PlainTo(socket, ip, port, Outgoing(view));
}

// ---- a message written into a buffer of the caller's ----

// Writes a host message into the buffer from its start: the host header
// (this copy's computer number, the recipient, a new packet number, the
// type), then the fields. False, with nothing written and no packet number
// used, when a field was refused.
template <class M>
bool WriteToClients(const Value& buffer, const Value& recipient, const M& message) {
  if constexpr (send_detail::kIsOutgoing<M>) {
    static_assert(send_detail::kToClients<M>);
    return send_detail::WriteToClients(buffer, recipient, M::kType, message.fields());
  } else {
    return WriteToClients(buffer, recipient, Outgoing(message));
  }
}
// Writes a client message into the buffer from its start: the client header
// (this copy's computer number, the type), then the fields.
template <class M>
bool WriteToHost(const Value& buffer, const M& message) {
  if constexpr (send_detail::kIsOutgoing<M>) {
    static_assert(send_detail::kToHost<M>);
    return send_detail::WriteToHost(buffer, M::kType, message.fields());
  } else {
    return WriteToHost(buffer, Outgoing(message));
  }
}

// Sends the written part of the buffer to every client row (rows 1 and up;
// row 0 is the host's own) but `excluded` (none when undefined), through the
// socket, each copy with its recipient patched in.
void SendToClientRows(const Value& buffer, const Value& excluded, const Value& socket);
// The same to every client row through the running instance's socket `iudp`
// (the map controller's).
void SendToEveryClient(const Value& buffer);
// The same through the game socket (`udp_socket`).
void SendToClientRows(const Value& buffer);

namespace send_detail {
int32_t BeginCounted(const Value& buffer, Msg type);
void AppendFields(const Value& buffer, const WireWriter& fields);
void PatchFields(const Value& buffer, int32_t at, const WireWriter& fields);
}  // namespace send_detail

// A counted batch to every client (the ping list, the per-frame packets):
// the host header with the recipient placeholder, the running instance's
// `icomputer` and a new packet number, the type, the count part, then the
// entries. An entry (a part, or an Outgoing message of several) with a field
// out of range is left out whole and not counted. Close writes the count
// into its part; the caller sends the buffer. A batch takes its packet
// number whether or not it is sent.
template <class Row>
class CountedBatch {
 public:
  template <class Count>
  CountedBatch(const Value& buffer, const Count& count) : buffer_(buffer) {
    static_assert(std::is_same_v<typename Count::Of, Row> && send_detail::kToClients<Row>);
    send_detail::BeginCounted(buffer, Row::kType);
    countAt_ = Tell(buffer);
    Outgoing<Row> first(count);
    send_detail::AppendFields(buffer, first.fields());
  }
  bool Add(const Outgoing<Row>& entry) {
    if (!send_detail::Sendable(Row::kType, entry.fields())) return false;
    send_detail::AppendFields(buffer_, entry.fields());
    ++count_;
    return true;
  }
  template <send_detail::ViewOrPart Entry>
  bool Add(const Entry& entry) {
    return Add(Outgoing<Row>(entry));
  }
  int count() const { return count_; }
  // Writes the count into its part, through the part's own write.
  template <class Count>
  void Close(const Count& count) {
    send_detail::PatchFields(buffer_, countAt_, Outgoing<Row>(count).fields());
  }

 private:
  Value buffer_;
  int32_t countAt_ = 0;
  int count_ = 0;
};
template <class Count>
CountedBatch(const Value&, const Count&) -> CountedBatch<typename Count::Of>;

// Appends a part (or an Outgoing message's parts) to a message being written
// in the buffer, after what is there: false, with nothing appended, when a
// field was refused.
template <class M>
bool AppendPart(const Value& buffer, const M& part) {
  const auto entry = Outgoing(part);
  if (!send_detail::Sendable(std::remove_cvref_t<decltype(entry)>::kType, entry.fields())) return false;
  send_detail::AppendFields(buffer, entry.fields());
  return true;
}

// Writes a part over what is written at `at` (a count once its entries are
// in), through the part's own write; the write position stays at the end.
template <class Part>
void PatchPart(const Value& buffer, int32_t at, const Part& part) {
  send_detail::PatchFields(buffer, at, Outgoing(part).fields());
}

// ---- the generic senders of (value, buffer type) pairs ----

// What the Send_Message_To_* scripts are (they are named for a script to
// call): the type and the pairs, written as given with no kind's check.
namespace by_pairs {
void ToAll(const Value& type, std::span<const WireField> pairs);
void ToAllExcept(const Value& type, const Value& excluded, std::span<const WireField> pairs);
void ToClient(const Value& type, const Value& client, std::span<const WireField> pairs);
void ToHost(const Value& type, std::span<const WireField> pairs);
}  // namespace by_pairs

}  // namespace game::net
