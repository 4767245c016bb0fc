// The host's record of which clients answered the arrived-in-game request;
// it belongs with the client-side senders.
#include "game/match/scripts.h"
#include "game/utilities_registry/scripts.h"

namespace game {

GAME_SCRIPT(Client_Respond_InGame_Reset) {
  if (!Global(g::iamserver)) return {};
  const Value list = Global(g::cl_arrived_in_game);
  for (int32_t i = 0; i < Call(bi::ds_list_size, list).Int(); ++i) Call(bi::ds_list_replace, list, i, 0);
  return {};
}

}  // namespace game
