// Smoke: obj_smoke's puffs rise and drift for as many frames as their sprite
// has; obj_smoke_trail's puffs stay put and fade. Each manager destroys
// itself once its last puff is gone.
#include "game/weapons/smoke.h"

#include <initializer_list>

#include "game/common/lists.h"
#include "game/common/numeric.h"
#include "game/common/resources.h"
#include "game/common/rows.h"
#include "game/weapons/scripts.h"

namespace game {

namespace {

// One puff is the same row in each of these lists. A list used by obj_smoke but left out here
// would not be created, freed or shortened with the rest, and its rows would stop matching.
constexpr v::Instance kRisingLists[] = {v::smoke_x,   v::smoke_y,   v::smoke_h,  v::smoke_v,
                                        v::smoke_img, v::smoke_num, v::smoke_spr};
constexpr v::Instance kTrailLists[] = {v::smoke_x,   v::smoke_y,   v::smoke_img,
                                       v::smoke_num, v::smoke_spr, v::smoke_alpha};
constexpr double kTrailScale = 1.2;
// From 1, 33 steps leave 0.01 and the 34th goes below zero, so a trail puff is drawn at most 34
// times, however many frames its sprite has.
constexpr double kTrailFade = 0.03;

template <size_t N>
void CreateLists(const v::Instance (&lists)[N]) {
  for (v::Instance list : lists) Self(list) = ListCreate();
}
template <size_t N>
void DestroyLists(const v::Instance (&lists)[N]) {
  for (v::Instance list : lists) ListDestroy(Self(list));
}
template <size_t N>
void DeleteRow(const v::Instance (&lists)[N], int32_t row) {
  for (v::Instance list : lists) ListDelete(Self(list), row);
}

// One of the three smoke sprites, and its frame count.
void AddSprite() {
  // The choice is made once and kept, so the frame count stored next belongs to the sprite stored
  // in the same row.
  const Value sprite = Call(bi::choose, spr::spr_smoke1, spr::spr_smoke2, spr::spr_smoke3);
  ListAdd(Self(v::smoke_spr), sprite);
  ListAdd(Self(v::smoke_num), Call(bi::sprite_get_number, sprite));
}

void DrawPuff(int32_t row, double scale, const Value& alpha) {
  Call(bi::draw_sprite_ext, Field(v::smoke_spr, row), Field(v::smoke_img, row), Field(v::smoke_x, row),
       Field(v::smoke_y, row), scale, scale, 0, kWhite, alpha);
}

// The length of smoke_x stands for all the lists, since rows are added and deleted across them
// together. Both Draw events call this last, after their loops have finished with the lists.
void DestroyWhenEmpty() {
  if (ListSize(Self(v::smoke_x)).Int() == 0) InstanceDestroy();
}

}  // namespace

void AddRisingPuff(const Value& x, const Value& y) {
  ListAdd(Self(v::smoke_x), x);
  ListAdd(Self(v::smoke_y), y);
  // The random sign gives a drift between -0.2 and 0.2 px per draw. The vertical speed is negative
  // because y grows downwards, so a puff rises by up to 2 px per draw.
  ListAdd(Self(v::smoke_h), Call(bi::choose, -1, 1).Real() * Random(0.2));
  ListAdd(Self(v::smoke_v), -Random(2));
  ListAdd(Self(v::smoke_img), 0);
  AddSprite();
}

void AddTrailPuff(const Value& x, const Value& y) {
  ListAdd(Self(v::smoke_x), x);
  ListAdd(Self(v::smoke_y), y);
  ListAdd(Self(v::smoke_img), 0);
  AddSprite();
  ListAdd(Self(v::smoke_alpha), 1);
}

GAME_EVENT(obj_smoke_Create_0) {
  // The lists must exist before a puff is added, and this first puff keeps the first draw from
  // finding the manager empty.
  CreateLists(kRisingLists);
  AddRisingPuff(Builtin(bv::x), Builtin(bv::y));
}

GAME_EVENT(obj_smoke_Destroy_0) { DestroyLists(kRisingLists); }

GAME_EVENT(obj_smoke_Draw_0) {
  // A deleted puff's successor moves into its row and waits for the next frame.
  for (int32_t row = 0; row < ListSize(Self(v::smoke_x)).Int(); ++row) {
    DrawPuff(row, 1, 1);
    SetField(v::smoke_x, row, Field(v::smoke_x, row).Real() + Field(v::smoke_h, row).Real());
    SetField(v::smoke_y, row, Field(v::smoke_y, row).Real() + Field(v::smoke_v, row).Real());
    const double frame = Field(v::smoke_img, row).Real() + 1;
    SetField(v::smoke_img, row, frame);
    // Frames count from 0, so a puff with 8 frames is drawn with 0 to 7 and deleted when its count
    // reaches 8.
    if (TolGreaterEq(frame, Field(v::smoke_num, row).Real())) DeleteRow(kRisingLists, row);
  }
  DestroyWhenEmpty();
}

// No puff is added here: one must come through AddTrailPuff before the first draw, or that draw
// destroys the manager.
GAME_EVENT(obj_smoke_trail_Create_0) { CreateLists(kTrailLists); }

GAME_EVENT(obj_smoke_trail_Destroy_0) { DestroyLists(kTrailLists); }

GAME_EVENT(obj_smoke_trail_Draw_0) {
  for (int32_t row = 0; row < ListSize(Self(v::smoke_x)).Int(); ++row) {
    DrawPuff(row, kTrailScale, Field(v::smoke_alpha, row));
    const double frame = Field(v::smoke_img, row).Real() + 1;
    const double alpha = Field(v::smoke_alpha, row).Real() - kTrailFade;
    // Whichever runs out first, the frames or the alpha, ends the puff.
    if (TolLess(frame, Field(v::smoke_num, row).Real()) && AboveEps(alpha)) {
      SetField(v::smoke_img, row, frame);
      SetField(v::smoke_alpha, row, alpha);
    } else {
      DeleteRow(kTrailLists, row);
    }
  }
  DestroyWhenEmpty();
}

}  // namespace game
