// Where the game-structure report finds what the runtime tables do not keep.
#pragma once

#include <string>
#include <vector>

#include "runner/package/package.h"

// The package whose string table the report sends; null: the package of the
// current run.
void Debug_SetGameForReport(const package::Game* game);
// Names of the placed instances with creation code, over all rooms in room
// order (the debug side file's instance names); missing ones go out as "<null>".
void Debug_SetInstanceNames(std::vector<std::string> names);
