// The host's senders of player state: a player's full state (36) and its
// minimal state (63, no position and no sound) to every client, every other
// player's full state to one client (92, one datagram each) and every other
// player's coordinates to one client (139, one datagram in all). A broadcast
// is written once under one packet number; only the recipient (bytes 2-3) is
// patched before each send, and row 0, the host's own, is never sent to.
#include <algorithm>
#include <cmath>

#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

constexpr int kBroadcastRecipient = 55555;

Value NewBuffer() { return Call(bi::buffer_create, 16, kBufferGrow, 1); }

bool AnyClient() { return ListSize(Global(g::cl_comp_name)).Real() - 1 > MathEpsilon; }

// The fraction of a degree as its s8 field carries it: in hundredths.
Value Hundredths(const Value& fraction) { return fraction.IsNumber() ? fraction.Real() * 100 : 0.0; }

// A life as its u8 field carries it.
Value LifeByte(const Value& life) { return life.IsNumber() ? std::clamp(life.Real(), 0.0, 255.0) : 0.0; }

// One player's state as 36 and 63 carry it, field by field. The aim's whole
// degrees keep the low byte their s8 field always carried.
struct PlayerState {
  Value player, x, y, facing, frame, weapon, angleWhole, angleHundredths, dead, sound;

  from_host::PlayerState Full() const {
    return {.computer = Whole(player),
            .x = Whole(x),
            .y = Whole(y),
            .facing = IsSet(facing),
            .frame = Whole(frame),
            .weapon = Whole(weapon),
            .angle = SignedByte(angleWhole),
            .hundredths = Whole(angleHundredths),
            .dead = IsSet(dead),
            .sound = Whole(sound)};
  }
  from_host::MinimalState Minimal() const {
    return {.computer = Whole(player),
            .facing = IsSet(facing),
            .frame = Whole(frame),
            .weapon = Whole(weapon),
            .angle = SignedByte(angleWhole),
            .hundredths = Whole(angleHundredths),
            .dead = IsSet(dead)};
  }
};

// The host handler's relay copies of a client's last 36 or 63.
PlayerState RelayCopies() {
  return {Self(v::cl_comp), Self(v::cl_x),   Self(v::cl_y),  Self(v::cl_psf),
          Self(v::cl_pso),  Self(v::cl_pwo), Self(v::pang1), Hundredths(Self(v::pang2)),
          Self(v::cl_iad),  Self(v::cl_snd)};
}

// The calling player itself, its aim split into whole degrees and hundredths.
PlayerState CallingPlayer() {
  Break_Decimal({Self(v::angle_of_line)});
  return {Self(v::my_id),
          std::floor(Builtin(bv::x).Real()),
          std::floor(Builtin(bv::y).Real()),
          Self(v::player_sprite_facing),
          Self(v::player_sprite_on),
          Self(v::pweap_on),
          Self(v::cnum1),
          Hundredths(Self(v::cnum2)),
          Self(v::iamdead),
          Self(v::player_sound_play)};
}

// Writes a state message into the buffer from offset 0 and sends it to every
// client row but the skipped one (none when undefined) through the socket.
void BroadcastState(const Value& buffer, Msg type, const PlayerState& state, const Value& skip, const Value& socket) {
  const bool written = type == Msg::kMinimalState ? WriteToClients(buffer, kBroadcastRecipient, state.Minimal())
                                                  : WriteToClients(buffer, kBroadcastRecipient, state.Full());
  if (written) SendToClientRows(buffer, skip, socket);
}

// A sender with its own buffer, through the game socket.
void BroadcastWithOwnBuffer(Msg type, const PlayerState& state, const Value& skip) {
  if (!AnyClient()) return;
  const Value buffer = NewBuffer();
  BroadcastState(buffer, type, state, skip, Global(g::udp_socket));
  Call(bi::buffer_delete, buffer);
}

// The ..._Except2 senders: the calling player's state, written into the
// calling instance's `position_buff` and sent through its socket `iudp`.
// A player not yet set up sends nothing.
bool BroadcastCallingPlayer(Msg type, const Value& skip) {
  if (!AnyClient() || !IsSet(Self(v::player_initialized))) return false;
  BroadcastState(Other(v::position_buff), type, CallingPlayer(), skip, Other(v::iudp));
  return true;
}

// A player's place rounded (halves to even), as 92 and 139 carry it.
struct Place {
  int32_t x, y;
};
Place RoundedPlace(const Value& player) {
  Value x, y;
  With(player, [&] {
    x = Call(bi::round, Builtin(bv::x));
    y = Call(bi::round, Builtin(bv::y));
  });
  return {Whole(x), Whole(y)};
}

}  // namespace

// The host's own player (the calling controller's `local_player`), with the
// facing, split aim and sound the caller prepared in `psfc`, `plang1`,
// `plang2` and `play_sound`, to every client.
GAME_SCRIPT(Send_Position_To_All_Clients) {
  if (!AnyClient()) return {};
  const Value player = Self(v::local_player);
  if (!player.IsNumber() || !InstanceExists(player)) return {};
  Value x, y;
  With(player, [&] {
    x = std::floor(Builtin(bv::x).Real());
    y = std::floor(Builtin(bv::y).Real());
  });
  BroadcastWithOwnBuffer(Msg::kPlayerState,
                         {Global(g::computer_name), x, y, Self(v::psfc), Target(player, v::player_sprite_on).Get(),
                          Target(player, v::pweap_on).Get(), Self(v::plang1), Hundredths(Self(v::plang2)),
                          Target(player, v::iamdead).Get(), Self(v::play_sound)},
                         Value());
  return {};
}

// (computer number to skip): a client's last state as the host relays it.
GAME_SCRIPT(Send_Position_To_All_Clients_Except) {
  BroadcastWithOwnBuffer(Msg::kPlayerState, RelayCopies(), args[0]);
  return {};
}

// (computer number to skip): the calling player's state; its sound goes out
// once.
GAME_SCRIPT(Send_Position_To_All_Clients_Except2) {
  if (BroadcastCallingPlayer(Msg::kPlayerState, args[0])) Self(v::player_sound_play) = 0;
  return {};
}

// (computer number to skip): a client's last minimal state as relayed.
GAME_SCRIPT(Send_Position_Minimal_To_All_Clients_Except) {
  BroadcastWithOwnBuffer(Msg::kMinimalState, RelayCopies(), args[0]);
  return {};
}

// (computer number to skip): the calling player's minimal state.
GAME_SCRIPT(Send_Position_Minimal_To_All_Clients_Except2) {
  BroadcastCallingPlayer(Msg::kMinimalState, args[0]);
  return {};
}

// (target computer number): the full state of every other player that has
// an instance, one 92 each, the host's own player included.
GAME_SCRIPT(Send_All_Player_Positions_To_Client) {
  const Value target = args[0];
  const int32_t rows = ListSize(Global(g::cl_comp_name)).Int();
  if (rows < 2 || !IsSet(Get_Client_From_Comp_Name_Minimal({target}))) return {};
  const Value buffer = NewBuffer();
  for (int32_t i = 0; i < rows; ++i) {
    const Value computer = Get_Client_Comp_Name_From_Position({i});
    if (Same(computer, target)) continue;
    const Value player = Get_Instance_From_Comp_Name({computer});
    if (!(player > MathEpsilon) || !InstanceExists(player)) continue;
    const Place place = RoundedPlace(player);
    Break_Decimal({Target(player, v::angle_of_line).Get()});
    Self(v::plang1) = Self(v::cnum1);
    Self(v::plang2) = Self(v::cnum2);
    const from_host::OtherPlayerState state{.computer = Whole(Target(player, v::my_id)),
                                            .x = place.x,
                                            .y = place.y,
                                            .facing = IsSet(Target(player, v::player_sprite_facing)),
                                            .frame = Whole(Target(player, v::player_sprite_on)),
                                            .weapon = Whole(Target(player, v::pweap_on)),
                                            .angle = SignedByte(Self(v::plang1)),
                                            .hundredths = Whole(Hundredths(Self(v::plang2))),
                                            .dead = Flag(Target(player, v::iamdead)),
                                            .sound = 0,
                                            .life = Whole(LifeByte(Target(player, v::life)))};
    if (!WriteToClients(buffer, target, state)) continue;
    udp_send({Global(g::udp_socket), Self(v::cli_ip), Self(v::cli_port), buffer});
  }
  Call(bi::buffer_delete, buffer);
  return {};
}

// (target computer number): every other registered player's coordinates,
// dead flag and life in one 139, 8 bytes a player after the count. Nothing
// goes out when no other player has an instance.
GAME_SCRIPT(Send_All_Player_Coords_To_Client) {
  const Value target = args[0];
  // An unlisted target has no address to send to.
  if (!AnyClient() || !IsSet(Get_Client_From_Comp_Name_Minimal({target}))) return {};
  const Value buffer = NewBuffer();
  WriteToClients(buffer, target, from_host::OthersCoordinates::Count{});
  int count = 0;
  const int32_t rows = ListSize(Global(g::cl_comp_name)).Int();
  for (int32_t i = 0; i < rows; ++i) {
    const Value computer = Get_Client_Comp_Name_From_Position({i});
    if (Same(computer, target)) continue;
    const Value player = Get_Instance_From_Comp_Name({computer});
    if (!(player > MathEpsilon)) continue;
    const Place place = RoundedPlace(player);
    const from_host::OthersCoordinates::Entry entry{.computer = Whole(Target(player, v::my_id)),
                                                    .x = place.x,
                                                    .y = place.y,
                                                    .dead = Flag(Target(player, v::iamdead)),
                                                    .life = Whole(LifeByte(Target(player, v::life)))};
    if (AppendPart(buffer, entry)) ++count;
  }
  if (count > 0) {
    PatchPart(buffer, kHostHeaderSize, from_host::OthersCoordinates::Count{.count = count});
    udp_send({Global(g::udp_socket), Self(v::cli_ip), Self(v::cli_port), buffer});
  }
  Call(bi::buffer_delete, buffer);
  return {};
}

}  // namespace game
