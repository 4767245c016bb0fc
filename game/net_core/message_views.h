// Typed views of the fixed-layout messages: one struct per row of the message
// table (messages.def) with a named field per wire field, in wire order.
// net::from_host::<Name> is what a client receives, net::from_client::<Name>
// what the host receives:
//
//   void ProjectileFired(const Incoming& in, const from_client::ProjectileFired& m) {
//     if (IsProjectileWeapon(m.weapon)) ...
//   }
//
// Each view's Read takes its fields straight off the checked reader of
// wire.h, range-checking the enumerated kinds; the dispatch (dispatch.h:
// Route) runs the handler only when the reader held every field and each was
// valid. Whole numbers are int32_t (u32 int64_t), f32 double, bool bool and
// string std::string.
//
// An open row's parts (PART rows: a count, a repeated entry, a part that
// depends on a field) are structs of the same kind, in a namespace named for
// their message: net::from_host::PingList::Entry. Its handler reads them one
// after the other with ReadPart and ReadParts, each all or nothing.
#pragma once

#include <cstdint>
#include <string>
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

}  // namespace view_detail

// The structs: the fields, the type and direction of their row, and Read,
// which takes every field off the reader in wire order; the reader's status
// then says whether they were all there and valid.
#define F(kind, field) decltype(view_detail::Read_##kind(std::declval<WireReader&>())) field{};
#define NET_VIEW_(space, direction, name, ...)                    \
  namespace space {                                               \
  struct name {                                                   \
    static constexpr Msg kType = Msg::k##name;                    \
    static constexpr Direction kDirection = Direction::direction; \
    __VA_ARGS__                                                   \
    static void Read(WireReader* reader, name* out);              \
  };                                                              \
  }
#define NET_VIEW_H_(name, ...) NET_VIEW_(from_host, kHostToClient, name, __VA_ARGS__)
#define NET_VIEW_C_(name, ...) NET_VIEW_(from_client, kClientToHost, name, __VA_ARGS__)
#define NET_VIEW_ALSO_H_ NET_VIEW_H_
#define NET_VIEW_ALSO_C_ NET_VIEW_C_
#define FIXED(name, number, direction, delivery, role, ...) NET_VIEW_##direction##_(name, __VA_ARGS__)
#define OPEN(name, number, direction, delivery, role)
#define NET_SPACE_H from_host
#define NET_SPACE_C from_client
#define PART(message, direction, part, ...)            \
  namespace NET_SPACE_##direction::message {           \
    struct part {                                      \
      __VA_ARGS__                                      \
      static void Read(WireReader* reader, part* out); \
    };                                                 \
  }
#include "game/net_core/messages.def"
#undef PART
#undef FIXED
#undef F
#undef NET_VIEW_

#define F(kind, field) out->field = view_detail::Read_##kind(*reader);
#define NET_VIEW_(space, direction, name, ...) \
  inline void space::name::Read([[maybe_unused]] WireReader* reader, [[maybe_unused]] name* out) { __VA_ARGS__ }
#define FIXED(name, number, direction, delivery, role, ...) NET_VIEW_##direction##_(name, __VA_ARGS__)
#define PART(message, direction, part, ...) \
  inline void NET_SPACE_##direction::message::part::Read([[maybe_unused]] WireReader* reader, part* out) { __VA_ARGS__ }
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

}  // namespace game::net
