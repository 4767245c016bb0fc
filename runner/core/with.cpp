#include "runner/core/with.h"

#include <algorithm>
#include <vector>

#include "runner/core/instance_directory.h"
#include "runner/core/memory.h"
#include "runner/core/variables.h"

namespace {

// The scratch list of collected instances, reused by every statement (the
// list is emptied before the body runs, so nested statements can share it).
std::vector<CInstance*>& Scratch() {
  static std::vector<CInstance*> scratch = [] {
    std::vector<CInstance*> v;
    v.reserve(32);
    return v;
  }();
  return scratch;
}

bool Append(CInstance* instance, void* context) {
  static_cast<std::vector<CInstance*>*>(context)->push_back(instance);
  return true;
}

// The instances queued for an object change or an activation join for the
// object itself only: a descendant's queued instance is not yet in the
// object's instance list, and is not one of the object's own.
struct QueuedOfObject {
  int32_t objectIndex;
  std::vector<CInstance*>* list;
};

bool AppendOwnOnce(CInstance* instance, void* context) {
  auto* queued = static_cast<QueuedOfObject*>(context);
  std::vector<CInstance*>& list = *queued->list;
  if (Instances_Directory()->ObjectIndexOf(instance) == queued->objectIndex &&
      std::find(list.begin(), list.end(), instance) == list.end()) {
    list.push_back(instance);
  }
  return true;
}

// Makes {0, first, ..., second-to-last}; self becomes the last instance.
int32_t StartOver(WithIterator* it, CInstance** self, CInstance** other, const std::vector<CInstance*>& found) {
  int32_t n = static_cast<int32_t>(found.size());
  // NOLINTNEXTLINE(bugprone-sizeof-expression): the list holds pointers
  it->list = static_cast<CInstance**>(KW_ALLOC(sizeof(CInstance*) * n));
  it->list[0] = nullptr;
  std::copy(found.begin(), found.end() - 1, it->list + 1);
  it->cursor = it->list + n;
  *self = found.back();
  *other = it->savedSelf;
  return n;
}

int32_t StartSingle(WithIterator* it, CInstance** self, CInstance** other, CInstance* newSelf, CInstance* newOther) {
  // NOLINTNEXTLINE(bugprone-sizeof-expression): the list holds pointers
  it->list = static_cast<CInstance**>(KW_ALLOC(sizeof(CInstance*)));
  it->list[0] = nullptr;
  it->cursor = it->list + 1;
  *self = newSelf;
  *other = newOther;
  return 1;
}

}  // namespace

int32_t VXWithBegin(WithIterator* it, CInstance** self, CInstance** other, int32_t target) {
  it->savedSelf = *self;
  it->savedOther = *other;
  it->list = nullptr;
  it->cursor = nullptr;
  InstanceDirectory* dir = Instances_Directory();

  switch (target) {
    case kWithNoone:
    case kWithGlobal:
    case kWithLocal: return -1;
    // Self and other run the body once even when there is no such instance
    // (code run with no self or other, as a room's creation code is in a game
    // on the object model): self is then null in the body, other is the old
    // self as always, and the readers of an instance's variables take null
    // as no instance.
    case kWithSelf:
    case kWithSelfAlias: return StartSingle(it, self, other, it->savedSelf, it->savedSelf);
    case kWithOther: return StartSingle(it, self, other, it->savedOther, it->savedSelf);
    default: break;
  }
  if (target < 0 && target != kWithAll) return 0;
  if (!dir) return 0;

  if (target >= kGameVariableIdBase) {
    CInstance* instance = dir->FindInstance(target);
    if (!instance || dir->IsDeactivated(instance)) return 0;
    return StartSingle(it, self, other, instance, it->savedSelf);
  }

  std::vector<CInstance*>& found = Scratch();
  found.clear();
  if (target == kWithAll) {
    dir->ForEachLiveInRoom(Append, &found);
  } else {
    if (!dir->ObjectExists(target)) return 0;
    dir->ForEachLiveOfObject(target, ObjectInstances::InstanceList, Append, &found);
    QueuedOfObject queued{target, &found};
    dir->ForEachLiveOfObject(target, ObjectInstances::PendingObjectChange, AppendOwnOnce, &queued);
    dir->ForEachLiveOfObject(target, ObjectInstances::PendingActivation, AppendOwnOnce, &queued);
  }
  if (found.empty()) return 0;
  int32_t n = StartOver(it, self, other, found);
  found.clear();
  return n;
}

bool VXWithNext(WithIterator* it, CInstance** self) {
  if (!it->list || it->cursor == it->list) return false;
  --it->cursor;
  CInstance* next = *it->cursor;
  if (!next) return false;
  *self = next;
  return true;
}

void VXWithEnd(WithIterator* it, CInstance** self, CInstance** other) {
  KW_FREE(it->list);
  it->list = nullptr;
  it->cursor = nullptr;
  *self = it->savedSelf;
  *other = it->savedOther;
}
