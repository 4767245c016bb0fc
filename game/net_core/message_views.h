// Typed views of the fixed-layout messages: one struct per row of the message
// table (messages.def) with a named field per wire field, in wire order.
// net::from_host::<Name> is what a client receives, net::from_client::<Name>
// what the host receives:
//
//   void ProjectileFired(const Incoming& in, const from_client::ProjectileFired& m) {
//     if (IsProjectileWeapon(m.weapon)) ...
//   }
//
// The dispatch has read and range-checked the fields before a view is made
// (dispatch.h: Route). Whole numbers are int32_t (u32 int64_t), f32 double,
// bool bool and string std::string.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "game/common/numeric.h"
#include "game/net_core/message_types.h"

namespace game::net {

namespace view_detail {

// The C++ type of each field kind (named after the kind, so that the table's
// words select them).
using Type_u8 = int32_t;
using Type_s8 = int32_t;
using Type_u16 = int32_t;
using Type_s16 = int32_t;
using Type_u32 = int64_t;
using Type_s32 = int32_t;
using Type_f32 = double;
using Type_bool = bool;
using Type_string = std::string;
using Type_coord = int32_t;
using Type_team = int32_t;
using Type_weapon = int32_t;
using Type_damage = int32_t;
using Type_slot = int32_t;
using Type_item = int32_t;
using Type_gametype = int32_t;
using Type_choice = int32_t;
using Type_map = int32_t;
using Type_computer = int32_t;

// A field's value as the dispatch read it.
template <class T>
T As(const Value& v);
template <>
inline int32_t As<int32_t>(const Value& v) {
  return v.Int();
}
template <>
inline int64_t As<int64_t>(const Value& v) {
  return static_cast<int64_t>(v.Real());
}
template <>
inline double As<double>(const Value& v) {
  return v.Real();
}
template <>
inline bool As<bool>(const Value& v) {
  return IsSet(v);
}
template <>
inline std::string As<std::string>(const Value& v) {
  return v.Text();
}

}  // namespace view_detail

// The structs: the fields, the type and direction of their row, and Read,
// which fills the view from the fields the dispatch read (false when fewer
// were read than the row has, which the dispatch never lets happen).
#define F(kind, field) view_detail::Type_##kind field{};
#define NET_VIEW_(space, direction, name, ...)                    \
  namespace space {                                               \
  struct name {                                                   \
    static constexpr Msg kType = Msg::k##name;                    \
    static constexpr Direction kDirection = Direction::direction; \
    __VA_ARGS__                                                   \
    static bool Read(std::span<const Value> fields, name* out);   \
  };                                                              \
  }
#define NET_VIEW_H_(name, ...) NET_VIEW_(from_host, kHostToClient, name, __VA_ARGS__)
#define NET_VIEW_C_(name, ...) NET_VIEW_(from_client, kClientToHost, name, __VA_ARGS__)
#define FIXED(name, direction, delivery, role, ...) NET_VIEW_##direction##_(name, __VA_ARGS__)
#define OPEN(name, direction, delivery, role)
#include "game/net_core/messages.def"
#undef FIXED
#undef F
#undef NET_VIEW_

#define F(kind, field)                  \
  if (i >= fields.size()) return false; \
  out->field = view_detail::As<view_detail::Type_##kind>(fields[i++]);
#define NET_VIEW_(space, direction, name, ...)                                                                \
  inline bool space::name::Read([[maybe_unused]] std::span<const Value> fields, [[maybe_unused]] name* out) { \
    [[maybe_unused]] size_t i = 0;                                                                            \
    __VA_ARGS__                                                                                               \
    return true;                                                                                              \
  }
#define FIXED(name, direction, delivery, role, ...) NET_VIEW_##direction##_(name, __VA_ARGS__)
#include "game/net_core/messages.def"
#undef FIXED
#undef OPEN
#undef F
#undef NET_VIEW_
#undef NET_VIEW_H_
#undef NET_VIEW_C_

}  // namespace game::net
