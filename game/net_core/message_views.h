// Typed views of the fixed-layout messages: one struct per row of the message
// table (messages.def) with a named field per wire field, in wire order.
// net::from_host::<Name> is what the host sends and a client receives,
// net::from_client::<Name> what a client sends and the host receives:
//
//   void ProjectileFired(const Incoming& in, const from_client::ProjectileFired& m) {
//     if (IsProjectileWeapon(m.weapon)) ...
//   }
//   net::ReliableToAll(from_host::Combust{.computer = player, .weapon = 69});
//
// Each view's Read takes its fields straight off the checked reader of
// wire.h, range-checking the enumerated kinds; the dispatch (dispatch.h:
// Route) runs the handler only when the reader held every field and each was
// valid. Its Write gives the same fields, in the same order and with the same
// kinds, to the checked writer, which refuses a value outside its kind's
// range; the senders (send.h) send nothing of a refused message. Whole
// numbers are int32_t (u32 int64_t), f32 double, bool bool and string
// std::string.
//
// An open row's parts (PART rows: a count, a repeated entry, a part that
// depends on a field) are structs of the same kind, in a namespace named for
// their message: net::from_host::PingList::Entry. Its handler reads them one
// after the other with ReadPart and ReadParts, each all or nothing, and its
// sender writes them one after the other into an Outgoing message.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/net_core/message_types.h"
#include "game/net_core/wire.h"

namespace game::net {

namespace view_detail {

// The read of each field kind, named after the table's words; its result
// type is the field's type in the view.
inline int32_t Read_u8(WireReader& r) { return r.U8(); }
inline int32_t Read_s8(WireReader& r) { return r.S8(); }
inline int32_t Read_u16(WireReader& r) { return r.U16(); }
inline int32_t Read_s16(WireReader& r) { return r.S16(); }
inline int64_t Read_u32(WireReader& r) { return r.U32(); }
inline int32_t Read_s32(WireReader& r) { return r.S32(); }
inline double Read_f32(WireReader& r) { return r.F32(); }
inline bool Read_bool(WireReader& r) { return r.Bool(); }
inline std::string Read_string(WireReader& r) { return r.String(); }
inline int32_t Read_coord(WireReader& r) { return r.S16(); }
inline int32_t Checked(WireReader& r, Kind kind) { return static_cast<int32_t>(r.Number(kind)); }
inline int32_t Read_team(WireReader& r) { return Checked(r, Kind::kTeam); }
inline int32_t Read_weapon(WireReader& r) { return Checked(r, Kind::kWeapon); }
inline int32_t Read_damage(WireReader& r) { return Checked(r, Kind::kDamageWeapon); }
inline int32_t Read_slot(WireReader& r) { return Checked(r, Kind::kSlot); }
inline int32_t Read_item(WireReader& r) { return Checked(r, Kind::kItem); }
inline int32_t Read_gametype(WireReader& r) { return Checked(r, Kind::kGameType); }
inline int32_t Read_choice(WireReader& r) { return Checked(r, Kind::kChoice); }
inline int32_t Read_map(WireReader& r) { return Checked(r, Kind::kMapIndex); }
inline int32_t Read_computer(WireReader& r) { return Checked(r, Kind::kComputer); }

// The write of each field kind, with the checks of its read.
inline void Write_u8(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kU8, v, f); }
inline void Write_s8(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kS8, v, f); }
inline void Write_u16(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kU16, v, f); }
inline void Write_s16(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kS16, v, f); }
inline void Write_u32(WireWriter& w, int64_t v, const char* f) { w.Number(Kind::kU32, v, f); }
inline void Write_s32(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kS32, v, f); }
inline void Write_f32(WireWriter& w, double v, const char* f) { w.Real(v, f); }
inline void Write_bool(WireWriter& w, bool v, const char*) { w.Bool(v); }
inline void Write_string(WireWriter& w, const std::string& v, const char* f) { w.String(v, f); }
inline void Write_coord(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kCoord, v, f); }
inline void Write_team(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kTeam, v, f); }
inline void Write_weapon(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kWeapon, v, f); }
inline void Write_damage(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kDamageWeapon, v, f); }
inline void Write_slot(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kSlot, v, f); }
inline void Write_item(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kItem, v, f); }
inline void Write_gametype(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kGameType, v, f); }
inline void Write_choice(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kChoice, v, f); }
inline void Write_map(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kMapIndex, v, f); }
inline void Write_computer(WireWriter& w, int32_t v, const char* f) { w.Number(Kind::kComputer, v, f); }

// The table's words for the deliveries.
inline constexpr Delivery kPlain = Delivery::kPlain;
inline constexpr Delivery kRel = Delivery::kReliable;
inline constexpr Delivery kEither = Delivery::kPlainOrReliable;
inline constexpr Delivery kInMatch = Delivery::kReliableInMatch;
inline constexpr Delivery kInMatchByHandler = Delivery::kReliableInMatchByHandler;
inline constexpr Delivery kDirect = Delivery::kDirectReply;
inline constexpr Delivery kShort = Delivery::kShortHeader;

}  // namespace view_detail

// The structs: the fields, the type, direction and delivery of their row
// (`Of` names the row: the view itself, or for a part its open row's tag
// `Open`), Read, which takes every field off the reader in wire order (the
// reader's status then says whether they were all there and valid), and
// Write, which gives them to the writer in the same order (the writer then
// says whether each was within its kind's range).
#define F(kind, field) decltype(view_detail::Read_##kind(std::declval<WireReader&>())) field{};
#define NET_ROW_CONSTANTS_(name, direction, delivery)           \
  static constexpr Msg kType = Msg::k##name;                    \
  static constexpr Direction kDirection = Direction::direction; \
  static constexpr Delivery kDelivery = view_detail::delivery;
#define NET_VIEW_(space, direction, name, delivery, ...)   \
  namespace space {                                        \
  struct name {                                            \
    NET_ROW_CONSTANTS_(name, direction, delivery)          \
    using Of = name;                                       \
    __VA_ARGS__                                            \
    static void Read(WireReader* reader, name* out);       \
    static void Write(WireWriter* writer, const name& in); \
  };                                                       \
  }
#define NET_VIEW_H_(name, delivery, ...) NET_VIEW_(from_host, kHostToClient, name, delivery, __VA_ARGS__)
#define NET_VIEW_C_(name, delivery, ...) NET_VIEW_(from_client, kClientToHost, name, delivery, __VA_ARGS__)
#define NET_VIEW_ALSO_H_ NET_VIEW_H_
#define NET_VIEW_ALSO_C_ NET_VIEW_C_
#define NET_OPEN_(space, direction, name, delivery) \
  namespace space::name {                           \
  struct Open {                                     \
    NET_ROW_CONSTANTS_(name, direction, delivery)   \
  };                                                \
  }
#define NET_OPEN_H_(name, delivery) NET_OPEN_(from_host, kHostToClient, name, delivery)
#define NET_OPEN_C_(name, delivery) NET_OPEN_(from_client, kClientToHost, name, delivery)
#define NET_OPEN_ALSO_H_ NET_OPEN_H_
#define NET_OPEN_ALSO_C_ NET_OPEN_C_
#define FIXED(name, number, direction, delivery, role, ...) NET_VIEW_##direction##_(name, delivery, __VA_ARGS__)
#define OPEN(name, number, direction, delivery, role) NET_OPEN_##direction##_(name, delivery)
#define NET_SPACE_H from_host
#define NET_SPACE_C from_client
#define PART(message, direction, part, ...)                  \
  namespace NET_SPACE_##direction::message {                 \
    struct part {                                            \
      using Of = Open;                                       \
      __VA_ARGS__                                            \
      static void Read(WireReader* reader, part* out);       \
      static void Write(WireWriter* writer, const part& in); \
    };                                                       \
  }
#include "game/net_core/messages.def"
#undef PART
#undef OPEN
#undef FIXED
#undef F
#undef NET_VIEW_
#undef NET_ROW_CONSTANTS_

#define F(kind, field) out->field = view_detail::Read_##kind(*reader);
#define NET_VIEW_(space, direction, name, delivery, ...) \
  inline void space::name::Read([[maybe_unused]] WireReader* reader, [[maybe_unused]] name* out) { __VA_ARGS__ }
#define FIXED(name, number, direction, delivery, role, ...) NET_VIEW_##direction##_(name, delivery, __VA_ARGS__)
#define OPEN(name, number, direction, delivery, role)
#define PART(message, direction, part, ...) \
  inline void NET_SPACE_##direction::message::part::Read([[maybe_unused]] WireReader* reader, part* out) { __VA_ARGS__ }
#include "game/net_core/messages.def"
#undef PART
#undef FIXED
#undef F
#undef NET_VIEW_

#define F(kind, field) view_detail::Write_##kind(*writer, in.field, #field);
#define NET_VIEW_(space, direction, name, delivery, ...) \
  inline void space::name::Write([[maybe_unused]] WireWriter* writer, [[maybe_unused]] const name& in) { __VA_ARGS__ }
#define FIXED(name, number, direction, delivery, role, ...) NET_VIEW_##direction##_(name, delivery, __VA_ARGS__)
#define PART(message, direction, part, ...) \
  inline void NET_SPACE_##direction::message::part::Write(WireWriter* writer, const part& in) { __VA_ARGS__ }
#include "game/net_core/messages.def"
#undef PART
#undef NET_SPACE_C
#undef NET_SPACE_H
#undef FIXED
#undef OPEN
#undef F
#undef NET_VIEW_
#undef NET_VIEW_ALSO_C_
#undef NET_VIEW_ALSO_H_
#undef NET_VIEW_C_
#undef NET_VIEW_H_
#undef NET_OPEN_
#undef NET_OPEN_ALSO_C_
#undef NET_OPEN_ALSO_H_
#undef NET_OPEN_C_
#undef NET_OPEN_H_

// Reads a part of an open row (its PART rows in messages.def) all or
// nothing: false, with the reader where it was, when a field is missing or
// out of range.
template <class Part>
bool ReadPart(WireReader* reader, Part* out) {
  WireReader trial = *reader;
  Part part;
  Part::Read(&trial, &part);
  if (!trial.ok()) return false;
  *reader = trial;
  *out = std::move(part);
  return true;
}

// Reads `count` repeated parts, all or nothing, so that a list cut short
// changes nothing.
template <class Part>
bool ReadParts(WireReader* reader, int count, std::vector<Part>* out) {
  WireReader trial = *reader;
  std::vector<Part> parts;
  for (int i = 0; i < count; ++i) {
    Part part;
    Part::Read(&trial, &part);
    if (!trial.ok()) return false;
    parts.push_back(std::move(part));
  }
  *reader = trial;
  *out = std::move(parts);
  return true;
}

// A message on its way out, of one row of the table: its fields written by
// the row's view, or by its parts one after the other (each part must be
// one of the row's), through the checked writer. The senders (send.h) take
// it and send nothing when a field was refused.
//
//   net::Outgoing<from_host::PingList::Open> list(from_host::PingList::Count{.count = n});
//   for (...) list.Add(from_host::PingList::Entry{.computer = c, .ping = p});
template <class RowTag>
class Outgoing {
 public:
  using Row = RowTag;
  static constexpr Msg kType = Row::kType;
  static constexpr Direction kDirection = Row::kDirection;
  static constexpr Delivery kDelivery = Row::kDelivery;

  Outgoing() = default;
  template <class Part>
  explicit Outgoing(const Part& first) {
    Add(first);
  }
  template <class Part>
  Outgoing& Add(const Part& part) {
    static_assert(std::is_same_v<typename Part::Of, Row>, "a part of another message");
    Part::Write(&writer_, part);
    return *this;
  }

  const WireWriter& fields() const { return writer_; }

 private:
  WireWriter writer_;
};
template <class Part>
Outgoing(const Part&) -> Outgoing<typename Part::Of>;

}  // namespace game::net
