// The Free For All announcer: after each kill this copy's player hears
// whether they took, share or lost the lead and how many wins the leader
// still needs; the text goes to the centre of the screen.
#include "game/common/lists.h"
#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {
namespace {}  // namespace

// (killer): the computer number whose kill has just been counted.
GAME_SCRIPT(Commentary_And_Text_Kills) {
  const Value killer = args[0];
  const Value me = Global(g::computer_name);
  const Value mine = Get_Kills_From_Comp_Name({me});
  const Value theirs = Get_Kills_From_Comp_Name({killer});
  Value text = "";
  Value bestOther = 0;
  const Value names = Global(g::cl_comp_name);
  for (int32_t row = 0; row < ListSize(names).Int(); ++row) {
    const Value computer = ListGet(names, row);
    const Value kills = Get_Kills_From_Comp_Name({computer});
    if (computer != killer && kills > bestOther) bestOther = kills;
  }
  auto say = [&text](const char* line, int sound) {
    text = line;
    Audio_Add_Comment({sound, 0});
  };
  if (killer == me) {
    if (mine - 1 == bestOther) {
      say("YOU HAVE TAKEN THE LEAD!", snd::snd_you_have_taken);
    } else if (mine == bestOther) {
      say("YOU ARE TIED FOR THE LEAD", snd::snd_you_are_tied);
    }
  } else {
    if (theirs > bestOther && mine == theirs - 1) {
      say("YOU HAVE LOST THE LEAD", snd::snd_you_have_lost);
    } else if (theirs == bestOther && mine == bestOther) {
      say("YOU ARE TIED FOR THE LEAD", snd::snd_you_are_tied);
    }
  }
  const Value top = bestOther > theirs ? bestOther : theirs;
  const Value limit = Target(obj::obj_init_level, v::game_victories_real);
  if (top == limit - 3) {
    say("3 WINS REMAINING!", snd::snd_3_wins_remaining);
  } else if (top == limit - 2) {
    say("2 WINS REMAINING!", snd::snd_2_wins_remaining);
  } else if (top == limit - 1) {
    say("1 WIN REMAINING!", snd::snd_1_win_remaining);
  } else if (top >= limit) {
    say("", snd::snd_win_limit_hit);
  }
  Handler_Add_Text({text});
  return {};
}

}  // namespace game
