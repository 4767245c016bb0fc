// Hands the sounds of a loaded package to the sound system its options
// select: the engine's asset table, audio groups and group 0's data, or the
// legacy sound list.
#pragma once

namespace package {
struct Game;
}

// Sets the new-audio flag from the options and fills the records; the data
// stays in the package, which must outlive the sounds.
void Audio_LoadFromPackage(const package::Game& game);
