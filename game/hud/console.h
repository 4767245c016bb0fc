// The drop-down console's command processing, run by its Draw event when
// Enter submits a non-empty typing line (the console instance is self).
#pragma once

namespace game::hud {

// Answers the typed line `tttmyText`: runs the command it names, or sends it
// as chat, and writes the console row.
void ConsoleSubmit();

}  // namespace game::hud
