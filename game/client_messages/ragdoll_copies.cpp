// The host's ragdoll copies' poses (types 144 and 118): each names a copy by
// its owner and death id and moves it (game/ragdoll_effects/copies.h).
#include <utility>
#include <vector>

#include "game/client_messages/client.h"
#include "game/common/resources.h"
#include "game/ragdoll_effects/copies.h"
#include "game/ragdoll_effects/scripts.h"

namespace game::client {

namespace {

// A pose's angles in the order ApplyPose takes them, the hat's last when the
// part has it.
template <class Angles>
std::vector<Value> AngleList(const Angles& a) {
  std::vector<Value> list = {a.body, a.head, a.arm1, a.arm2, a.arm3, a.arm4, a.leg1, a.leg2, a.leg3, a.leg4};
  if constexpr (requires { a.hat; }) list.emplace_back(a.hat);
  return list;
}

}  // namespace

// 144: every copy's pose from the host; the whole batch is read before any
// of it is applied, and records of this copy's own deaths are skipped.
void RagdollStates(const Incoming& in) {
  namespace States = net::from_host::RagdollStates;
  struct Record {
    States::Record head;
    std::vector<Value> angles;
  };
  States::Count count;
  if (!net::ReadPart(in, &count)) return;
  std::vector<Record> records;
  for (int32_t i = 0; i < count.count; ++i) {
    Record r;
    States::Angles angles;
    if (!net::ReadPart(in, &r.head)) return;
    if (!r.head.blown && !net::ReadPart(in, &angles)) return;
    if (!r.head.blown) r.angles = AngleList(angles);
    records.push_back(std::move(r));
  }
  for (const Record& r : records) {
    const Value owner = r.head.owner;
    if (Same(owner, Global(g::computer_name))) continue;
    const Value copy = Death_ID_Get_Mimic_Instance({owner, r.head.deathId});
    if (copy == -1 || !InstanceExists(copy)) continue;
    const bool blown = r.head.blown;
    ApplyPose(copy, r.head.x, r.head.y, blown ? nullptr : &r.angles, true);
    ReportPose(copy);
    if (blown) Target(copy, v::done_obliterate) = 1;
  }
}

// 118: one copy's pose, without an obliterated flag; the hat's angle comes
// only for a copy that shows its hat. Nothing past the death id is read for
// a copy this client does not have, and nothing is applied from a pose cut
// short before the hat.
void RagdollState(const Incoming& in) {
  namespace State = net::from_host::RagdollState;
  State::Copy id;
  State::Place place;
  State::Angles pose;
  State::Hat hat;
  if (!net::ReadPart(in, &id)) return;
  const Value copy = Death_ID_Get_Mimic_Instance({id.owner, id.deathId});
  if (copy == -1 || !InstanceExists(copy)) return;
  if (!net::ReadPart(in, &place) || !net::ReadPart(in, &pose)) return;
  // A copy that shows its hat takes the hat's byte, or 0 when the sender
  // left it out; a copy without it ignores any byte that follows.
  const bool hatSent = Same(Target(copy, v::head).Get(), 0) && net::ReadPart(in, &hat);
  std::vector<Value> angles = AngleList(pose);
  if (hatSent) angles.emplace_back(hat.angle);
  ApplyPose(copy, place.x, place.y, &angles, hatSent);
}

}  // namespace game::client
