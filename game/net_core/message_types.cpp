#include "game/net_core/message_types.h"

#include <algorithm>
#include <array>
#include <memory>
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
#define M(name) Id(Msg::k##name)

const std::vector<MessageLayout> kTable = {
    {M(BrowserPing), C, kPlain, "server-browser ping", "u16"},
    {M(ServerInfo), H, kDirect, "server information", "string gametype string u8 u8 string bool"},
    {M(JoinListed), C, kPlain, "join request from a listed server", "u16 string u16 u32 bool string"},
    {M(ArrivedInLobby), C, kPlain, "arrived in the lobby", "u16"},
    {M(BrowserPingAnswer), H, kDirect, "browser ping answer", ""},
    {M(ServerInfoProbe), C, kPlain, "server-information probe", ""},
    {M(JoinAccepted), H, kDirect, "join accepted, host in the lobby", "computer bool u8"},
    {M(ServerFull), H, kDirect, "join refused: server full", ""},
    {M(RemovalRequest), C, kPlain, "removal request", "u16 u32"},
    {M(RemovalAcknowledged), H, kShort, "removal acknowledged", ""},
    {M(RemovalUnlisted), H, kShort, "removal request of an unlisted client", ""},
    {M(RosterRow), H, kPlain, "roster row", "u16 string u16 u8 u32 bool bool"},
    {M(Kicked), H, kInMatch, "Kicked", "string"},
    {M(OtherKicked), H, kInMatch, "Other player kicked", "string u16"},
    {M(Heartbeat), C, kPlain, "heartbeat", ""},
    {M(PingRequest), H, kPlain, "ping request", ""},
    {M(PingAnswer), C, kPlain, "ping answer", ""},
    {M(PingList), H, kPlain, "ping list", kSenders},
    {M(ChatRelay), H, kPlain, "chat line relayed by the host", "u16 string"},
    {M(Chat), C, kPlain, "chat line of a client", "string"},
    {M(HostLeft), H, kPlain, "host has left the game", kSenders},
    {M(ClientLeaving), C, kPlain, "Client leaving", ""},
    {M(ClientLeft), H, kInMatch, "Client left", "u16"},
    {M(Setup), H, kPlain, "game set-up", kSenders},
    {M(SetupQuiet), H, kPlain, "game set-up without notice", kSenders},
    {M(SetupRequest), C, kPlain, "game set-up request", ""},
    {M(HostReady), H, kPlain, "host ready state", "bool"},
    {M(LobbyObject), H, kPlain, "lobby object message", kSenders},
    {M(MatchInfo), H, kRel, "match information", "u8 string u8 u8"},
    {M(ReadyState), C, kPlain, "ready state", "bool"},
    {M(ReadyRelay), H, kPlain, "ready state relay", "u16 bool"},
    {M(PlayerState), C, kPlain, "player position and state", kSenders},
    {M(PlayerState), H, kPlain, "full player state", "u16 coord coord bool u8 weapon s8 s8 bool u8"},
    {M(HostInGame), C, kPlain, "host in-game state request", ""},
    {M(HostInGame), H, kPlain, "host in-game state", "bool"},
    {M(ProjectileFired), C, kPlain, "projectile weapon fired", "u8 u8"},
    {M(ProjectileFired), H, kPlain, "weapon fired", kSenders},
    {M(ProjectileHit), H, kPlain, "projectile hit", "u16 coord coord u16 u16 u8 u8"},
    {M(ProjectileKill), H, kPlain, "projectile kill", "u16 coord coord u16 u16 u8 u8"},
    {M(FrameState), H, kPlain, "per-frame host state", kSenders},
    {M(InstantFired), C, kPlain, "instant-bullet weapon fired", "u8"},
    {M(Respawn), C, kRel, "Player respawn", "u16 coord coord"},
    {M(Respawn), H, kRel, "Player respawn", "u16 coord coord"},
    {M(ParachuteSpawn), H, kRel, "Parachute spawn", "u8 item u8 coord"},
    {M(ParachuteDestroy), H, kRel, "Parachute destroy", "u8 bool u16 coord coord item"},
    {M(Powerup), H, kRel, "Player powerup", "item coord coord u8"},
    {M(AmmoDestroy), H, kPlain, "Ammo destroy", kSenders},
    {M(Frag), H, kRel, "Frag message", "u16 u16 damage bool u8 bool s8 u8"},
    {M(FrameEvents), H, kPlain, "per-frame host events", kSenders},
    {M(WarmupRequest), C, kPlain, "warm-up state request", ""},
    {M(Warmup), H, kPlain, "STATE: Warmup", "u8"},
    {M(InGame), C, kPlain, "Client in game", "bool"},
    {M(InGameStateRequest), H, kPlain, "in-game state request", ""},
    {M(ArrivedInGameRequest), H, kPlain, "arrived-in-game request", ""},
    {M(AllArrived), H, kPlain, "all clients arrived", ""},
    {M(InitWarmup), H, kRel, "STATE: Init warmup", "choice"},
    {M(InitGameplay), H, kRel, "STATE: Init gameplay", "choice"},
    {M(InitEndplay), H, kRel, "STATE: Init endplay", "u16 u16 bool"},
    {M(MinimalState), C, kPlain, "minimal player state", "bool u8 weapon s8 s8 bool"},
    {M(MinimalState), H, kPlain, "minimal player state", "u16 bool u8 weapon s8 s8 bool"},
    {M(TeamScoreRequest), C, kPlain, "team score request", "u16"},
    {M(ExplosionFrag), H, kRel, "Explosion frag", "u16 u16 damage s8 u8 bool u8 u8"},
    {M(JoinAcceptedInMatch), H, kDirect, "join accepted, host in a match", "computer bool u8"},
    {M(PlayerCount), C, kPlain, "player count request", ""},
    {M(PlayerCount), H, kPlain, "player count", "u8"},
    {M(GameInProgress), H, kRel, "STATE: Game in progress", "u8 u32 bool"},
    {M(ClientListRow), H, kPlain, "client list row", "u16 u16 u8 u16 u16 u16 bool"},
    {M(NewVictim), H, kRel, "SUBGAME: New victim", kSenders},
    {M(NoPlayers), H, kRel, "SUBGAME: No players", "u8"},
    {M(TreeDropped), H, kRel, "SUBGAME: Tree dropped", "u16 u16 bool"},
    {M(TreeClaimed), H, kRel, "SUBGAME: Tree claimed", "u16 bool"},
    {M(TreeReturned), H, kRel, "SUBGAME: Tree returned", "u16 bool"},
    {M(TreeScored), H, kRel, "SUBGAME: Tree scored", "u16 bool"},
    {M(PlayerScore), H, kPlain, "player score", "u16 u32"},
    {M(PlayerWins), H, kEither, "SUBGAME: Player wins", "u16 u16"},
    {M(PlayerTeam), C, kRel, "Player team", "team"},
    {M(PlayerTeam), H, kRel, "Player team", "u16 team"},
    {M(TreeUpdate), H, kRel, "SUBGAME: Tree update", "u16 u16 u16 bool s8 s8"},
    {M(TeamScores), H, kPlain, "SUBGAME: Team scores", "u16 u16"},
    {M(TeamDmScores), H, kRel, "SUBGAME: Team DM scores", "u16 u16 bool"},
    {M(BaubleTime), H, kRel, "SUBGAME: Bauble time", "u16 u8"},
    {M(Combust), H, kRel, "SUBGAME: Frag player [combust]", "computer damage"},
    {M(WeaponGrant), H, kPlain, "weapon or ammunition grant", "weapon"},
    {M(ConsoleToAll), H, kRel, "console message to every client", kSenders},
    {M(PieDropped), H, kRel, "SUBGAME: Pie dropped", "u16 u16"},
    {M(PieClaimed), H, kRel, "SUBGAME: Pie claimed", "u16"},
    {M(PieTime), H, kRel, "SUBGAME: Pie time", "u16 u16"},
    {M(PunchHost), H, kPlain, "punch-through, host side", "u8"},
    {M(PunchClient), C, kPlain, "punch-through, client side", "u8"},
    {M(OtherPlayerState), H, kPlain, "full state of one other player", "u16 coord coord bool u8 weapon s8 s8 bool u8 u8"},
    {M(HoldingAnnouncement), C, kPlain, "holding-area announcement", "u16 bool bool bool string string string"},
    {M(LanDiscovery), C, kPlain, "LAN discovery", "u16"},
    {M(Notice), H, kPlain, "notice line to the other clients", "u8 string"},
    {M(Talking), C, kPlain, "player talking", "bool"},
    {M(Talking), H, kPlain, "player talking", "u16 bool"},
    {M(LobbyRetransmit), H, kPlain, "lobby retransmit", kSenders},
    {M(PlayerName), C, kRel, "Player name", "string"},
    {M(PlayerName), H, kRel, "Player name", "u16 string"},
    {M(PlayerColour), C, kRel, "Player color", "u32"},
    {M(PlayerColour), H, kRel, "Player color", "u16 u32"},
    {M(EnteredMap), H, kRel, "A client entered map", "u16"},
    {M(LifeValue), H, kPlain, "star prop message", kSenders},
    {M(PasswordCheck), C, kPlain, "password check", "u8 string"},
    {M(PasswordCheck), H, kDirect, "password check answer", "u8 bool"},
    {M(ParcelDestroy), H, kRel, "Parcel destroy", "u8 u16 coord coord item"},
    {M(ParcelCreate), H, kRel, "Parcel create", "u8 u8 coord coord"},
    {M(Gifts), H, kPlain, "gifts on the map", kSenders},
    {M(Confirmation), C, kPlain, "confirmation of a reliable message", "u16"},
    {M(Confirmation), H, kPlain, "confirmation of a reliable message", "u8"},
    {M(MatchClock), H, kPlain, "match clock of one player", "u16 u8 u8"},
    {M(TauntChunkRequest), C, kPlain, "taunt chunk request", "u16 slot u16"},
    {M(TauntChunkRequest), H, kPlain, "taunt chunk request", "slot u16"},
    {M(TauntChunk), C, kPlain, "taunt file chunk", kSenders},
    {M(TauntChunk), H, kPlain, "taunt file chunk", kSenders},
    {M(TauntSlots), H, kPlain, "a client's taunt slots", "u16 bool bool bool"},
    {M(TauntThrottle), C, kPlain, "taunt transfer throttle", "slot"},
    {M(TauntThrottle), H, kPlain, "taunt transfer throttle", "u16 slot"},
    {M(CheatApplied), H, kRel, "Cheat applied", "u8"},
    {M(TauntDownloaded), H, kRel, "Client confirm on taunt download", "u16 slot"},
    {M(PlayTaunt), C, kRel, "Play taunt", "slot"},
    {M(PlayTaunt), H, kRel, "Play taunt", "u16 slot"},
    {M(MineDestroy), H, kRel, "Mine destroy", kSenders},
    {M(MineCreate), C, kRel, "Mine create", "coord coord"},
    {M(MineCreate), H, kRel, "Mine create", "u16 u8 coord coord"},
    {M(RagdollState), C, kPlain, "ragdoll copy state", kSenders},
    {M(JoinDirect), C, kPlain, "join request by direct connection", "string u32 bool string string"},
    {M(WrongVersion), H, kDirect, "join refused: version differs", "string"},
    {M(ArrivedInLobbyPlain), C, kPlain, "arrived in the lobby (plain form)", ""},
    {M(BallPush), H, kPlain, "beach-ball push", "u16 u16 u8 s8 u8 u8 damage"},
    {M(BallState), H, kPlain, "beach-ball state", "u16 u16 s8 s8 u8 s16"},
    {M(Goal), H, kRel, "goal", "u16 bool u8 u16"},
    {M(KickOff), H, kRel, "kick-off", ""},
    {M(BallGameState), H, kRel, "ball game state", "bool"},
    {M(BallSaved), H, kPlain, "beach ball saved", "u16 bool"},
    {M(LeftMissingMap), C, kPlain, "client left: map not installed", ""},
    {M(LeftMissingMap), H, kInMatch, "client left: map not installed", "u16"},
    {M(WinningTeam), H, kRel, "winning team of a team match", "bool"},
    {M(BannedHere), H, kPlain, "console message", kSenders},
    {M(OtherBanned), H, kRel, "console message to one client", kSenders},
    {M(JoinBanned), H, kDirect, "join refused: banned", ""},
    {M(LeftMissingGameType), C, kPlain, "client left: game type not installed", ""},
    {M(LeftMissingGameType), H, kInMatch, "client left: game type not installed", "u16"},
    {M(TauntsAllowed), H, kRel, "taunts allowed", ""},
    {M(TauntTitles), C, kRel, "taunt titles", "string string string"},
    {M(TauntTitles), H, kRel, "taunt titles", "u16 string string string"},
    {M(WrongPassword), H, kDirect, "join refused: wrong password", ""},
    {M(FrameStateFull), H, kPlain, "per-frame host state", kSenders},
    {M(OthersCoordinates), H, kPlain, "coordinates of every other player", kSenders},
    {M(TauntQuery), C, kPlain, "taunt availability request", kSenders},
    {M(TauntQuery), H, kPlain, "taunt availability", kSenders},
    {M(ClientList), H, kPlain, "client list", kSenders},
    {M(LobbyArrivals), H, kPlain, "lobby arrivals", kSenders},
    {M(ArrivalAttempt), H, kPlain, "arrival request attempt", "u8"},
    {M(RagdollStates), H, kPlain, "per-frame host state", kSenders},
    {M(FrameEventsFull), H, kPlain, "per-frame host events", kSenders},
    {M(EmergencyUpdate), C, kPlain, "emergency client update request", ""},
    {M(ForceStart), C, kPlain, "force start request", ""},
    {M(ForceStart), H, kPlain, "force start result", "u8"},
    {M(RespawnRevive), C, kRel, "respawn with revive flag", "u16 coord coord bool"},
    {M(RespawnRevive), H, kRel, "respawn with revive flag", "u16 coord coord bool"},
    {M(CrossbowRounds), H, kPlain, "weapon-4 rounds of the other players", kSenders},
};

#undef M

// The compiled layouts, by direction and type.
struct Compiled {
  std::array<std::array<std::unique_ptr<CompiledLayout>, 256>, 2> rows;
  std::vector<std::string> errors;
};

const Compiled& CompiledTable() {
  static const Compiled table = [] {
    Compiled c;
    for (const MessageLayout& m : kTable) {
      if (m.fields == nullptr || m.type < 0 || m.type > 255) continue;
      auto layout = std::make_unique<CompiledLayout>();
      if (!CompileLayout(m.fields, layout.get())) {
        c.errors.push_back("message " + std::to_string(m.type) + ": " + m.fields);
        continue;
      }
      c.rows[m.direction == Direction::kHostToClient ? 0 : 1][m.type] = std::move(layout);
    }
    return c;
  }();
  return table;
}

int BufferCode(Kind kind) {
  switch (kind) {
    case Kind::kS8:
      return kS8;
    case Kind::kU16:
    case Kind::kCoord:
    case Kind::kComputer:
      return kU16;
    case Kind::kS16:
      return kS16;
    case Kind::kU32:
      return kU32;
    case Kind::kS32:
      return 6;
    case Kind::kF32:
      return 8;
    case Kind::kBool:
      return kBool;
    case Kind::kString:
      return kString;
    default:
      return kU8;
  }
}

}  // namespace

const char* MessageName(int type) {
  switch (type) {
#define MESSAGE_ID(name, number) \
  case number:                   \
    return #name;
#include "game/net_core/message_ids.def"
#undef MESSAGE_ID
    default:
      return "";
  }
}

const CompiledLayout* CompiledFields(int type, Direction direction) {
  if (type < 0 || type > 255) return nullptr;
  return CompiledTable().rows[direction == Direction::kHostToClient ? 0 : 1][type].get();
}

bool CompileMessageTable(std::vector<std::string>* errors) {
  const Compiled& c = CompiledTable();
  if (errors) *errors = c.errors;
  return c.errors.empty();
}

const std::vector<MessageLayout>& MessageTable() { return kTable; }

const MessageLayout* FindMessage(int type, Direction direction) {
  auto it = std::find_if(kTable.begin(), kTable.end(),
                         [&](const MessageLayout& m) { return m.type == type && m.direction == direction; });
  return it == kTable.end() ? nullptr : &*it;
}

std::vector<int> FieldCodes(const MessageLayout& layout) {
  std::vector<int> codes;
  CompiledLayout compiled;
  if (layout.fields == nullptr) return codes;
  if (!CompileLayout(layout.fields, &compiled)) return {kEnd};
  for (Kind kind : compiled.kinds) codes.push_back(BufferCode(kind));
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
    case 6:
    case 8:
      return 4;
    default:
      return 0;
  }
}

bool ReadFields(const Value& buffer, int32_t size, const MessageLayout& layout, bool withReliableId,
                std::vector<Value>* out) {
  if (layout.fields == nullptr) return false;
  // A row of the table is compiled already; a layout made up by a handler
  // is compiled here.
  const bool inTable = &layout >= kTable.data() && &layout < kTable.data() + kTable.size();
  const CompiledLayout* compiled = inTable ? CompiledFields(layout.type, layout.direction) : nullptr;
  CompiledLayout own;
  if (compiled == nullptr) {
    if (!CompileLayout(layout.fields, &own)) return false;
    compiled = &own;
  }
  std::span<const uint8_t> bytes = BufferBytes(buffer);
  if (size < 0 || static_cast<size_t>(size) < bytes.size()) bytes = bytes.first(size < 0 ? 0 : size);
  int32_t start = Tell(buffer);
  if (start < 0) return false;
  ByteReader reader(bytes, static_cast<size_t>(start));
  std::vector<Value> values;
  if (ReadFields(&reader, *compiled, &values) != ReadStatus::kOk) return false;
  if (withReliableId) {
    uint8_t id = reader.U8();
    if (!reader.ok()) return false;
    values.push_back(id);
  }
  Seek(buffer, static_cast<int32_t>(reader.position()));
  *out = std::move(values);
  return true;
}

}  // namespace game::net
