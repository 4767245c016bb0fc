// The option tables of the menu screens, as far as the server browser reads
// them: the connection types and game types with their selected values. They
// belong with the match flow, which fills the rest of the tables.
#include "game/lobby/scripts.h"

namespace game {

namespace {

constexpr const char* kConnectionTypes[] = {"Internet", "LAN", "Specify"};
constexpr const char* kGameTypes[] = {"All",
                                      "Free For All",
                                      "Team Death Match",
                                      "Dizirud Uda Zuro",
                                      "Zudade Vevevez",
                                      "Rudavu Da DEVU",
                                      "Rariz Izavori",
                                      "Davov Edoz Udur"};

template <size_t N>
void FillOption(int32_t option, const char* const (&names)[N]) {
  for (size_t k = 0; k < N; ++k) Self(v::orig_name).Set(option, static_cast<int32_t>(k), names[k]);
  Self(v::list_indexes).Set(option, static_cast<int32_t>(N));
  Self(v::list_surfix).Set(option, "");
  Self(v::list_default).Set(option, 0);
}

}  // namespace

GAME_SCRIPT(Game_Arrays) {
  FillOption(1, kConnectionTypes);
  FillOption(2, kGameTypes);
  for (int32_t type = 0; type < 8; ++type) Self(v::list_game_active).Set(type, 1);
  return {};
}

GAME_SCRIPT(Game_Arrays_Kill) {
  Self(v::orig_name) = 0;
  Self(v::list_indexes) = 0;
  Self(v::list_surfix) = 0;
  Self(v::list_default) = 0;
  Self(v::list_game_active) = 0;
  return {};
}

}  // namespace game
