// The handlers of each dispatch section, and the checked reading they share.

#include <array>

#include "game/net_core/scripts.h"
#include "game/client_messages/client.h"
#include "game/common/lists.h"
#include "game/client_messages/scripts.h"
#include "game/common/resources.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"

namespace game::client {

namespace {

using net::From;
using net::Msg;

// The sections of the receive frame: on a map (not in the holding area), in
// the lobby (not in the holding area, with a roster), in any room, and while
// a join is pending.
bool InGame() { return !InstanceExists(obj::obj_holding_area) && InstanceExists(obj::obj_init_level); }
// The test does not ask for the lobby object, so it also holds on a map: with obj_init_level
// present, no holding area and four registry rows, both InGame and this are true. Chat, pings,
// kicks and departures therefore stay covered during a match, and LobbyOpen checks for
// obj_init_level itself to tell the two cases apart. With an empty registry it is false, so
// messages that fill the registry cannot depend on it.
bool Lobby() { return !InstanceExists(obj::obj_holding_area) && ListSize(Global(g::cl_comp_name)) > 0; }
// Looks only at the connected flag, not at the room. Join replies and browser answers share it, so
// both stop applying once the flag is set.
bool Joining() { return !IsSet(Global(g::connected)); }

// Rows come in two shapes. Route takes a handler whose second parameter is a message struct; a
// braced row names the message type itself, for handlers that get only the Incoming and read its
// parts themselves or need none. The second field says which sender is accepted, the third which
// section must hold. A null section means no room condition: Roster needs that, since it adds the
// first registry rows and sets a flag on obj_holding_area, where InGame and Lobby are both false.
// Two request types share ArrivedInGameRequest, so either one makes the client send its in-game
// state.
constexpr net::HandlerEntry kHandlers[] = {
    // on a map
    net::Route<HostInGame>(From::kBound, InGame),
    {Msg::kInGameStateRequest, From::kBound, InGame, ArrivedInGameRequest},
    {Msg::kArrivedInGameRequest, From::kBound, InGame, ArrivedInGameRequest},
    net::Route<PlayerStatistics>(From::kBound, InGame),
    net::Route<PlayerScore>(From::kBound, InGame),
    net::Route<PlayerWins>(From::kBound, InGame),
    net::Route<PlayerTeam>(From::kBound, InGame),
    net::Route<TeamScores>(From::kBound, InGame),
    net::Route<TeamDmScores>(From::kBound, InGame),
    net::Route<InitWarmup>(From::kBound, InGame),
    net::Route<InitGameplay>(From::kBound, InGame),
    net::Route<InitEndPlay>(From::kBound, InGame),
    net::Route<GameInProgress>(From::kBound, InGame),
    net::Route<NoPlayers>(From::kBound, InGame),
    net::Route<MatchClock>(From::kBound, InGame),
    net::Route<WinningTeam>(From::kBound, InGame),
    net::Route<WaitingCount>(From::kBound, InGame),
    net::Route<WeaponGrant>(From::kBound, InGame),
    {Msg::kConsoleToAll, From::kBound, InGame, WeaponGrantAmount},
    net::Route<Talking>(From::kBound, InGame),
    net::Route<PlayerName>(From::kBound, InGame),
    net::Route<PlayerColour>(From::kBound, InGame),
    net::Route<EnteredMap>(From::kBound, InGame),
    net::Route<LifeValue>(From::kBound, InGame),
    net::Route<ClientMessageConfirmed>(From::kBound, InGame),
    {Msg::kTauntsAllowed, From::kBound, InGame, TitlesRequest},
    net::Route<PlayerTitles>(From::kBound, InGame),
    net::Route<taunts::ClientPlayTaunt>(From::kBound, InGame),
    {Msg::kTauntQuery, From::kBound, InGame, taunts::ClientTauntAnswer},
    {Msg::kCrossbowRounds, From::kBound, InGame, CrossbowRounds},
    {Msg::kProjectileFired, From::kBound, InGame, ProjectileFired},
    {Msg::kFiredShots, From::kBound, InGame, FiredShots},
    {Msg::kFrameState, From::kBound, InGame, HitScanShots},
    {Msg::kAmmoDestroy, From::kBound, InGame, AmmoDestroyed},
    {Msg::kFrameEvents, From::kBound, InGame, BloodHits},
    {Msg::kFrameEventsFull, From::kBound, InGame, ExplosionHits},
    net::Route<Frag>(From::kBound, InGame),
    net::Route<ExplosionFrag>(From::kBound, InGame),
    net::Route<MineCreated>(From::kBound, InGame),
    net::Route<MineDestroyed>(From::kBound, InGame),
    net::Route<BallPushed>(From::kBound, InGame),
    net::Route<BallState>(From::kBound, InGame),
    net::Route<BallSaved>(From::kBound, InGame),
    net::Route<BallGoal>(From::kBound, InGame),
    {Msg::kKickOff, From::kBound, InGame, BallKickOff},
    net::Route<BallGameState>(From::kBound, InGame),
    {Msg::kNewVictim, From::kBound, InGame, NewVictim},
    net::Route<BaubleTime>(From::kBound, InGame),
    net::Route<BaubleExploded>(From::kBound, InGame),
    net::Route<PieDropped>(From::kBound, InGame),
    net::Route<PieClaimed>(From::kBound, InGame),
    net::Route<PieTime>(From::kBound, InGame),
    net::Route<TreeDropped>(From::kBound, InGame),
    net::Route<TreeClaimed>(From::kBound, InGame),
    net::Route<TreeReturned>(From::kBound, InGame),
    net::Route<TreeScored>(From::kBound, InGame),
    net::Route<TreeUpdate>(From::kBound, InGame),
    net::Route<ParachuteSpawn>(From::kBound, InGame),
    net::Route<ParachuteDestroy>(From::kBound, InGame),
    net::Route<Powerup>(From::kBound, InGame),
    net::Route<ParcelDestroy>(From::kBound, InGame),
    net::Route<ParcelCreate>(From::kBound, InGame),
    {Msg::kGifts, From::kBound, InGame, DropsInFlight},
    net::Route<CheatApplied>(From::kBound, InGame),
    {Msg::kRagdollStates, From::kBound, InGame, RagdollStates},
    {Msg::kRagdollState, From::kBound, InGame, RagdollState},
    {Msg::kFrameStateFull, From::kBound, InGame, PlayerStream},
    net::Route<PlayerState>(From::kBound, InGame),
    net::Route<OtherPlayerState>(From::kBound, InGame),
    net::Route<MinimalState>(From::kBound, InGame),
    {Msg::kOthersCoordinates, From::kBound, InGame, OthersCoordinates},
    net::Route<PlayerRespawn>(From::kBound, InGame),
    net::Route<PlayerRespawnRevive>(From::kBound, InGame),
    // in the lobby
    net::Route<Kicked>(From::kBound, Lobby),
    net::Route<OtherKicked>(From::kBound, Lobby),
    {Msg::kPingRequest, From::kBound, Lobby, PingRequest},
    {Msg::kPingList, From::kBound, Lobby, PingList},
    net::Route<ChatLine>(From::kBound, Lobby),
    {Msg::kHostLeft, From::kBound, Lobby, HostLeft},
    net::Route<ClientLeft>(From::kBound, Lobby),
    net::Route<HostReady>(From::kBound, Lobby),
    net::Route<PlayerReady>(From::kBound, Lobby),
    net::Route<HostText>(From::kBound, Lobby),
    {Msg::kLobbyRetransmit, From::kBound, Lobby, LobbyOpen},
    net::Route<LeftMissingMap>(From::kBound, Lobby),
    {Msg::kBannedHere, From::kBound, Lobby, BannedHere},
    net::Route<OtherBanned>(From::kBound, Lobby),
    net::Route<LeftMissingGameType>(From::kBound, Lobby),
    {Msg::kSetup, From::kBound, Lobby, SetupAnnounced},
    {Msg::kLobbyObject, From::kBound, Lobby, Countdown},
    net::Route<MapStart>(From::kBound, Lobby),
    // in any room
    net::Route<PlayerJoined>(From::kBound, nullptr),
    net::Route<RosterSize>(From::kBound, nullptr),
    {Msg::kClientList, From::kBound, nullptr, Roster},
    {Msg::kLobbyArrivals, From::kBound, nullptr, LobbyArrivals},
    net::Route<ForceStartResult>(From::kBound, nullptr),
    {Msg::kSetupQuiet, From::kBound, nullptr, SetupForThisClient},
    net::Route<taunts::ClientChunkRequest>(From::kBound, nullptr),
    {Msg::kTauntChunk, From::kBound, nullptr, taunts::ClientChunk},
    net::Route<taunts::ClientAvailable>(From::kBound, nullptr),
    net::Route<taunts::ClientBusy>(From::kBound, nullptr),
    {Msg::kTauntDownloaded, From::kBound, nullptr, taunts::ClientClipHeld},
    // replies to a join request
    net::Route<JoinAccepted>(From::kJoinTarget, Joining),
    {Msg::kServerFull, From::kJoinTarget, Joining, ServerFull},
    net::Route<JoinAcceptedInMatch>(From::kJoinTarget, Joining),
    net::Route<PasswordVerdict>(From::kAnyone, Joining),
    net::Route<WrongVersion>(From::kJoinTarget, Joining),
    {Msg::kJoinBanned, From::kJoinTarget, Joining, Banned},
    {Msg::kWrongPassword, From::kJoinTarget, Joining, WrongPassword},
    // the server browser's answers
    net::Route<ServerDescription>(From::kAnyone, Joining),
    {Msg::kBrowserPingAnswer, From::kAnyone, Joining, ServerPingAnswer},
    net::Route<PunchFromHost>(From::kAnyone, Joining),
};

}  // namespace

// The span points into the constant table, which lasts as long as the program, so a caller may
// keep it; nothing is copied. A new handler is reachable through here only after it has a row in
// the table.
std::span<const net::HandlerEntry> ClientHandlers() { return kHandlers; }

// Both sides must be numbers before Same is asked, so a text or an undefined value never matches,
// not even another undefined one. Handlers use it to recognise this copy's own player, and a
// computer number that is not set yet then counts as somebody else's.
bool SameNumber(const Value& a, const Value& b) { return a.IsNumber() && b.IsNumber() && Same(a, b); }

// Text and undefined values both become 0, and text is not parsed: the string "12" gives 0, not
// 12. A caller cannot tell a missing value from a real 0.
double NumberOr0(const Value& value) { return value.IsNumber() ? value.Real() : 0; }

// Only looks the player up and never creates one, unlike Instance in positions.cpp, which makes
// missing players and returns 0 on failure. Callers here must test IsUndefined before they use the
// result as a target, as the notice handlers do.
Value PlayerInstance(const Value& computer) {
  Value player = Get_Instance_From_Comp_Name({computer});
  // Turns the registry's "none" results into one undefined value: 0 or -1 comes back undefined,
  // while a positive id is passed on unchanged.
  return player > 0 ? player : Value();
}

}  // namespace game::client
