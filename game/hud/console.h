// The drop-down console as other files reach it: the line a notice of the
// network core makes, and the command processing, run by its Draw event when
// Enter submits a non-empty typing line (the console instance is self).
#pragma once

#include "game/common/game.h"

namespace game::hud {

// Writes a notice of the network core to the console as a line (installed
// by the game's start-up as the network core's notice sink).
void ConsoleNotice(const Value& text);

// Answers the typed line `tttmyText`: runs the command it names, or sends it
// as chat, and writes the console row.
void ConsoleSubmit();

}  // namespace game::hud
