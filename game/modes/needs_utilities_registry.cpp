// The team score's one-point step, until the registry folder has it. The end
// of the round at the victory limit belongs to the match phases and is not
// part of this stand-in.
#include "game/common/lists.h"
#include "game/modes/scripts.h"

namespace game {

GAME_SCRIPT(Update_Team_Score_From_Team) {
  const Value scores = Global(g::team_scores);
  const Value score = ListGet(scores, args[0]) + Value(1);
  ListSet(scores, args[0], score);
  Self(v::_team_score) = score;
  return {};
}

}  // namespace game
