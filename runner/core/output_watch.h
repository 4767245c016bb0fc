// One watcher of the output console: it sees every piece of text the console
// writes, as written (a line may come in several pieces, from any thread).
// The playback's holds wait for the game's lines through it.
#pragma once

using OutputWatcher = void (*)(const char* text);

// Installs the watcher (nullptr: none), replacing any before.
void Console_WatchOutput(OutputWatcher watcher);
OutputWatcher Console_OutputWatcher();
