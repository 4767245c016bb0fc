// What the client's message handlers share: the host datagram being handled
// and the dispatch tables of the four sections of the receive frame.
#pragma once

#include <span>
#include <vector>

#include "game/common/game.h"
#include "game/net_core/dispatch.h"

namespace game::client {

// The host datagram being handled, its fields read by the dispatch
// (game/net_core/dispatch.h).
using Incoming = net::Message;

// Where a message type is handled: on a map, in the lobby, in any room, or
// while a join is negotiated (from any sender).
enum class Section { kIgnored, kInGame, kLobby, kCommon, kJoin };

// The section of every type the client takes; kIgnored for the others.
Section SectionOf(int type);

// The handler rows built so far, one per type, each in its type's section.
std::span<const net::HandlerEntry> ClientHandlers();

}  // namespace game::client

namespace game::client {

// Numbers equal within the value tolerance; false when either is not a
// number (a field not set yet, a text), never a type error.
bool SameNumber(const Value& a, const Value& b);
// The value as a number, 0 for anything that is not one.
double NumberOr0(const Value& value);

// A player's live instance, or no value when the number has none.
Value PlayerInstance(const Value& computer);

// The handlers of the small lobby messages and of the arrived-in-game
// request.
void PingRequest(const Incoming& in);
void PingList(const Incoming& in);
void ChatLine(const Incoming& in, const net::from_host::ChatRelay& m);
void HostReady(const Incoming& in, const net::from_host::HostReady& m);
void PlayerReady(const Incoming& in, const net::from_host::ReadyRelay& m);
void HostText(const Incoming& in, const net::from_host::Notice& m);
void ForceStartResult(const Incoming& in, const net::from_host::ForceStart& m);
void ArrivedInGameRequest(const Incoming& in);

// The server browser's answers before a join.
void ServerDescription(const Incoming& in, const net::from_host::ServerInfo& m);
void ServerPingAnswer(const Incoming& in);
void PunchFromHost(const Incoming& in, const net::from_host::PunchHost& m);

// The game set-up and the start of a map.
void SetupAnnounced(const Incoming& in);
void SetupForThisClient(const Incoming& in);
void Countdown(const Incoming& in);
void MapStart(const Incoming& in, const net::from_host::MatchInfo& m);

// Player notices on a map.
void HostInGame(const Incoming& in, const net::from_host::HostInGame& m);
void Talking(const Incoming& in, const net::from_host::Talking& m);
void PlayerName(const Incoming& in, const net::from_host::PlayerName& m);
void PlayerColour(const Incoming& in, const net::from_host::PlayerColour& m);
void EnteredMap(const Incoming& in, const net::from_host::EnteredMap& m);
void LifeValue(const Incoming& in, const net::from_host::LifeValue& m);

// Supply drops, their stars and grants, and the catch-up list of drops.
void ParachuteSpawn(const Incoming& in, const net::from_host::ParachuteSpawn& m);
void ParachuteDestroy(const Incoming& in, const net::from_host::ParachuteDestroy& m);
void ParcelCreate(const Incoming& in, const net::from_host::ParcelCreate& m);
void ParcelDestroy(const Incoming& in, const net::from_host::ParcelDestroy& m);
void Powerup(const Incoming& in, const net::from_host::Powerup& m);
void CheatApplied(const Incoming& in, const net::from_host::CheatApplied& m);
void DropsInFlight(const Incoming& in);

// The roster.
void Roster(const Incoming& in);
void LobbyArrivals(const Incoming& in);
void RosterSize(const Incoming& in, const net::from_host::PlayerCount& m);
void LobbyOpen(const Incoming& in);
void PlayerJoined(const Incoming& in, const net::from_host::RosterRow& m);

// Departures.
void Kicked(const Incoming& in, const net::from_host::Kicked& m);
void OtherKicked(const Incoming& in, const net::from_host::OtherKicked& m);
void HostLeft(const Incoming& in);
void ClientLeft(const Incoming& in, const net::from_host::ClientLeft& m);
void LeftMissingMap(const Incoming& in, const net::from_host::LeftMissingMap& m);
void LeftMissingGameType(const Incoming& in, const net::from_host::LeftMissingGameType& m);
void BannedHere(const Incoming& in);
void OtherBanned(const Incoming& in, const net::from_host::OtherBanned& m);

// The host's ragdoll copies' poses: 144, every copy's, and 118, one copy's.
void RagdollStates(const Incoming& in);
void RagdollState(const Incoming& in);

// Statistics.
void PlayerStatistics(const Incoming& in, const net::from_host::ClientListRow& m);
void PlayerScore(const Incoming& in, const net::from_host::PlayerScore& m);
void PlayerWins(const Incoming& in, const net::from_host::PlayerWins& m);
void PlayerTeam(const Incoming& in, const net::from_host::PlayerTeam& m);
void TeamScores(const Incoming& in, const net::from_host::TeamScores& m);
void TeamDmScores(const Incoming& in, const net::from_host::TeamDmScores& m);

// Match phases.
void InitWarmup(const Incoming& in, const net::from_host::InitWarmup& m);
void InitGameplay(const Incoming& in, const net::from_host::InitGameplay& m);
void InitEndPlay(const Incoming& in, const net::from_host::InitEndplay& m);
void GameInProgress(const Incoming& in, const net::from_host::GameInProgress& m);
void NoPlayers(const Incoming& in, const net::from_host::NoPlayers& m);
void MatchClock(const Incoming& in, const net::from_host::MatchClock& m);
void WinningTeam(const Incoming& in, const net::from_host::WinningTeam& m);
void WaitingCount(const Incoming& in, const net::from_host::ArrivalAttempt& m);

// Taunt titles and the host's confirmations.
void ClientMessageConfirmed(const Incoming& in, const net::from_host::Confirmation& m);
void TitlesRequest(const Incoming& in);
void PlayerTitles(const Incoming& in, const net::from_host::TauntTitles& m);

// Weapon supply.
void WeaponGrant(const Incoming& in, const net::from_host::WeaponGrant& m);
void WeaponGrantAmount(const Incoming& in);

// Hit batches of the host (hit_events.cpp).
void AmmoDestroyed(const Incoming& in);
// 38: one projectile shot of any player, replayed in this copy's table.
void ProjectileFired(const Incoming& in);
// 138: the shots of one frame; this copy's own takes the host's id.
void FiredShots(const Incoming& in);
// 41: the frame's hit-scan shots, each replayed as a local shot instance.
void HitScanShots(const Incoming& in);
void BloodHits(const Incoming& in);
void ExplosionHits(const Incoming& in);
void Frag(const Incoming& in, const net::from_host::Frag& m);
void ExplosionFrag(const Incoming& in, const net::from_host::ExplosionFrag& m);

// Player states and respawns of the host (positions.cpp).
void PlayerStream(const Incoming& in);
void PlayerState(const Incoming& in, const net::from_host::PlayerState& m);
void OtherPlayerState(const Incoming& in, const net::from_host::OtherPlayerState& m);
void MinimalState(const Incoming& in, const net::from_host::MinimalState& m);
void OthersCoordinates(const Incoming& in);
void PlayerRespawn(const Incoming& in, const net::from_host::Respawn& m);
void PlayerRespawnRevive(const Incoming& in, const net::from_host::RespawnRevive& m);
// Mine messages of the host (mines.cpp).
void MineCreated(const Incoming& in, const net::from_host::MineCreate& m);
void MineDestroyed(const Incoming& in, const net::from_host::MineDestroy& m);
void CrossbowRounds(const Incoming& in);

// Beach-ball messages of the host (beachball.cpp).
void BallPushed(const Incoming& in, const net::from_host::BallPush& m);
void BallState(const Incoming& in, const net::from_host::BallState& m);
void BallSaved(const Incoming& in, const net::from_host::BallSaved& m);
void BallGoal(const Incoming& in, const net::from_host::Goal& m);
void BallKickOff(const Incoming& in);
void BallGameState(const Incoming& in, const net::from_host::BallGameState& m);

// Holder-game and tree messages of the host (game_modes.cpp).
void NewVictim(const Incoming& in);
void BaubleTime(const Incoming& in, const net::from_host::BaubleTime& m);
void BaubleExploded(const Incoming& in, const net::from_host::Combust& m);
void PieDropped(const Incoming& in, const net::from_host::PieDropped& m);
void PieClaimed(const Incoming& in, const net::from_host::PieClaimed& m);
void PieTime(const Incoming& in, const net::from_host::PieTime& m);
void TreeDropped(const Incoming& in, const net::from_host::TreeDropped& m);
void TreeClaimed(const Incoming& in, const net::from_host::TreeClaimed& m);
void TreeReturned(const Incoming& in, const net::from_host::TreeReturned& m);
void TreeScored(const Incoming& in, const net::from_host::TreeScored& m);
void TreeUpdate(const Incoming& in, const net::from_host::TreeUpdate& m);

// The replies to a join request and to a password check.
void JoinAccepted(const Incoming& in, const net::from_host::JoinAccepted& m);
void JoinAcceptedInMatch(const Incoming& in, const net::from_host::JoinAcceptedInMatch& m);
void ServerFull(const Incoming& in);
void Banned(const Incoming& in);
void WrongPassword(const Incoming& in);
void WrongVersion(const Incoming& in, const net::from_host::WrongVersion& m);
void PasswordVerdict(const Incoming& in, const net::from_host::PasswordCheck& m);

}  // namespace game::client

// The peer clip transfer's handlers of this side's table, written with the
// taunts (game/taunts/transfer_control.cpp).
namespace game::taunts {
// On a client, from its host: a request for a chunk of this copy's own clip
// (109), a chunk of another player's clip (110), which clips a player has
// (111), a busy answer (112), the note that the host holds this copy's clip
// (114) and a taunt played (115).
void ClientChunkRequest(const net::Message& in, const net::from_host::TauntChunkRequest& m);
void ClientChunk(const net::Message& in);
void ClientAvailable(const net::Message& in, const net::from_host::TauntSlots& m);
void ClientBusy(const net::Message& in, const net::from_host::TauntThrottle& m);
void ClientClipHeld(const net::Message& in);
void ClientPlayTaunt(const net::Message& in, const net::from_host::PlayTaunt& m);
// On a client in a match: which slots the players asked about have, and
// their titles (the answer to 140).
void ClientTauntAnswer(const net::Message& in);

}  // namespace game::taunts
