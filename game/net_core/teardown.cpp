// Game_End: releases what the running copy holds for its whole life. Several
// objects call it in one shutdown, so every release checks that its resource
// still exists and a second call frees and logs nothing.
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"

namespace game {

using namespace net;

namespace {

constexpr int kDsList = 2;
constexpr int kDsGrid = 5;

void Log(const std::string& line) { Call(bi::show_debug_message, line); }

bool FreeEmitter(g::Global emitter) {
  Value id = Global(emitter);
  if (!id.IsNumber() || !IsSet(Call(bi::audio_emitter_exists, id))) return false;
  Call(bi::audio_emitter_free, id);
  return true;
}

bool Exists(const Value& id, int kind) { return id.IsNumber() && IsSet(Call(bi::ds_exists, id, kind)); }

}  // namespace

GAME_SCRIPT(Game_End) {
  Call(bi::audio_stop_all);

  bool freed = FreeEmitter(g::global_emitter);
  freed = FreeEmitter(g::global_emitter_music) || freed;
  if (freed) Log("Destroyed audio emitters");

  bool hadPackets = Global(g::packet_array).Get().IsArray();
  Packet_Number_Destroy_List({});
  if (hadPackets) Log("Destroyed packet lists");

  bool destroyed = false;
  for (g::Global list : {g::cl_text_list, g::cl_tcol_list, g::cl_width_list}) {
    Value id = Global(list);
    if (!Exists(id, kDsList)) continue;
    Call(bi::ds_list_destroy, id);
    destroyed = true;
  }
  if (destroyed) Log("Destroyed client lists");

  Value grid = Global(g::colour_grid);
  if (Exists(grid, kDsGrid)) {
    Call(bi::ds_grid_destroy, grid);
    Log("Destroyed colour grid");
  }

  Value socket = Global(g::udp_socket);
  if (socket.IsNumber() && socket.Real() >= 0) {
    Value buffer = Global(g::buffer);
    if (buffer.IsNumber() && buffer.Real() >= 0) {
      Call(bi::buffer_delete, buffer);
      Log("Destroyed buffer");
    }
    Log("UDP socket id is " + socket.Text());
    Call(bi::network_destroy, socket);
    Log("Destroyed UDP socket");
    Global(g::udp_socket) = -1;
    Global(g::buffer) = -1;
  }
  // What the session kept goes with the socket.
  ResetLevel();
  return {};
}

}  // namespace game
