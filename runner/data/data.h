// The data library as a whole: what the runner's life cycle calls on it.
#pragma once

// The end of a run: every buffer, data structure and asynchronous save or
// load goes, and the data library's per-game state (g_DataGame,
// data_lifetime.h) starts afresh with the structures' comparison precision.
void Data_ResetGame();
