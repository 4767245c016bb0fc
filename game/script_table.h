// The game's script table: every subsystem folder's scripts in subsystem
// order, then every folder's object events in the same order. A script's
// position here is its code index in the game package, so the scripts take
// the indices from 0 up and the events follow them.
#pragma once

#include "game/client_messages/scripts.h"
#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/death/scripts.h"
#include "game/explosions/scripts.h"
#include "game/front_end/scripts.h"
#include "game/host_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/impacts/scripts.h"
#include "game/lettering/scripts.h"
#include "game/lobby/scripts.h"
#include "game/match/scripts.h"
#include "game/mines/scripts.h"
#include "game/modes/scripts.h"
#include "game/net_core/scripts.h"
#include "game/player/scripts.h"
#include "game/ragdoll_effects/scripts.h"
#include "game/scenery/scripts.h"
#include "game/taunts/scripts.h"
#include "game/ui/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/weapons/scripts.h"
#include "game/weather/scripts.h"

// Joins the folders' lists into one sequence by passing SCRIPT to each script list and EVENT to
// each event list, so the caller decides what an entry becomes. The includes may stand in a
// different order, since the lists expand only where this macro is used; the order of the lines
// here sets the indices. With N scripts in all, the first event has index N, so one more script
// anywhere moves every event up by one. A new event moves only those after it. SCENERY_SCRIPTS is
// empty and takes no index, so lettering's scripts follow weather's directly. A folder needs a
// line in both halves, in the same relative place.
#define GAME_SCRIPT_TABLE(SCRIPT, EVENT) \
  PLAYER_REGISTRY_SCRIPTS(SCRIPT)        \
  COLLISION_SCRIPTS(SCRIPT)              \
  PLAYER_SCRIPTS(SCRIPT)                 \
  WEAPONS_SCRIPTS(SCRIPT)                \
  COMBAT_SCRIPTS(SCRIPT)                 \
  EXPLOSIONS_SCRIPTS(SCRIPT)             \
  MINES_SCRIPTS(SCRIPT)                  \
  IMPACTS_SCRIPTS(SCRIPT)                \
  DEATH_SCRIPTS(SCRIPT)                  \
  MATCH_SCRIPTS(SCRIPT)                  \
  NET_CORE_SCRIPTS(SCRIPT)               \
  HOST_MESSAGES_SCRIPTS(SCRIPT)          \
  CLIENT_MESSAGES_SCRIPTS(SCRIPT)        \
  UI_SCRIPTS(SCRIPT)                     \
  LOBBY_SCRIPTS(SCRIPT)                  \
  FRONT_END_SCRIPTS(SCRIPT)              \
  HUD_SCRIPTS(SCRIPT)                    \
  RAGDOLL_EFFECTS_SCRIPTS(SCRIPT)        \
  WEATHER_SCRIPTS(SCRIPT)                \
  SCENERY_SCRIPTS(SCRIPT)                \
  LETTERING_SCRIPTS(SCRIPT)              \
  MODES_SCRIPTS(SCRIPT)                  \
  TAUNTS_SCRIPTS(SCRIPT)                 \
  PLAYER_REGISTRY_EVENTS(EVENT)          \
  COLLISION_EVENTS(EVENT)                \
  PLAYER_EVENTS(EVENT)                   \
  WEAPONS_EVENTS(EVENT)                  \
  COMBAT_EVENTS(EVENT)                   \
  EXPLOSIONS_EVENTS(EVENT)               \
  MINES_EVENTS(EVENT)                    \
  IMPACTS_EVENTS(EVENT)                  \
  DEATH_EVENTS(EVENT)                    \
  MATCH_EVENTS(EVENT)                    \
  NET_CORE_EVENTS(EVENT)                 \
  HOST_MESSAGES_EVENTS(EVENT)            \
  CLIENT_MESSAGES_EVENTS(EVENT)          \
  UI_EVENTS(EVENT)                       \
  LOBBY_EVENTS(EVENT)                    \
  FRONT_END_EVENTS(EVENT)                \
  HUD_EVENTS(EVENT)                      \
  RAGDOLL_EFFECTS_EVENTS(EVENT)          \
  WEATHER_EVENTS(EVENT)                  \
  SCENERY_EVENTS(EVENT)                  \
  LETTERING_EVENTS(EVENT)                \
  MODES_EVENTS(EVENT)                    \
  TAUNTS_EVENTS(EVENT)
