// The handlers of each dispatch section, and the checked reading they share.

#include <array>

#include "game/client_messages/client.h"
#include "game/client_messages/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/utilities_registry/scripts.h"

namespace game::client {

namespace {

constexpr Route kInGame[] = {
    {37, HostInGame},      {56, ArrivedInGameRequest},    {58, ArrivedInGameRequest}, {69, PlayerStatistics},
    {76, PlayerScore},     {77, PlayerWins},              {78, PlayerTeam},           {80, TeamScores},
    {85, WeaponGrant},     {96, Talking},                 {98, PlayerName},           {99, PlayerColour},
    {100, EnteredMap},     {101, LifeValue},              {107, ClientMessageConfirmed},
    {134, TitlesRequest},  {135, PlayerTitles},           {149, CrossbowRounds},
};

constexpr Route kLobby[] = {
    {16, Kicked},       {17, OtherKicked},      {19, PingRequest}, {21, PingList},          {22, ChatLine},
    {24, HostLeft},     {26, ClientLeft},       {30, HostReady},   {34, PlayerReady},       {95, HostText},
    {97, LobbyOpen},    {128, LeftMissingMap},  {130, BannedHere}, {131, OtherBanned},      {133, LeftMissingGameType},
    {27, SetupAnnounced}, {31, Countdown},      {32, MapStart},
};

constexpr Route kCommon[] = {
    {15, PlayerJoined}, {67, RosterSize}, {141, Roster}, {142, LobbyArrivals}, {147, ForceStartResult},
    {28, SetupForThisClient},
};

constexpr Route kJoin[] = {
    {10, JoinAccepted}, {11, ServerFull},       {66, JoinAcceptedInMatch}, {102, PasswordVerdict},
    {120, WrongVersion}, {132, Banned},         {136, WrongPassword},
};

}  // namespace

std::span<const Route> InGameRoutes() { return kInGame; }
std::span<const Route> LobbyRoutes() { return kLobby; }
std::span<const Route> CommonRoutes() { return kCommon; }
std::span<const Route> JoinRoutes() { return kJoin; }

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
