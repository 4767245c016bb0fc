// The host's set-up file "last_lobby.ini": the lobby's form writes it and
// reads it back; the match's rotation takes its map sequence from it.
#pragma once

#include "game/common/game.h"

namespace game {

// The file absent, refused as damaged (the refusal is reported), or usable.
enum class LastLobby { Missing, Damaged, Usable };
LastLobby LastLobbyState();

// Writes the host's set-up file from the set-up variables of the holder.
void LobbySaveSetup(const Value& holder);

}  // namespace game
