// The host's senders that stand ready without a caller in the match flow:
// the player-state broadcasts (36, 63, 139), the bare kick, the arrival
// requests and replies (37, 58, 59), the quiet set-up to every client, the
// two shot forms of 38 and the projectile hit and kill (39, 40), and the
// exact frag message (48) of a projectile's kill. Each is read back from the
// peers' sinks byte for byte.
#include "game/common/resources.h"
#include "game/client_messages/scripts.h"
#include "game/common/setup_rows.h"
#include "game/host_messages/scripts.h"
#include "game/weapons/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "host_peers_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

constexpr int kHost = HostPeersTest::kHost;
constexpr int kA = HostPeersTest::kA;
constexpr int kB = HostPeersTest::kB;

uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint8_t Lo(int v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t Hi(int v) { return static_cast<uint8_t>((v >> 8) & 0xFF); }

// The datagram from the type on (the host header's bytes 0-5 stripped).
Bytes Body(const Bytes& datagram) { return Bytes(datagram.begin() + 6, datagram.end()); }

class HostBroadcasts : public HostPeersTest {
 protected:
  // A registered player's instance at (x, y).
  CInstance* PlayerOf(int computer, double x, double y) {
    const Value id = Run(Create_Network_Player, {computer, x, y});
    return InstanceOf(id.Int());
  }
  // Reads one datagram from each client sink: both carry the same packet
  // number and each its own recipient; the host's own row gets nothing.
  std::pair<Bytes, Bytes> FromBoth() {
    auto toA = a.Receive();
    auto toB = b.Receive();
    EXPECT_TRUE(toA && toB);
    if (!toA || !toB) return {};
    EXPECT_EQ(U16At(*toA, 0), kHost);
    EXPECT_EQ(U16At(*toA, 2), kA);
    EXPECT_EQ(U16At(*toB, 2), kB);
    EXPECT_EQ(U16At(*toA, 4), U16At(*toB, 4)) << "one packet number for the broadcast";
    EXPECT_FALSE(host.Receive(50)) << "row 0 is the host's own";
    return {*toA, *toB};
  }
  void Alone() {
    Run(List_Remove_Client, {2});
    Run(List_Remove_Client, {1});
  }
};

// ---- player state ----

// The host's own player, with the facing, aim and sound its controller
// prepared: 36 to every client, position floored.
TEST_F(HostBroadcasts, TheHostsOwnPlayerGoesToEveryClientFloored) {
  CInstance* me = PlayerOf(kHost, 120.9, 64.2);
  As(me, [] {
    Self(v::player_sprite_on) = 7;
    Self(v::pweap_on) = 2;
    Self(v::iamdead) = 0;
  });
  As(controller, [&] {
    Self(v::local_player) = me->id;
    Self(v::psfc) = 1;
    Self(v::plang1) = -37;
    Self(v::plang2) = -0.5;
    Self(v::play_sound) = 9;
    Send_Position_To_All_Clients({});
  });
  auto [toA, toB] = FromBoth();
  const Bytes body = {36, Lo(kHost), Hi(kHost), 120, 0, 64, 0, 1, 7, 2, 0xDB, 0xCE, 0, 9};
  EXPECT_EQ(Body(toA), body);
  EXPECT_EQ(Body(toB), body);
  EXPECT_EQ(toA.size(), 20u);
}

// A client's relayed state reaches every other client: its own row is
// skipped, and the fraction of a degree goes out in hundredths again.
TEST_F(HostBroadcasts, RelayedStatesSkipTheirOwnClient) {
  As(controller, [] {
    const std::pair<v::Instance, Value> relay[] = {{v::cl_comp, kA}, {v::cl_x, 300}, {v::cl_y, 40},  {v::cl_psf, 0},
                                                   {v::cl_pso, 3},   {v::cl_pwo, 4}, {v::pang1, 12}, {v::pang2, 0.25},
                                                   {v::cl_iad, 1},   {v::cl_snd, 5}};
    for (const auto& [var, value] : relay) Self(var) = value;
    Send_Position_To_All_Clients_Except({kA});
    Send_Position_Minimal_To_All_Clients_Except({kA});
  });
  auto full = b.Receive();
  auto minimal = b.Receive();
  ASSERT_TRUE(full && minimal);
  EXPECT_EQ(Body(*full), (Bytes{36, Lo(kA), Hi(kA), 0x2C, 1, 40, 0, 0, 3, 4, 12, 25, 1, 5}));
  EXPECT_EQ(Body(*minimal), (Bytes{63, Lo(kA), Hi(kA), 0, 3, 4, 12, 25, 1}));
  EXPECT_EQ(minimal->size(), 15u);
  EXPECT_TRUE(a.Drain(100).empty()) << "the skipped client hears nothing";
}

// An aim held between a player's body and gun reaches 150 whole degrees,
// past the s8 field, which has always carried its low byte; a weapon in hand
// outside 0-5 refuses the state, and nothing goes out.
TEST_F(HostBroadcasts, AnAimPastTheS8RangeKeepsItsLowByteAndAWeaponOutOfRangeSendsNothing) {
  As(controller, [] {
    const std::pair<v::Instance, Value> relay[] = {{v::cl_comp, kA}, {v::cl_x, -20}, {v::cl_y, 40},   {v::cl_psf, 1},
                                                   {v::cl_pso, 3},   {v::cl_pwo, 4}, {v::pang1, 150}, {v::pang2, 0.5},
                                                   {v::cl_iad, 0},   {v::cl_snd, 5}};
    for (const auto& [var, value] : relay) Self(var) = value;
    Send_Position_To_All_Clients_Except({kA});
  });
  auto full = b.Receive();
  ASSERT_TRUE(full);
  EXPECT_EQ(Body(*full), (Bytes{36, Lo(kA), Hi(kA), 0xEC, 0xFF, 40, 0, 1, 3, 4, 0x96, 50, 0, 5}));
  As(controller, [] {
    Self(v::cl_pwo) = 6;
    Send_Position_To_All_Clients_Except({kA});
  });
  EXPECT_TRUE(b.Drain(100).empty());
}

// The calling player's own state through the caller's buffer and socket;
// its sound goes out once, and a player not yet set up sends nothing.
TEST_F(HostBroadcasts, ACallingPlayerSendsItselfThroughItsCallersBufferAndItsSoundOnce) {
  CInstance* player = PlayerOf(kB, 99.5, 10);
  As(player, [] {
    Self(v::player_sprite_facing) = -1;
    Self(v::player_sprite_on) = 1;
    Self(v::pweap_on) = 0;
    Self(v::angle_of_line) = 12.25;
    Self(v::iamdead) = 0;
    Self(v::player_sound_play) = 6;
    Self(v::player_initialized) = 1;
  });
  const Value own = Call(bi::buffer_create, 16, 1, 1);
  Of(controller, v::position_buff) = own;
  // The player runs the sender with its controller as the other instance.
  auto send = [&](auto sender) {
    detail::Scope scope(player, controller);
    sender(Args{kB});
  };
  send(Send_Position_To_All_Clients_Except2);
  EXPECT_EQ(Of(player, v::player_sound_play).Get(), Value(0));
  auto toA = a.Receive();
  ASSERT_TRUE(toA);
  EXPECT_EQ(Body(*toA), (Bytes{36, Lo(kB), Hi(kB), 99, 0, 10, 0, 0, 1, 0, 12, 25, 0, 6}));
  EXPECT_EQ(Call(bi::buffer_tell, own), Value(20)) << "written into the caller's buffer";
  send(Send_Position_Minimal_To_All_Clients_Except2);
  auto minimal = a.Receive();
  ASSERT_TRUE(minimal);
  EXPECT_EQ(Body(*minimal), (Bytes{63, Lo(kB), Hi(kB), 0, 1, 0, 12, 25, 0}));
  EXPECT_TRUE(b.Drain(50).empty());

  Of(player, v::player_initialized) = 0;
  Of(player, v::player_sound_play) = 6;
  send(Send_Position_To_All_Clients_Except2);
  EXPECT_EQ(Of(player, v::player_sound_play).Get(), Value(6)) << "no send, so the sound waits";
  EXPECT_TRUE(a.Drain(50).empty());
}

// Every other player with an instance in one 139, eight bytes each: the
// target's own player is left out and positions are rounded half to even.
TEST_F(HostBroadcasts, CoordinatesOfEveryOtherPlayerInOneDatagram) {
  CInstance* host = PlayerOf(kHost, 10.5, 20.5);
  CInstance* other = PlayerOf(kB, 300, 7);
  PlayerOf(kA, 1, 1);
  As(host, [] {
    Self(v::iamdead) = 1;
    Self(v::life) = 0;
  });
  As(other, [] {
    Self(v::iamdead) = 0;
    Self(v::life) = 87;
  });
  Run(Send_All_Player_Coords_To_Client, {kA});
  auto got = a.Receive();
  ASSERT_TRUE(got);
  EXPECT_EQ(U16At(*got, 2), kA);
  EXPECT_EQ(Body(*got),
            (Bytes{139, 2, Lo(kHost), Hi(kHost), 10, 0, 20, 0, 1, 0, Lo(kB), Hi(kB), 0x2C, 1, 7, 0, 0, 87}));
  EXPECT_TRUE(b.Drain(50).empty());

  // Without other players' instances nothing goes out.
  With(obj::obj_player, [] { InstanceDestroy(); });
  Run(Send_All_Player_Coords_To_Client, {kA});
  EXPECT_FALSE(a.Receive(100));
}

TEST_F(HostBroadcasts, AHostAloneSendsNoStateAndTakesNoPacketNumber) {
  CInstance* me = PlayerOf(kHost, 1, 1);
  Alone();
  const Value before = Global(g::last_packet_number);
  As(controller, [&] {
    Self(v::local_player) = me->id;
    Send_Position_To_All_Clients({});
    Send_Position_To_All_Clients_Except({kA});
    Send_Position_Minimal_To_All_Clients_Except({kA});
  });
  Run(Send_All_Player_Coords_To_Client, {kA});
  EXPECT_EQ(Global(g::last_packet_number).Get(), before);
  EXPECT_TRUE(a.Drain(50).empty() && b.Drain(50).empty() && host.Drain(50).empty());
}

// ---- kicks, arrival and the host's in-game state ----

// A kick's reason is text like every other 16's, the one form a client
// reads; a number given as the reason travels as its digits.
TEST_F(HostBroadcasts, ABareKickCarriesItsReasonAsTextAndKeepsTheClient) {
  Run(Kick_Client_From_Comp_Name, {kA, 3});
  auto got = a.Receive();
  ASSERT_TRUE(got);
  EXPECT_EQ(Body(*got), (Bytes{16, '3', 0}));
  Run(Kick_Client_From_Comp_Name, {kA, "no"});
  got = a.Receive();
  ASSERT_TRUE(got);
  EXPECT_EQ(Body(*got), (Bytes{16, 'n', 'o', 0}));
  EXPECT_EQ(ListSize(Global(g::cl_comp_name)), 3);
  EXPECT_TRUE(b.Drain(50).empty());
}

TEST_F(HostBroadcasts, ArrivalRequestsRepliesAndTheHostsState) {
  Global(g::host_in_game) = 0;
  Run(Send_Host_In_Game_To_Client, {kB});
  auto state = b.Receive();
  ASSERT_TRUE(state);
  EXPECT_EQ(Body(*state), (Bytes{37, 0})) << "the state as it stands";

  // Only the rows that have not arrived are asked, the host's own never.
  Run(Set_Client_Respond, {kHost});
  Run(Set_Client_Respond, {kB});
  Run(Send_Request_To_Clients_Not_Arrived_In_Game);
  auto asked = a.Receive();
  ASSERT_TRUE(asked);
  EXPECT_EQ(Body(*asked), (Bytes{58}));
  EXPECT_TRUE(b.Drain(50).empty() && host.Drain(50).empty());

  const int32_t phase = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_state)->id;
  Target(phase, v::on_attempt) = 4;
  Run(Set_Host_Respond);
  EXPECT_EQ(Global(g::host_in_game).Get(), Value(1));
  EXPECT_EQ(Target(phase, v::on_attempt).Get(), Value(0));
  EXPECT_TRUE(a.Drain(50).empty()) << "the host's own arrival tells nobody";

  Target(phase, v::on_attempt) = 2;
  Run(Set_Other_Respond);
  EXPECT_EQ(Target(phase, v::on_attempt).Get(), Value(0));
  EXPECT_EQ(Target(phase, v::other_respond).Get(), Value(1));
  auto [toA, toB] = FromBoth();
  EXPECT_EQ(Body(toA), (Bytes{59}));
}

// ---- the set-up ----

TEST_F(HostBroadcasts, TheQuietSetupToEveryClientSaysAMapRunsAndDetailsSendNothing) {
  As(controller, [] {
    Game_Arrays({});
    const std::pair<v::Instance, Value> setup[] = {
        {v::game_name, "N"},    {v::game_message, ""}, {v::game_type, 1},      {v::game_time, 0},
        {v::game_victories, 0}, {v::game_players, 0},  {v::game_maps, 0},      {v::game_pass, ""},
        {v::game_warmup, 0},    {v::game_friendly, 0}, {v::game_crazy, 0},     {v::game_rockets, 0},
        {v::game_weather, 0},   {v::game_taunts, 0},   {v::game_taunt_num, 0}, {v::game_gore, 1}};
    for (const auto& [var, value] : setup) Self(var) = value;
    Send_Update_Game_Setup_Silent_To_All_Clients({});
  });
  auto [toA, toB] = FromBoth();
  const Value typeName = Of(controller, v::setup_lists).At(game::setup_row::kGameType, 1);
  const Value mapName = Of(controller, v::setup_lists).At(game::setup_row::kMap, 0);
  Bytes body = {28, 'N', 0, 0, 1};
  for (char c : typeName.Text()) body.push_back(static_cast<uint8_t>(c));
  body.insert(body.end(), {0, 0, 0, 0, 0});
  for (char c : mapName.Text()) body.push_back(static_cast<uint8_t>(c));
  body.insert(body.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  body.push_back(1);  // a map room runs (the holder is the map controller; no lobby)
  EXPECT_EQ(Body(toA), body);
  EXPECT_EQ(Body(toB), body);

  EXPECT_TRUE(Run(Send_All_Player_Details_To_All_Clients).IsUndefined());
  EXPECT_TRUE(a.Drain(50).empty() && b.Drain(50).empty());
}

// While a lobby and a map room both run, the quiet set-up says the lobby's
// false and then a second, true flag.
TEST_F(HostBroadcasts, TheQuietSetupWhileALobbyAndAMapRunCarriesBothFlags) {
  g_WorldGame.room->AddInstance(0, 0, obj::obj_lobby);
  As(controller, [] {
    Game_Arrays({});
    const std::pair<v::Instance, Value> setup[] = {
        {v::game_name, "N"},    {v::game_message, ""}, {v::game_type, 1},      {v::game_time, 0},
        {v::game_victories, 0}, {v::game_players, 0},  {v::game_maps, 0},      {v::game_pass, "pw"},
        {v::game_warmup, 0},    {v::game_friendly, 0}, {v::game_crazy, 0},     {v::game_rockets, 0},
        {v::game_weather, 0},   {v::game_taunts, 0},   {v::game_taunt_num, 0}, {v::game_gore, 0}};
    for (const auto& [var, value] : setup) Self(var) = value;
    Send_Update_Game_Setup_Silent_To_All_Clients({});
  });
  auto [toA, toB] = FromBoth();
  ASSERT_GE(toA.size(), 3u);
  EXPECT_EQ(Bytes(toA.end() - 3, toA.end()), (Bytes{0, 0, 1})) << "gore off, the lobby's false, the map's true";
  EXPECT_EQ(Body(toA), Body(toB));
}

// ---- shots, hits and kills ----

class ShotBroadcasts : public HostBroadcasts {
 protected:
  void SetUp() override {
    HostBroadcasts::SetUp();
    Global(g::col_weapon) = "^2";  // the kill line's weapon colour code
    As(self, [] {
      const std::pair<v::Instance, Value> shot[] = {{v::ammo_id, 7},       {v::fx, 400},     {v::fy, 260},
                                                    {v::weapon_reload, 1}, {v::pweap, 2},    {v::pang1, -20},
                                                    {v::pang2, -0.5},      {v::send_ammo, 0}};
      for (const auto& [var, value] : shot) Self(var) = value;
    });
  }
};

TEST_F(ShotBroadcasts, AShotOfAClientGoesToEveryClientInItsFirstForm) {
  Run(Send_Fired_To_All_Clients, {kA});
  auto [toA, toB] = FromBoth();
  const Bytes body = {38, Lo(kA), Hi(kA), 7, 0x90, 1, 4, 1, 1, 2, 0xEC, 0xCE, 0};
  EXPECT_EQ(Body(toA), body);
  EXPECT_EQ(Body(toB), body);
}

// The host's own crossbow: what it reports and whether a bolt is still
// loaded follow the rounds it has left.
TEST_F(ShotBroadcasts, TheHostsOwnCrossbowReportsItsRoundsLeft) {
  CInstance* me = PlayerOf(kHost, 1, 1);
  As(controller, [&] { Self(v::local_player) = me->id; });
  struct Case {
    double rounds;
    int reported, loaded;
  } cases[] = {{9, 4, 1}, {3, 2, 1}, {1, 0, 0}};
  for (const Case& c : cases) {
    As(me, [&] { Self(v::weapon_available_rounds).Set(4, c.rounds); });
    Of(self, v::pweap) = 4;
    Run(Send_Fired_To_All_Clients, {kHost});
    EXPECT_EQ(Of(self, v::send_ammo).Get(), Value(c.reported)) << c.rounds;
    EXPECT_EQ(Of(me, v::weapon_reload)[4], Value(c.loaded)) << c.rounds;
    auto got = a.Receive();
    ASSERT_TRUE(got) << c.rounds;
    EXPECT_EQ(got->back(), c.reported) << c.rounds;
    b.Drain(50);
  }
  // Another weapon of the host's player always reports four.
  Of(self, v::pweap) = 2;
  Run(Send_Fired_To_All_Clients, {kHost});
  EXPECT_EQ(Of(self, v::send_ammo).Get(), Value(4));
}

TEST_F(ShotBroadcasts, TheOtherFormSkipsTheShooter) {
  Run(Send_Fired_To_All_Clients_Except_This_One, {kA});
  auto got = b.Receive();
  ASSERT_TRUE(got);
  EXPECT_EQ(Body(*got), (Bytes{38, Lo(kA), Hi(kA), 7, 0, 0x90, 1, 4, 1, 1, 2, 0xEC, 0xCE}));
  EXPECT_TRUE(a.Drain(50).empty());
}

// A projectile's hit (39) or kill (40), seven fields from where it struck;
// a kill's line also goes to the host's console.
TEST_F(ShotBroadcasts, AProjectileHitOrKillFromWhereItStruck) {
  MakeConsole();
  Run(Set_Play_Name_From_Comp_Name, {kA, "Ann"});
  Run(Set_Play_Name_From_Comp_Name, {kB, "Bob"});
  As(self, [] {
    SetBuiltin(bv::x, 100.5);
    SetBuiltin(bv::y, 51.5);
    const std::pair<v::Instance, Value> hit[] = {{v::col_id, kB}, {v::who_fired, kA}, {v::p_health, 30},
                                                 {v::weapon, 2},  {v::will_kill, 0},  {v::text, "Rocket"}};
    for (const auto& [var, value] : hit) Self(var) = value;
  });
  Run(Network_Collision_Code);
  EXPECT_EQ(self->x, 100) << "rounded half to even and kept";
  auto [hitA, hitB] = FromBoth();
  EXPECT_EQ(Body(hitA), (Bytes{39, 7, 0, 100, 0, 52, 0, Lo(kB), Hi(kB), Lo(kA), Hi(kA), 30, 2}));
  EXPECT_TRUE(ConsoleLines().empty());

  Of(self, v::will_kill) = 1;
  Run(Network_Collision_Code);
  auto [killA, killB] = FromBoth();
  EXPECT_EQ(killA[6], 40);
  ASSERT_FALSE(ConsoleLines().empty());
  EXPECT_EQ(ConsoleLines().back(), "Bob was killed by Ann's Rocket!");
  Of(self, v::col_id) = kA;
  Run(Network_Collision_Code);
  FromBoth();
  EXPECT_EQ(ConsoleLines().back(), "Ann was killed by their own Rocket!");
}

// A projectile's kill reaches every client as 48 with the death scene's
// three values in the order the host's own death call takes them: the kill
// flag, the kind of kill and the head flag.
TEST_F(ShotBroadcasts, AProjectilesKillGoesOutAsTheFragMessageByteForByte) {
  As(self, [] {
    const std::pair<v::Instance, Value> kill[] = {
        {v::will_kill, 1}, {v::col_id, kB},       {v::who_fired, kA}, {v::weapon, 2},
        {v::ammo_id, 9},   {v::_facing, 1},       {v::rad, 10},       {v::circ, 40},
        {v::_hit_type, 1}, {v::throw_angle, 135}, {v::p_health, 0},   {v::hit_sound, 15},
        {v::kill_arr, 1},  {v::kill_type, 2},     {v::head_type, 1},  {v::death_id, 44}};
    for (const auto& [var, value] : kill) Self(var) = value;
  });
  Run(Send_Collision_To_All_Clients);
  ClockMs() += 1000;  // its first transmission is due
  Of(controller, v::position_buff) = Call(bi::buffer_create, 16, 1, 1);
  As(controller, [] { Important_Message_Resend({}); });
  auto [toA, toB] = FromBoth();
  // 135 / 2 = 67.5, rounded to the even 68.
  EXPECT_EQ(Body(toA), (Bytes{48, Lo(kA), Hi(kA), Lo(kB), Hi(kB), 2, 1, 2, 1, 68, 44}));
}

}  // namespace
}  // namespace gametest
