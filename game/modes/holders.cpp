// The holder games (turkey, bauble, mince pie): a change of holder on every
// copy, the holder's announcement, the bauble countdown and the pie clock.
#include <cmath>

#include "game/combat/match_hooks.h"
#include "game/common/game_types.h"
#include "game/combat/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/modes/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

// One row per holder game: the game type it answers to, the player variable raised for the holder,
// and the text appended to the holder's name. The suffix starts with a space because NewHolder
// joins the two without a separator.
struct HolderKind {
  int type;
  v::Instance flag;
  const char* suffix;
};
constexpr HolderKind kHolders[] = {
    {3, v::has_tree, " ^6HAS THE TREE"},
    {game_type::kTurkey, v::has_turkey, " ^6HAS THE TURKEY"},
    {5, v::has_bauble, " ^6HAS THE BAUBLE"},
    {6, v::has_pie, " ^6HAS THE MINCE PIE"},
};

// Returns a pointer into the constant table, so it stays valid, or null for a type without a row.
// NewHolder then raises no flag and shows no text.
const HolderKind* KindOf(const Value& type) {
  for (const HolderKind& k : kHolders)
    if (type == k.type) return &k;
  return nullptr;
}

bool LivePlayer(const Value& instance) { return instance > 0 && InstanceExists(instance); }

// Flags the new holder and announces it by the given name.
void NewHolder(const Value& player, const Value& type, const Value& name) {
  // Comes before the holder check, so the reset is requested even when the new holder does not
  // exist, and before the flag below is raised.
  combat::match_hooks.resetGameType({});
  if (!LivePlayer(player)) return;
  const HolderKind* kind = KindOf(type);
  if (kind) {
    Target(player, kind->flag) = 1;
    combat::match_hooks.addCentreText({name + Value(kind->suffix)});
  }
  if (type == game_type::kTurkey) With(player, [] { Audio_Emitter_Play({snd::snd_turkey, 0}); });
}

}  // namespace

GAME_SCRIPT(Set_New_Victim_From_Inst) {
  const Value player = args[0];
  // The display name is read only from an instance that exists. Otherwise NewHolder returns before
  // it uses the name.
  NewHolder(player, args[1], LivePlayer(player) ? Value(Target(player, v::display_name)) : Value(""));
  return {};
}

GAME_SCRIPT(Set_New_Victim_From_Comp_Name) {
  NewHolder(Get_Instance_From_Comp_Name({args[0]}), args[1], Get_Client_Player_Name_From_Name({args[0]}));
  return {};
}

GAME_SCRIPT(Set_Bauble_Time_Remaining) {
  if (!(args[0] > 0)) return {};
  const Value player = Get_Instance_From_Comp_Name({args[0]});
  if (!LivePlayer(player)) return {};
  // Unlike NewHolder, this path neither resets the other players nor announces anything; it only
  // marks this carrier and stores the time.
  Target(player, v::has_bauble) = 1;
  Target(player, v::bauble_time) = args[1];
  return {};
}

// Takes an end time in milliseconds on the CurrentTime clock and returns the whole seconds left,
// rounded up and never below 0. With 2100 ms left, 2.1 becomes 3; an end time already passed gives
// 0.
GAME_SCRIPT(Bauble_Countdown) {
  Value left = (args[0] - Value(CurrentTime())) / Value(1000);
  if (left < 0) left = 0;
  return std::ceil(left.Real());
}

GAME_SCRIPT(Set_Bauble_Plus_Seconds) {
  if (!InstanceExists(args[0])) return {};
  Target(args[0], v::bauble_plus_seconds) = args[1];
  Target(args[0], v::bauble_plus_seconds_init) = 1;
  return {};
}

GAME_SCRIPT(Reset_Pie) {
  if (!InstanceExists(obj::obj_mince_pie)) return {};
  With(obj::obj_mince_pie, [] {
    // -1 means nobody holds the pie: its Step then lets the host look for a taker and lets the pie
    // fall. The start position was stored by its Create event.
    Self(v::claimed) = -1;
    Self(v::xpos) = Self(v::x_start);
    Self(v::ypos) = Self(v::y_start);
  });
  With(obj::obj_player, [] { Self(v::has_pie) = 0; });
  return {};
}

// Runs in the pie's frame and expects claimed to be set to the new holder already, as Take does
// before calling it. Every listed player's flag is cleared first, so only the new holder ends up
// with it.
GAME_SCRIPT(Pie_Time_New_Player) {
  const Value rows = Global(g::cl_instance);
  for (int32_t r = 0; r < ListSize(rows).Int(); ++r) {
    const Value player = ListGet(rows, r);
    if (LivePlayer(player)) Target(player, v::has_pie) = 0;
  }
  const Value holder = Self(v::claimed);
  // The clock resumes from the holder's earlier total instead of zero. A player with pie_time 12
  // starts at 12, and after one full second Hold compares 12 + 1 with the last value 12 and
  // credits 13.
  Self(v::time_with_pie) = Target(holder, v::pie_time);
  Self(v::time_with_pie_last) = Self(v::time_with_pie);
  Self(v::time_base) = CurrentTime();
  if (InstanceExists(holder)) Target(holder, v::has_pie) = 1;
  return {};
}

GAME_SCRIPT(Set_Pie_Claimed_From_Comp_Name) {
  if (!LivePlayer(Get_Instance_From_Comp_Name({args[0]}))) return {};
  const Value text = Get_Client_Player_Name_From_Name({args[0]}) + Value(" ^6HAS THE MINCE PIE!");
  Audio_Add_Comment({snd::snd_dramatic1, 1});
  combat::match_hooks.addCentreText({text});
  const Value emitter = Global(g::global_emitter);
  // The global emitter may not hold a number; the alert is then skipped, while the comment sound
  // and the centre text have already gone out.
  if (emitter.IsNumber()) Call(bi::audio_play_sound_on, emitter, snd::snd_alert, 0, 1);
  return {};
}

}  // namespace game
