// The host's ragdoll copies' poses (types 144 and 118): each names a copy by
// its owner and death id and moves it (game/ragdoll_effects/copies.h).
#include <utility>
#include <vector>

#include "game/client_messages/client.h"
#include "game/common/resources.h"
#include "game/ragdoll_effects/copies.h"
#include "game/ragdoll_effects/scripts.h"

namespace game::client {

// 144: every copy's pose from the host; the whole batch is read before any
// of it is applied, and records of this copy's own deaths are skipped.
void RagdollStates(const Incoming& in) {
  struct Record {
    std::vector<Value> head, angles;
  };
  std::vector<Value> count;
  if (!ReadLayout(in, "u8", &count)) return;
  std::vector<Record> records;
  for (int32_t i = 0; i < count[0].Int(); ++i) {
    Record r;
    if (!ReadLayout(in, "u16 u8 bool coord coord", &r.head)) return;
    if (!IsSet(r.head[2]) && !ReadLayout(in, "s8 s8 s8 s8 s8 s8 s8 s8 s8 s8 s8", &r.angles)) return;
    records.push_back(std::move(r));
  }
  for (const Record& r : records) {
    const Value owner = r.head[0];
    if (Same(owner, Global(g::computer_name))) continue;
    const Value copy = Death_ID_Get_Mimic_Instance({owner, r.head[1]});
    if (copy == -1 || !InstanceExists(copy)) continue;
    const bool blown = IsSet(r.head[2]);
    ApplyPose(copy, r.head[3], r.head[4], blown ? nullptr : &r.angles, true);
    ReportPose(copy);
    if (blown) Target(copy, v::done_obliterate) = 1;
  }
}

// 118: one copy's pose, without an obliterated flag; the hat's angle comes
// only for a copy that shows its hat. Nothing past the death id is read for
// a copy this client does not have, and nothing is applied from a pose cut
// short before the hat.
void RagdollState(const Incoming& in) {
  std::vector<Value> id, place, angles, hat;
  if (!ReadLayout(in, "u16 u8", &id)) return;
  const Value copy = Death_ID_Get_Mimic_Instance({id[0], id[1]});
  if (copy == -1 || !InstanceExists(copy)) return;
  if (!ReadLayout(in, "coord coord", &place) || !ReadLayout(in, "s8 s8 s8 s8 s8 s8 s8 s8 s8 s8", &angles)) return;
  // A copy that shows its hat takes the hat's byte, or 0 when the sender
  // left it out; a copy without it ignores any byte that follows.
  const bool hatSent = Same(Target(copy, v::head).Get(), 0) && ReadLayout(in, "s8", &hat);
  if (hatSent) angles.push_back(hat[0]);
  ApplyPose(copy, place[0], place[1], &angles, hatSent);
}

}  // namespace game::client
