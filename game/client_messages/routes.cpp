// The handlers of each dispatch section, and the checked reading they share.

#include <array>

#include "game/client_messages/client.h"
#include "game/common/lists.h"
#include "game/client_messages/scripts.h"
#include "game/common/resources.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/ragdoll_effects/copies.h"
#include "game/taunts/transfer.h"
#include "game/utilities_registry/scripts.h"

namespace game::client {

namespace {

using net::From;
using net::Msg;

// The sections of the receive frame: on a map (not in the holding area), in
// the lobby (not in the holding area, with a roster), in any room, and while
// a join is pending.
bool InGame() { return !InstanceExists(obj::obj_holding_area) && InstanceExists(obj::obj_init_level); }
bool Lobby() { return !InstanceExists(obj::obj_holding_area) && ListSize(Global(g::cl_comp_name)) > 0; }
bool Joining() { return NumberOr0(Global(g::connected)) <= 0.5; }

constexpr net::HandlerEntry kHandlers[] = {
    // on a map
    {Msg::kHostInGame, From::kBound, InGame, HostInGame},
    {Msg::kInGameStateRequest, From::kBound, InGame, ArrivedInGameRequest},
    {Msg::kArrivedInGameRequest, From::kBound, InGame, ArrivedInGameRequest},
    {Msg::kClientListRow, From::kBound, InGame, PlayerStatistics},
    {Msg::kPlayerScore, From::kBound, InGame, PlayerScore},
    {Msg::kPlayerWins, From::kBound, InGame, PlayerWins},
    {Msg::kPlayerTeam, From::kBound, InGame, PlayerTeam},
    {Msg::kTeamScores, From::kBound, InGame, TeamScores},
    {Msg::kTeamDmScores, From::kBound, InGame, TeamDmScores},
    {Msg::kInitWarmup, From::kBound, InGame, InitWarmup},
    {Msg::kInitGameplay, From::kBound, InGame, InitGameplay},
    {Msg::kInitEndplay, From::kBound, InGame, InitEndPlay},
    {Msg::kGameInProgress, From::kBound, InGame, GameInProgress},
    {Msg::kNoPlayers, From::kBound, InGame, NoPlayers},
    {Msg::kMatchClock, From::kBound, InGame, MatchClock},
    {Msg::kWinningTeam, From::kBound, InGame, WinningTeam},
    {Msg::kArrivalAttempt, From::kBound, InGame, WaitingCount},
    {Msg::kWeaponGrant, From::kBound, InGame, WeaponGrant},
    {Msg::kConsoleToAll, From::kBound, InGame, WeaponGrantAmount},
    {Msg::kTalking, From::kBound, InGame, Talking},
    {Msg::kPlayerName, From::kBound, InGame, PlayerName},
    {Msg::kPlayerColour, From::kBound, InGame, PlayerColour},
    {Msg::kEnteredMap, From::kBound, InGame, EnteredMap},
    {Msg::kLifeValue, From::kBound, InGame, LifeValue},
    {Msg::kConfirmation, From::kBound, InGame, ClientMessageConfirmed},
    {Msg::kTauntsAllowed, From::kBound, InGame, TitlesRequest},
    {Msg::kTauntTitles, From::kBound, InGame, PlayerTitles},
    {Msg::kPlayTaunt, From::kBound, InGame, taunts::ClientPlayTaunt},
    {Msg::kTauntQuery, From::kBound, InGame, taunts::ClientTauntAnswer},
    {Msg::kCrossbowRounds, From::kBound, InGame, CrossbowRounds},
    {Msg::kProjectileFired, From::kBound, InGame, ProjectileFired},
    {Msg::kFrameState, From::kBound, InGame, HitScanShots},
    {Msg::kAmmoDestroy, From::kBound, InGame, AmmoDestroyed},
    {Msg::kFrameEvents, From::kBound, InGame, BloodHits},
    {Msg::kFrameEventsFull, From::kBound, InGame, ExplosionHits},
    {Msg::kFrag, From::kBound, InGame, Frag},
    {Msg::kExplosionFrag, From::kBound, InGame, ExplosionFrag},
    {Msg::kMineCreate, From::kBound, InGame, MineCreated},
    {Msg::kMineDestroy, From::kBound, InGame, MineDestroyed},
    {Msg::kBallPush, From::kBound, InGame, BallPushed},
    {Msg::kBallState, From::kBound, InGame, BallState},
    {Msg::kBallSaved, From::kBound, InGame, BallSaved},
    {Msg::kGoal, From::kBound, InGame, BallGoal},
    {Msg::kKickOff, From::kBound, InGame, BallKickOff},
    {Msg::kBallGameState, From::kBound, InGame, BallGameState},
    {Msg::kNewVictim, From::kBound, InGame, NewVictim},
    {Msg::kBaubleTime, From::kBound, InGame, BaubleTime},
    {Msg::kCombust, From::kBound, InGame, BaubleExploded},
    {Msg::kPieDropped, From::kBound, InGame, PieDropped},
    {Msg::kPieClaimed, From::kBound, InGame, PieClaimed},
    {Msg::kPieTime, From::kBound, InGame, PieTime},
    {Msg::kTreeDropped, From::kBound, InGame, TreeDropped},
    {Msg::kTreeClaimed, From::kBound, InGame, TreeClaimed},
    {Msg::kTreeReturned, From::kBound, InGame, TreeReturned},
    {Msg::kTreeScored, From::kBound, InGame, TreeScored},
    {Msg::kTreeUpdate, From::kBound, InGame, TreeUpdate},
    {Msg::kParachuteSpawn, From::kBound, InGame, ParachuteSpawn},
    {Msg::kParachuteDestroy, From::kBound, InGame, ParachuteDestroy},
    {Msg::kPowerup, From::kBound, InGame, Powerup},
    {Msg::kParcelDestroy, From::kBound, InGame, ParcelDestroy},
    {Msg::kParcelCreate, From::kBound, InGame, ParcelCreate},
    {Msg::kGifts, From::kBound, InGame, DropsInFlight},
    {Msg::kCheatApplied, From::kBound, InGame, CheatApplied},
    {Msg::kRagdollStates, From::kBound, InGame, RagdollStates},
    {Msg::kFrameStateFull, From::kBound, InGame, PlayerStream},
    {Msg::kPlayerState, From::kBound, InGame, PlayerState},
    {Msg::kOtherPlayerState, From::kBound, InGame, OtherPlayerState},
    {Msg::kMinimalState, From::kBound, InGame, MinimalState},
    {Msg::kOthersCoordinates, From::kBound, InGame, OthersCoordinates},
    {Msg::kRespawn, From::kBound, InGame, PlayerRespawn},
    {Msg::kRespawnRevive, From::kBound, InGame, PlayerRespawnRevive},
    // in the lobby
    {Msg::kKicked, From::kBound, Lobby, Kicked},
    {Msg::kOtherKicked, From::kBound, Lobby, OtherKicked},
    {Msg::kPingRequest, From::kBound, Lobby, PingRequest},
    {Msg::kPingList, From::kBound, Lobby, PingList},
    {Msg::kChatRelay, From::kBound, Lobby, ChatLine},
    {Msg::kHostLeft, From::kBound, Lobby, HostLeft},
    {Msg::kClientLeft, From::kBound, Lobby, ClientLeft},
    {Msg::kHostReady, From::kBound, Lobby, HostReady},
    {Msg::kReadyRelay, From::kBound, Lobby, PlayerReady},
    {Msg::kNotice, From::kBound, Lobby, HostText},
    {Msg::kLobbyRetransmit, From::kBound, Lobby, LobbyOpen},
    {Msg::kLeftMissingMap, From::kBound, Lobby, LeftMissingMap},
    {Msg::kBannedHere, From::kBound, Lobby, BannedHere},
    {Msg::kOtherBanned, From::kBound, Lobby, OtherBanned},
    {Msg::kLeftMissingGameType, From::kBound, Lobby, LeftMissingGameType},
    {Msg::kSetup, From::kBound, Lobby, SetupAnnounced},
    {Msg::kLobbyObject, From::kBound, Lobby, Countdown},
    {Msg::kMatchInfo, From::kBound, Lobby, MapStart},
    // in any room
    {Msg::kRosterRow, From::kBound, nullptr, PlayerJoined},
    {Msg::kPlayerCount, From::kBound, nullptr, RosterSize},
    {Msg::kClientList, From::kBound, nullptr, Roster},
    {Msg::kLobbyArrivals, From::kBound, nullptr, LobbyArrivals},
    {Msg::kForceStart, From::kBound, nullptr, ForceStartResult},
    {Msg::kSetupQuiet, From::kBound, nullptr, SetupForThisClient},
    {Msg::kTauntChunkRequest, From::kBound, nullptr, taunts::ClientChunkRequest},
    {Msg::kTauntChunk, From::kBound, nullptr, taunts::ClientChunk},
    {Msg::kTauntSlots, From::kBound, nullptr, taunts::ClientAvailable},
    {Msg::kTauntThrottle, From::kBound, nullptr, taunts::ClientBusy},
    {Msg::kTauntDownloaded, From::kBound, nullptr, taunts::ClientClipHeld},
    // replies to a join request
    {Msg::kJoinAccepted, From::kJoinTarget, Joining, JoinAccepted},
    {Msg::kServerFull, From::kJoinTarget, Joining, ServerFull},
    {Msg::kJoinAcceptedInMatch, From::kJoinTarget, Joining, JoinAcceptedInMatch},
    {Msg::kPasswordCheck, From::kAnyone, Joining, PasswordVerdict},
    {Msg::kWrongVersion, From::kJoinTarget, Joining, WrongVersion},
    {Msg::kJoinBanned, From::kJoinTarget, Joining, Banned},
    {Msg::kWrongPassword, From::kJoinTarget, Joining, WrongPassword},
    // the server browser's answers
    {Msg::kServerInfo, From::kAnyone, Joining, ServerDescription},
    {Msg::kBrowserPingAnswer, From::kAnyone, Joining, ServerPingAnswer},
    {Msg::kPunchHost, From::kAnyone, Joining, PunchFromHost},
};

}  // namespace

std::span<const net::HandlerEntry> ClientHandlers() { return kHandlers; }

bool SameNumber(const Value& a, const Value& b) { return a.IsNumber() && b.IsNumber() && net::Same(a, b); }

double NumberOr0(const Value& value) { return value.IsNumber() ? value.Real() : 0; }

bool ReadLayout(const Incoming& in, const char* fields, std::vector<Value>* out) {
  net::MessageLayout layout{in.type, net::Direction::kHostToClient, net::Delivery::kPlain, "", fields};
  return net::ReadFields(in.buffer, in.size, layout, false, out);
}

bool ReadEntries(const Incoming& in, const Value& count, const char* layout, std::vector<std::vector<Value>>* out) {
  for (int i = 0; i < count.Int(); ++i) {
    std::vector<Value> entry;
    if (!ReadLayout(in, layout, &entry)) return false;
    out->push_back(std::move(entry));
  }
  return true;
}

Value PlayerInstance(const Value& computer) {
  Value player = Get_Instance_From_Comp_Name({computer});
  return player > 0 ? player : Value();
}

void SendBare(int type) {
  Self(v::msg_args) = 0;
  Send_Message_To_Host({type});
}

}  // namespace game::client
