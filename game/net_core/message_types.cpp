#include "game/net_core/message_types.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "game/net_core/net_core.h"

namespace game::net {

namespace {

constexpr Direction H = Direction::kHostToClient;
constexpr Direction C = Direction::kClientToHost;
constexpr Delivery kPlain = Delivery::kPlain;
constexpr Delivery kRel = Delivery::kReliable;
constexpr Delivery kEither = Delivery::kPlainOrReliable;
constexpr Delivery kInMatch = Delivery::kReliableInMatch;
constexpr Delivery kDirect = Delivery::kDirectReply;
constexpr Delivery kShort = Delivery::kShortHeader;
constexpr const char* kSenders = nullptr;  // repeated, conditional or the sender's own layout

const std::vector<MessageLayout> kTable = {
    {1, C, kPlain, "server-browser ping", "u16"},
    {2, H, kDirect, "server information", "string u8 string u8 u8 string bool"},
    {4, C, kPlain, "join request from a listed server", "u16 string u16 u32 bool string"},
    {5, C, kPlain, "arrived in the lobby", "u16"},
    {8, H, kDirect, "browser ping answer", ""},
    {9, C, kPlain, "server-information probe", ""},
    {10, H, kDirect, "join accepted, host in the lobby", "u16 bool u8"},
    {11, H, kDirect, "join refused: server full", ""},
    {12, C, kPlain, "removal request", "u16 u32"},
    {13, H, kShort, "removal acknowledged", ""},
    {14, H, kShort, "removal request of an unlisted client", ""},
    {15, H, kPlain, "roster row", "u16 string u16 u8 u32 bool bool"},
    {16, H, kInMatch, "Kicked", "string"},
    {17, H, kInMatch, "Other player kicked", "string u16"},
    {18, C, kPlain, "heartbeat", ""},
    {19, H, kPlain, "ping request", ""},
    {20, C, kPlain, "ping answer", ""},
    {21, H, kPlain, "ping list", kSenders},
    {22, H, kPlain, "chat line relayed by the host", "u16 string"},
    {23, C, kPlain, "chat line of a client", "string"},
    {24, H, kPlain, "host has left the game", kSenders},
    {25, C, kPlain, "Client leaving", ""},
    {26, H, kInMatch, "Client left", "u16"},
    {27, H, kPlain, "game set-up", kSenders},
    {28, H, kPlain, "game set-up without notice", kSenders},
    {29, C, kPlain, "game set-up request", ""},
    {31, H, kPlain, "lobby object message", kSenders},
    {32, H, kRel, "match information", "u8 string u8 u8"},
    {33, C, kPlain, "ready state", "bool"},
    {34, H, kPlain, "ready state relay", "u16 bool"},
    {36, C, kPlain, "player position and state", kSenders},
    {36, H, kPlain, "full player state", "u16 u16 u16 bool u8 u8 s8 s8 bool u8"},
    {37, C, kPlain, "host in-game state request", ""},
    {37, H, kPlain, "host in-game state", "bool"},
    {38, C, kPlain, "projectile weapon fired", "u8 u8"},
    {38, H, kPlain, "weapon fired", kSenders},
    {39, H, kPlain, "projectile hit", "u16 u16 u16 u16 u16 u8 u8"},
    {40, H, kPlain, "projectile kill", "u16 u16 u16 u16 u16 u8 u8"},
    {41, H, kPlain, "per-frame host state", kSenders},
    {42, C, kPlain, "instant-bullet weapon fired", "u8"},
    {43, C, kRel, "Player respawn", "u16 u16 u16"},
    {43, H, kRel, "Player respawn", "u16 u16 u16"},
    {44, H, kRel, "Parachute spawn", kSenders},
    {45, H, kRel, "Parachute destroy", kSenders},
    {46, H, kRel, "Player powerup", kSenders},
    {47, H, kPlain, "Ammo destroy", kSenders},
    {48, H, kRel, "Frag message", "u16 u16 u8 bool u8 bool s8 u8"},
    {49, H, kPlain, "per-frame host events", kSenders},
    {51, C, kPlain, "warm-up state request", ""},
    {53, H, kPlain, "STATE: Warmup", "u8"},
    {54, C, kPlain, "Client in game", "bool"},
    {58, H, kPlain, "arrived-in-game request", ""},
    {59, H, kPlain, "all clients arrived", ""},
    {60, H, kRel, "STATE: Init warmup", "u8"},
    {61, H, kRel, "STATE: Init gameplay", "u8"},
    {62, H, kRel, "STATE: Init endplay", "u16 u16 bool"},
    {63, C, kPlain, "minimal player state", "bool u8 u8 s8 s8 bool"},
    {63, H, kPlain, "minimal player state", "u16 bool u8 u8 s8 s8 bool"},
    {64, C, kPlain, "team score request", "u16"},
    {65, H, kRel, "Explosion frag", "u16 u16 u8 s8 u8 bool u8 u8"},
    {66, H, kDirect, "join accepted, host in a match", "u16 bool u8"},
    {67, C, kPlain, "player count request", ""},
    {67, H, kPlain, "player count", "u8"},
    {68, H, kRel, "STATE: Game in progress", "u8 u32 bool"},
    {69, H, kPlain, "client list row", "u16 u16 u8 u16 u16 u16 bool"},
    {70, H, kRel, "SUBGAME: New victim", kSenders},
    {71, H, kRel, "SUBGAME: No players", "u8"},
    {72, H, kRel, "SUBGAME: Tree dropped", kSenders},
    {73, H, kRel, "SUBGAME: Tree claimed", kSenders},
    {74, H, kRel, "SUBGAME: Tree returned", kSenders},
    {75, H, kRel, "SUBGAME: Tree scored", kSenders},
    {77, H, kEither, "SUBGAME: Player wins", "u16 u16"},
    {78, C, kRel, "Player team", "bool"},
    {78, H, kRel, "Player team", "u16 bool"},
    {79, H, kRel, "SUBGAME: Tree update", "u16 u16 u16 bool s8 s8"},
    {80, H, kPlain, "SUBGAME: Team scores", "u16 u16"},
    {81, H, kRel, "SUBGAME: Team DM scores", "u16 u16 bool"},
    {82, H, kRel, "SUBGAME: Bauble time", "u16 u8"},
    {84, H, kRel, "SUBGAME: Frag player [combust]", "u16 u8"},
    {86, H, kRel, "console message to every client", kSenders},
    {87, H, kRel, "SUBGAME: Pie dropped", kSenders},
    {88, H, kRel, "SUBGAME: Pie claimed", kSenders},
    {89, H, kRel, "SUBGAME: Pie time", kSenders},
    {90, H, kPlain, "punch-through, host side", "u8"},
    {91, C, kPlain, "punch-through, client side", "u8"},
    {92, H, kPlain, "full state of one other player", "u16 u16 u16 bool u8 u8 s8 s8 bool u8 u8"},
    {93, C, kPlain, "holding-area announcement", "u16 bool bool bool string string string"},
    {94, C, kPlain, "LAN discovery", "u16"},
    {95, H, kPlain, "notice line to the other clients", "u8 string"},
    {96, C, kPlain, "player talking", "bool"},
    {96, H, kPlain, "player talking", "u16 bool"},
    {97, H, kPlain, "lobby retransmit", kSenders},
    {98, C, kRel, "Player name", "string"},
    {98, H, kRel, "Player name", "u16 string"},
    {99, C, kRel, "Player color", "u32"},
    {99, H, kRel, "Player color", "u16 u32"},
    {100, H, kRel, "A client entered map", "u16"},
    {101, H, kPlain, "star prop message", kSenders},
    {102, C, kPlain, "password check", "u8 string"},
    {102, H, kDirect, "password check answer", "u8 bool"},
    {103, H, kRel, "Parcel destroy", kSenders},
    {104, H, kRel, "Parcel create", kSenders},
    {106, H, kPlain, "gifts on the map", kSenders},
    {107, C, kPlain, "confirmation of a reliable message", "u16"},
    {107, H, kPlain, "confirmation of a reliable message", "u8"},
    {108, H, kPlain, "match clock of one player", "u16 u8 u8"},
    {109, C, kPlain, "taunt chunk request", "u16 u8 u16"},
    {110, C, kPlain, "taunt file chunk", kSenders},
    {110, H, kPlain, "taunt file chunk", kSenders},
    {111, H, kPlain, "a client's taunt slots", "u16 bool bool bool"},
    {112, C, kPlain, "taunt transfer throttle", "u8"},
    {112, H, kPlain, "taunt transfer throttle", "u16 u8"},
    {113, H, kRel, "Cheat applied", "u8"},
    {114, H, kRel, "Client confirm on taunt download", "u16 u8"},
    {115, C, kRel, "Play taunt", "u8"},
    {115, H, kRel, "Play taunt", "u16 u8"},
    {116, H, kRel, "Mine destroy", kSenders},
    {117, C, kRel, "Mine create", "u16 u16"},
    {117, H, kRel, "Mine create", "u16 u8 u16 u16"},
    {118, C, kPlain, "ragdoll copy state", kSenders},
    {119, C, kPlain, "join request by direct connection", "string u32 bool string string"},
    {120, H, kDirect, "join refused: version differs", "string"},
    {121, C, kPlain, "arrived in the lobby (plain form)", ""},
    {122, H, kPlain, "beach-ball push", "u16 u16 u8 s8 u8 u8 u8"},
    {123, H, kPlain, "beach-ball state", "u16 u16 s8 s8 u8 s16"},
    {124, H, kRel, "goal", "u16 bool u8 u16"},
    {125, H, kRel, "kick-off", ""},
    {126, H, kRel, "ball game state", "bool"},
    {127, H, kPlain, "beach ball saved", "u16 bool"},
    {128, C, kPlain, "client left: map not installed", ""},
    {128, H, kInMatch, "client left: map not installed", "u16"},
    {129, H, kRel, "winning team of a team match", "bool"},
    {130, H, kPlain, "console message", kSenders},
    {131, H, kRel, "console message to one client", kSenders},
    {132, H, kDirect, "join refused: banned", ""},
    {133, C, kPlain, "client left: game type not installed", ""},
    {133, H, kInMatch, "client left: game type not installed", "u16"},
    {134, H, kRel, "taunts allowed", ""},
    {135, C, kRel, "taunt titles", "string string string"},
    {135, H, kRel, "taunt titles", "u16 string string string"},
    {136, H, kDirect, "join refused: wrong password", ""},
    {137, H, kPlain, "per-frame host state", kSenders},
    {139, H, kPlain, "coordinates of every other player", kSenders},
    {140, C, kPlain, "taunt availability request", kSenders},
    {140, H, kPlain, "taunt availability", kSenders},
    {141, H, kPlain, "client list", kSenders},
    {142, H, kPlain, "lobby arrivals", kSenders},
    {143, H, kPlain, "arrival request attempt", "u8"},
    {144, H, kPlain, "per-frame host state", kSenders},
    {145, H, kPlain, "per-frame host events", kSenders},
    {146, C, kPlain, "emergency client update request", ""},
    {147, C, kPlain, "force start request", ""},
    {147, H, kPlain, "force start result", "u8"},
    {148, C, kRel, "respawn with revive flag", "u16 u16 u16 bool"},
    {148, H, kRel, "respawn with revive flag", "u16 u16 u16 bool"},
    {149, H, kPlain, "weapon-4 rounds of the other players", kSenders},
};

int CodeOf(const std::string& name) {
  static const struct {
    const char* name;
    int code;
  } kNames[] = {{"u8", kU8},   {"s8", kS8},     {"u16", kU16},      {"s16", kS16},
                {"u32", kU32}, {"bool", kBool}, {"string", kString}};
  for (const auto& n : kNames) {
    if (name == n.name) return n.code;
  }
  return kEnd;
}

// True when a zero byte lies in [from, size).
bool HasTerminator(const Value& buffer, int32_t from, int32_t size) {
  for (int32_t i = from; i < size; ++i) {
    if (Call(bi::buffer_peek, buffer, i, kU8).Int() == 0) return true;
  }
  return false;
}

}  // namespace

const std::vector<MessageLayout>& MessageTable() { return kTable; }

const MessageLayout* FindMessage(int type, Direction direction) {
  auto it = std::find_if(kTable.begin(), kTable.end(),
                         [&](const MessageLayout& m) { return m.type == type && m.direction == direction; });
  return it == kTable.end() ? nullptr : &*it;
}

std::vector<int> FieldCodes(const MessageLayout& layout) {
  std::vector<int> codes;
  if (layout.fields == nullptr) return codes;
  std::istringstream words(layout.fields);
  for (std::string word; words >> word;) codes.push_back(CodeOf(word));
  return codes;
}

int FieldWidth(int code) {
  switch (code) {
    case kU8:
    case kS8:
    case kBool:
      return 1;
    case kU16:
    case kS16:
      return 2;
    case kU32:
      return 4;
    default:
      return 0;
  }
}

bool ReadFields(const Value& buffer, int32_t size, const MessageLayout& layout, bool withReliableId,
                std::vector<Value>* out) {
  if (layout.fields == nullptr) return false;
  std::vector<int> codes = FieldCodes(layout);
  if (withReliableId) codes.push_back(kU8);
  // Check the whole message first, so a short datagram leaves nothing read.
  int32_t start = Tell(buffer);
  int32_t at = start;
  for (int code : codes) {
    if (code == kString) {
      if (!HasTerminator(buffer, at, size)) return false;
      while (Call(bi::buffer_peek, buffer, at, kU8).Int() != 0) ++at;
      ++at;
    } else {
      at += FieldWidth(code);
      if (at > size) return false;
    }
  }
  out->clear();
  for (int code : codes) out->push_back(Call(bi::buffer_read, buffer, code));
  return true;
}

}  // namespace game::net
