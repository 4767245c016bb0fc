#include "game/net_core/message_types.h"

#include <algorithm>
#include <stdexcept>

#include "game/net_core/message_views.h"

namespace game::net {

namespace {

constexpr Direction H = Direction::kHostToClient;
constexpr Direction C = Direction::kClientToHost;
constexpr Direction ALSO_H = H;
[[maybe_unused]] constexpr Direction ALSO_C = C;  // no row travels first to the host today
constexpr Delivery kPlain = Delivery::kPlain;
constexpr Delivery kRel = Delivery::kReliable;
constexpr Delivery kEither = Delivery::kPlainOrReliable;
constexpr Delivery kInMatch = Delivery::kReliableInMatch;
constexpr Delivery kInMatchByHandler = Delivery::kReliableInMatchByHandler;
constexpr Delivery kDirect = Delivery::kDirectReply;
constexpr Delivery kShort = Delivery::kShortHeader;

// The table's words for the kinds (bool is a keyword, hence the prefix);
// every kind has one, also those no row uses today.
namespace word {
constexpr Kind k_u8 = Kind::kU8;
constexpr Kind k_s8 = Kind::kS8;
constexpr Kind k_u16 = Kind::kU16;
constexpr Kind k_s16 = Kind::kS16;
constexpr Kind k_u32 = Kind::kU32;
[[maybe_unused]] constexpr Kind k_s32 = Kind::kS32;
[[maybe_unused]] constexpr Kind k_f32 = Kind::kF32;
constexpr Kind k_bool = Kind::kBool;
constexpr Kind k_string = Kind::kString;
constexpr Kind k_coord = Kind::kCoord;
constexpr Kind k_team = Kind::kTeam;
constexpr Kind k_weapon = Kind::kWeapon;
constexpr Kind k_damage = Kind::kDamageWeapon;
constexpr Kind k_slot = Kind::kSlot;
constexpr Kind k_item = Kind::kItem;
constexpr Kind k_gametype = Kind::kGameType;
constexpr Kind k_choice = Kind::kChoice;
[[maybe_unused]] constexpr Kind k_map = Kind::kMapIndex;
constexpr Kind k_computer = Kind::kComputer;
}  // namespace word

// Each fixed row's kinds, after a first entry that lets a row have none.
#define F(kind, field) , word::k_##kind
#define FIXED(name, number, direction, delivery, role, ...) \
  constexpr Kind kKinds_##name##_##direction[] = {Kind::kU8 __VA_ARGS__};
#define OPEN(name, number, direction, delivery, role)
#include "game/net_core/messages.def"
#undef OPEN
#undef FIXED
#undef F

// A row's number, checked against its type's: the second row of a type that
// travels both ways gives the number of the first, or the build fails here.
consteval int RowNumber(Msg type, int number) {
  if (Id(type) != number) throw std::logic_error("a type's two rows give two numbers");
  return number;
}

// A fixed row's kinds without the first entry.
template <size_t N>
constexpr std::span<const Kind> FixedKinds(const Kind (&kinds)[N]) {
  return std::span<const Kind>(kinds).subspan(1);
}

template <class View>
void Skip(WireReader* reader) {
  View view;
  View::Read(reader, &view);
}

#define NET_SPACE_H from_host
#define NET_SPACE_C from_client
#define NET_SPACE_ALSO_H from_host
#define NET_SPACE_ALSO_C from_client
#define NET_ROW_(name, space) &Skip<space::name>
#define NET_ROW(name, space) NET_ROW_(name, space)
constexpr MessageLayout kTable[] = {
#define FIXED(name, number, direction, delivery, role, ...)                                                        \
  {RowNumber(Msg::k##name, number),     direction, delivery, #name, role, FixedKinds(kKinds_##name##_##direction), \
   NET_ROW(name, NET_SPACE_##direction)},
#define OPEN(name, number, direction, delivery, role) \
  {RowNumber(Msg::k##name, number), direction, delivery, #name, role, {}, nullptr},
#include "game/net_core/messages.def"
#undef OPEN
#undef FIXED
};
#undef NET_ROW
#undef NET_ROW_
#undef NET_SPACE_ALSO_C
#undef NET_SPACE_ALSO_H
#undef NET_SPACE_C
#undef NET_SPACE_H

}  // namespace

const char* MessageName(int type) {
  const auto* it = std::find_if(std::begin(kTable), std::end(kTable),
                                [type](const MessageLayout& m) { return m.type == type; });
  return it == std::end(kTable) ? "" : it->name;
}

std::span<const MessageLayout> MessageTable() { return kTable; }

const MessageLayout* FindMessage(int type, Direction direction) {
  const auto* it = std::find_if(std::begin(kTable), std::end(kTable),
                                [&](const MessageLayout& m) { return m.type == type && m.direction == direction; });
  return it == std::end(kTable) ? nullptr : it;
}

const MessageLayout* FixedMessage(int type, Direction direction) {
  const MessageLayout* row = FindMessage(type, direction);
  return row != nullptr && row->fixed() ? row : nullptr;
}

}  // namespace game::net
