// The skeleton built-ins of the Graphic group: animations, mixes, skins,
// attachments and bones of the calling instance's skeleton, drawing skeleton
// sprites and listing their contents.
#include "runner/core/args.h"
#include "runner/data/ds.h"
#include "runner/draw/skeleton_sprite.h"
#include "runner/draw/sprite.h"
#include "runner/shell/error_report.h"
#include "runner/world/instance.h"

namespace {

using R = RValue;

// A text argument; undefined gives none.
const char* Text(R* a, int i) { return a[i].Kind() == KIND_UNDEFINED ? nullptr : VXGetString(a, i); }
int32_t Int(R* a, int i) { return VXGetInt32(a, i); }
float Float(R* a, int i) { return VXGetFloat(a, i); }

void SetText(R* r, const std::string& text) { RValue_SetString(r, text.c_str()); }

// The caller's skeleton; the result starts as `fallback`.
CSkeletonInstance* Skeleton(R* r, CInstance* self, double fallback) {
  *r = MakeReal(fallback);
  return Instance_GetSkeleton(self);
}

// A sprite that is a skeleton sprite with data, or null.
CSkeletonSprite* SkeletonSprite(int32_t index) {
  CSprite* s = Sprite_Data(index);
  return s && s->kind == kSpriteSkeleton && s->skeleton ? s->skeleton : nullptr;
}

#define BI(fn) void fn(R* r, CInstance* self, CInstance*, int argc, R* a)

BI(AnimationSet) {
  (void)argc;
  CSkeletonInstance* s = Skeleton(r, self, 0);
  if (!s) return;
  s->SetAnimation(Text(a, 0));
  self->image_index = 0;
  *r = MakeReal(1);
}
BI(AnimationGet) {
  (void)argc, (void)a;
  SetText(r, "");
  if (CSkeletonInstance* s = Instance_GetSkeleton(self)) SetText(r, s->GetAnimationName(0));
}
BI(AnimationGetExt) {
  SetText(r, "");
  const int32_t track = argc == 1 ? Int(a, 0) : 0;
  if (CSkeletonInstance* s = Instance_GetSkeleton(self)) SetText(r, s->GetAnimationName(track));
}
BI(AnimationMix) {
  (void)argc;
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  s->SetMix(Text(a, 0), Text(a, 1), Float(a, 2));
  *r = MakeReal(1);
}
BI(AnimationSetExt) {
  (void)argc;
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  s->SetAnimationOnTrack(Text(a, 0), Int(a, 1));
  *r = MakeReal(1);
}
BI(AnimationGetDuration) {
  (void)argc;
  if (CSkeletonInstance* s = Skeleton(r, self, 0)) *r = MakeReal(s->GetAnimationDuration(Text(a, 0)));
}
BI(AnimationClear) {
  (void)argc;
  if (CSkeletonInstance* s = Skeleton(r, self, 0)) s->ClearTrack(Int(a, 0));
}
BI(SkinSet) {
  (void)argc;
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  s->SetSkin(Text(a, 0));
  *r = MakeReal(1);
}
BI(SkinGet) {
  (void)argc, (void)a;
  SetText(r, "");
  if (CSkeletonInstance* s = Instance_GetSkeleton(self)) SetText(r, s->GetSkinName());
}
BI(AttachmentSet) {
  (void)argc;
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  const char* slot = Text(a, 0);
  if (a[1].Kind() == KIND_REAL) {
    // A sprite index names the attachment by the sprite's name.
    const CSprite* sprite = Sprite_Data(Int(a, 1));
    s->SetAttachment(slot, sprite ? sprite->name.c_str() : nullptr);
  } else {
    s->SetAttachment(slot, Text(a, 1));
  }
  *r = MakeReal(1);
}
BI(AttachmentGet) {
  (void)argc;
  SetText(r, "");
  if (CSkeletonInstance* s = Instance_GetSkeleton(self)) SetText(r, s->GetAttachmentName(Text(a, 0)));
}
BI(AttachmentCreate) {
  (void)argc;
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  const char* name = Text(a, 0);
  const CSprite* sprite = Sprite_Data(Int(a, 1));
  const int32_t frame = Int(a, 2);
  if (!sprite || frame < 0) return;
  s->CreateAttachmentFromSprite(name, sprite, frame, Float(a, 3), Float(a, 4), Float(a, 5), Float(a, 6), Float(a, 7));
  *r = MakeReal(1);
}
BI(CollisionDrawSet) {
  (void)argc;
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  s->drawCollision = VXGetBool(a, 0);
  *r = MakeReal(1);
}

// The four bone built-ins: (bone name, map index) -> 1 found, 0 not, -1 without a skeleton.
template <bool (CSkeletonInstance::*Worker)(const char*, CDS_Map*)>
void BoneCall(R* r, CInstance* self, CInstance*, int, R* a) {
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  *r = MakeReal((s->*Worker)(Text(a, 0), DsMaps().Get(Int(a, 1))) ? 1 : 0);
}
bool GetBoneData(CSkeletonInstance* s, const char* b, CDS_Map* m) { return s->GetBoneData(b, m); }
bool GetBoneState(CSkeletonInstance* s, const char* b, CDS_Map* m) { return s->GetBoneState(b, m); }
template <bool (*Worker)(CSkeletonInstance*, const char*, CDS_Map*)>
void ConstBoneCall(R* r, CInstance* self, CInstance*, int, R* a) {
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  *r = MakeReal(Worker(s, Text(a, 0), DsMaps().Get(Int(a, 1))) ? 1 : 0);
}

BI(DrawSkeleton) {
  (void)argc;
  *r = MakeReal(-1);
  if (CSkeletonSprite* k = SkeletonSprite(Int(a, 0)))
    k->Draw(Text(a, 1), Text(a, 2), Int(a, 3), Float(a, 4), Float(a, 5), Float(a, 6), Float(a, 7), Float(a, 8),
            static_cast<uint32_t>(Int(a, 9)), Float(a, 10), self);
}
BI(DrawSkeletonTime) {
  (void)argc, (void)self;
  *r = MakeReal(-1);
  if (CSkeletonSprite* k = SkeletonSprite(Int(a, 0)))
    k->DrawTime(Text(a, 1), Text(a, 2), Float(a, 3), Float(a, 4), Float(a, 5), Float(a, 6), Float(a, 7), Float(a, 8),
                static_cast<uint32_t>(Int(a, 9)), Float(a, 10));
}
BI(DrawSkeletonCollision) {
  (void)argc, (void)self;
  *r = MakeReal(-1);
  if (CSkeletonSprite* k = SkeletonSprite(Int(a, 0)))
    k->DrawCollision(Text(a, 1), Int(a, 2), Float(a, 3), Float(a, 4), Float(a, 5), Float(a, 6), Float(a, 7),
                     static_cast<uint32_t>(Int(a, 8)));
}

// The three list built-ins: (sprite, list index), result -1.
template <void (CSkeletonSprite::*Lister)(CDS_List*) const>
void ListCall(R* r, R* a, const char* refusal) {
  *r = MakeReal(-1);
  const CSkeletonSprite* k = SkeletonSprite(Int(a, 0));
  if (!k) return Error_Show_Action(refusal, false);
  CDS_List* list = DsLists().Get(Int(a, 1));
  if (!list) return Error_Show_Action("Data structure with index does not exist.", false);
  (k->*Lister)(list);
}
BI(AnimationList) {
  (void)argc, (void)self;
  ListCall<&CSkeletonSprite::ListAnimations>(r, a, "skeleton_animation_list: Sprite is not a Skeleton");
}
BI(SkinList) {
  (void)argc, (void)self;
  ListCall<&CSkeletonSprite::ListSkins>(r, a, "skeleton_skin_list: Sprite is not a Skeleton");
}
BI(SlotData) {
  (void)argc, (void)self;
  ListCall<&CSkeletonSprite::ListSlots>(r, a, "skeleton_slot_map: Sprite is not a Skeleton");
}

#undef BI

}  // namespace

const std::vector<binder::BuiltinEntry>& Skeleton_Builtins() {
  static const std::vector<binder::BuiltinEntry> table = {
      binder::Raw("skeleton_animation_set", AnimationSet, 1),
      binder::Raw("skeleton_animation_get", AnimationGet, 0),
      binder::Raw("skeleton_animation_mix", AnimationMix, 3),
      binder::Raw("skeleton_animation_set_ext", AnimationSetExt, 2),
      binder::Raw("skeleton_animation_get_ext", AnimationGetExt, 1),
      binder::Raw("skeleton_animation_get_duration", AnimationGetDuration, 1),
      binder::Raw("skeleton_animation_clear", AnimationClear, 1),
      binder::Raw("skeleton_skin_set", SkinSet, 2),
      binder::Raw("skeleton_skin_get", SkinGet, 2),
      binder::Raw("skeleton_attachment_set", AttachmentSet, 2),
      binder::Raw("skeleton_attachment_get", AttachmentGet, 2),
      binder::Raw("skeleton_attachment_create", AttachmentCreate, 1),
      binder::Raw("skeleton_collision_draw_set", CollisionDrawSet, 1),
      binder::Raw("skeleton_bone_data_get", ConstBoneCall<GetBoneData>, 2),
      binder::Raw("skeleton_bone_data_set", BoneCall<&CSkeletonInstance::SetBoneData>, 2),
      binder::Raw("skeleton_bone_state_get", ConstBoneCall<GetBoneState>, 2),
      binder::Raw("skeleton_bone_state_set", BoneCall<&CSkeletonInstance::SetBoneState>, 2),
      binder::Raw("draw_skeleton", DrawSkeleton, 11),
      binder::Raw("draw_skeleton_time", DrawSkeletonTime, 11),
      binder::Raw("draw_skeleton_collision", DrawSkeletonCollision, 9),
      binder::Raw("skeleton_animation_list", AnimationList, 2),
      binder::Raw("skeleton_skin_list", SkinList, 2),
      binder::Raw("skeleton_slot_data", SlotData, 2),
  };
  return table;
}
