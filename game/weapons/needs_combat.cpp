// The removal of a projectile row, until the ammunition scripts land with
// their subsystem.
#include "assets/resource_ids.h"
#include "game/common/lists.h"
#include "game/weapons/projectile_table.h"
#include "game/weapons/scripts.h"

namespace game {

namespace obj = velmorant::res::object;

// Removes row argument0 of every projectile table: frees the row's two
// emitters (stopping what plays on them) and deletes the position from every
// list. A position outside the table changes nothing.
GAME_SCRIPT(Ammo_Kill) {
  const Value row = args[0];
  With(obj::obj_global_ammo, [&] {
    const double size = ListSize(Self(v::am_id)).Real();
    if (row.Real() < 0 || row.Real() >= size) return;
    for (v::Instance emitter : {v::am_emitter1, v::am_emitter2}) {
      Call(bi::audio_emitter_free, ListGet(Self(emitter), row));
    }
    ForEachRowList([&](const Value& list) { ListDelete(list, row); });
  });
  return {};
}

}  // namespace game
