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

// Reads fields of the layout ("u16 bool string ...", wire.h's kinds) from
// the buffer's position, all or nothing: false, with nothing read, when the
// datagram ends before the last field or a value is out of range; the
// handler then drops the message. For types whose layout the message table
// leaves to their handler.
bool ReadLayout(const Incoming& in, const char* fields, std::vector<Value>* out);

// Reads `count` entries of one layout, all or nothing, so that a list cut
// short changes nothing.
bool ReadEntries(const Incoming& in, const Value& count, const char* layout, std::vector<std::vector<Value>>* out);

// A player's live instance, or no value when the number has none.
Value PlayerInstance(const Value& computer);

// Sends a header-only client message (msg_args 0) to the host.
void SendBare(int type);

// The handlers of the small lobby messages and of the arrived-in-game
// request.
void PingRequest(const Incoming& in);
void PingList(const Incoming& in);
void ChatLine(const Incoming& in);
void HostReady(const Incoming& in);
void PlayerReady(const Incoming& in);
void HostText(const Incoming& in);
void ForceStartResult(const Incoming& in);
void ArrivedInGameRequest(const Incoming& in);

// The server browser's answers before a join.
void ServerDescription(const Incoming& in);
void ServerPingAnswer(const Incoming& in);
void PunchFromHost(const Incoming& in);

// The game set-up and the start of a map.
void SetupAnnounced(const Incoming& in);
void SetupForThisClient(const Incoming& in);
void Countdown(const Incoming& in);
void MapStart(const Incoming& in);

// Player notices on a map.
void HostInGame(const Incoming& in);
void Talking(const Incoming& in);
void PlayerName(const Incoming& in);
void PlayerColour(const Incoming& in);
void EnteredMap(const Incoming& in);
void LifeValue(const Incoming& in);

// Supply drops, their stars and grants, and the catch-up list of drops.
void ParachuteSpawn(const Incoming& in);
void ParachuteDestroy(const Incoming& in);
void ParcelCreate(const Incoming& in);
void ParcelDestroy(const Incoming& in);
void Powerup(const Incoming& in);
void CheatApplied(const Incoming& in);
void DropsInFlight(const Incoming& in);

// The roster.
void Roster(const Incoming& in);
void LobbyArrivals(const Incoming& in);
void RosterSize(const Incoming& in);
void LobbyOpen(const Incoming& in);
void PlayerJoined(const Incoming& in);

// Departures.
void Kicked(const Incoming& in);
void OtherKicked(const Incoming& in);
void HostLeft(const Incoming& in);
void ClientLeft(const Incoming& in);
void LeftMissingMap(const Incoming& in);
void LeftMissingGameType(const Incoming& in);
void BannedHere(const Incoming& in);
void OtherBanned(const Incoming& in);

// Statistics.
void PlayerStatistics(const Incoming& in);
void PlayerScore(const Incoming& in);
void PlayerWins(const Incoming& in);
void PlayerTeam(const Incoming& in);
void TeamScores(const Incoming& in);
void TeamDmScores(const Incoming& in);

// Match phases.
void InitWarmup(const Incoming& in);
void InitGameplay(const Incoming& in);
void InitEndPlay(const Incoming& in);
void GameInProgress(const Incoming& in);
void NoPlayers(const Incoming& in);
void MatchClock(const Incoming& in);
void WinningTeam(const Incoming& in);
void WaitingCount(const Incoming& in);

// Taunt titles and the host's confirmations.
void ClientMessageConfirmed(const Incoming& in);
void TitlesRequest(const Incoming& in);
void PlayerTitles(const Incoming& in);

// Weapon supply.
void WeaponGrant(const Incoming& in);
void WeaponGrantAmount(const Incoming& in);

// Hit batches of the host (hit_events.cpp).
void AmmoDestroyed(const Incoming& in);
// 38: one projectile shot of any player, replayed in this copy's table.
void ProjectileFired(const Incoming& in);
// 41: the frame's hit-scan shots, each replayed as a local shot instance.
void HitScanShots(const Incoming& in);
void BloodHits(const Incoming& in);
void ExplosionHits(const Incoming& in);
void Frag(const Incoming& in);
void ExplosionFrag(const Incoming& in);

// Player states and respawns of the host (positions.cpp).
void PlayerStream(const Incoming& in);
void PlayerState(const Incoming& in);
void OtherPlayerState(const Incoming& in);
void MinimalState(const Incoming& in);
void OthersCoordinates(const Incoming& in);
void PlayerRespawn(const Incoming& in);
void PlayerRespawnRevive(const Incoming& in);
// Mine messages of the host (mines.cpp).
void MineCreated(const Incoming& in);
void MineDestroyed(const Incoming& in);
void CrossbowRounds(const Incoming& in);

// Beach-ball messages of the host (beachball.cpp).
void BallPushed(const Incoming& in);
void BallState(const Incoming& in);
void BallSaved(const Incoming& in);
void BallGoal(const Incoming& in);
void BallKickOff(const Incoming& in);
void BallGameState(const Incoming& in);

// Holder-game and tree messages of the host (game_modes.cpp).
void NewVictim(const Incoming& in);
void BaubleTime(const Incoming& in);
void BaubleExploded(const Incoming& in);
void PieDropped(const Incoming& in);
void PieClaimed(const Incoming& in);
void PieTime(const Incoming& in);
void TreeDropped(const Incoming& in);
void TreeClaimed(const Incoming& in);
void TreeReturned(const Incoming& in);
void TreeScored(const Incoming& in);
void TreeUpdate(const Incoming& in);

// The replies to a join request and to a password check.
void JoinAccepted(const Incoming& in);
void JoinAcceptedInMatch(const Incoming& in);
void ServerFull(const Incoming& in);
void Banned(const Incoming& in);
void WrongPassword(const Incoming& in);
void WrongVersion(const Incoming& in);
void PasswordVerdict(const Incoming& in);

}  // namespace game::client
