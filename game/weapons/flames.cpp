// The small electric flames a bolt leaves where it ends: rows of the lists of
// one obj_electro_flames manager. Each flame falls a little, cycles its
// frames and fades out over 21 frames; the manager destroys itself once the
// last flame is gone.
#include "game/weapons/flames.h"

#include <cmath>

#include "game/common/lists.h"
#include "game/common/numeric.h"
#include "game/common/resources.h"
#include "game/common/rows.h"
#include "game/weapons/scripts.h"
#include "runner/core/number_builtins.h"

namespace game {

namespace {

constexpr v::Instance kFlameLists[] = {v::flame_x, v::flame_y,   v::flame_h, v::flame_v,
                                       v::flame_g, v::flame_img, v::flame_a};
// A flame whose alpha is no more than this has faded out.
constexpr double kFadedOut = 1e-10;

// One frame of flame `row`; true when it has fallen below the room or faded.
bool MoveAndDraw(int32_t row) {
  const double x = Field(v::flame_x, row).Real(), y = Field(v::flame_y, row).Real();
  const double alpha = Field(v::flame_a, row).Real();
  double frame = Field(v::flame_img, row).Real();
  double fall = Field(v::flame_v, row).Real();
  if (TolLess(fall, Self(v::grav_max).Real())) fall += Field(v::flame_g, row).Real();
  Call(bi::draw_sprite_ext, spr::spr_electric_flames, frame, x, y, 1, 1, 0, kWhite, alpha);
  SetField(v::flame_x, row, x + Field(v::flame_h, row).Real());
  SetField(v::flame_y, row, y + fall);
  SetField(v::flame_v, row, fall);
  SetField(v::flame_a, row, alpha - Self(v::alpha_plus).Real());
  frame += 1;
  if (TolGreaterEq(frame, Self(v::flame_num).Real())) frame = 0;
  SetField(v::flame_img, row, frame);
  return TolGreater(y, Self(v::height_max).Real()) || !(alpha > kFadedOut);
}

}  // namespace

void AddFlame(const Value& x, const Value& y) {
  ListAdd(Self(v::flame_x), x);
  ListAdd(Self(v::flame_y), y);
  ListAdd(Self(v::flame_h), Call(bi::choose, -1, 1).Real() * Random(0.1));
  ListAdd(Self(v::flame_v), 0);
  ListAdd(Self(v::flame_g), Math_RandomRange(0.05, 0.1));
  ListAdd(Self(v::flame_img), std::floor(Random(Self(v::flame_num).Real())));
  ListAdd(Self(v::flame_a), 1);
}

GAME_EVENT(obj_electro_flames_Create_0) {
  for (v::Instance list : kFlameLists) Self(list) = ListCreate();
  Self(v::flame_num) = Call(bi::sprite_get_number, spr::spr_electric_flames);
  Self(v::grav_max) = 16;
  Self(v::height_max) = Builtin(bv::room_height).Real() + 10;
  Self(v::alpha_plus) = 0.05;
}

GAME_EVENT(obj_electro_flames_Destroy_0) {
  for (v::Instance list : kFlameLists) ListDestroy(Self(list));
}

GAME_EVENT(obj_electro_flames_Draw_0) {
  // The flame moving into a removed one's place waits for the next frame.
  for (int32_t row = 0; row < ListSize(Self(v::flame_x)).Int(); ++row) {
    if (!MoveAndDraw(row)) continue;
    for (v::Instance list : kFlameLists) ListDelete(Self(list), row);
  }
  if (ListSize(Self(v::flame_x)).Int() == 0) InstanceDestroy();
}

}  // namespace game
