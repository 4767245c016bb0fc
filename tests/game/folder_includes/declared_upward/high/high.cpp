/*
 * Calls High_Script with no arguments, including only its own folder's header.
 */
#include "game/high/scripts.h"

GAME_SCRIPT(Uses_Its_Own) { return High_Script({}); }
