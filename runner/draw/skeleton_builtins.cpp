// The skeleton built-ins of the Graphic group: animations, mixes, skins,
// attachments and bones of the calling instance's skeleton, drawing skeleton
// sprites and listing their contents.
#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/function_table.h"
#include "runner/data/ds.h"
#include "runner/draw/resource_kind.h"
#include "runner/draw/skeleton_sprite.h"
#include "runner/draw/sprite.h"
#include "runner/world/instance.h"

namespace {

using namespace binder;
using R = RValue;

// A text argument; undefined gives none.
const char* TextArg(const R* a, int i) { return a[i].Kind() == KIND_UNDEFINED ? nullptr : VXGetString(a, i); }
// The same reading as a bound parameter.
struct OptionalText {
  const char* text;
  static OptionalText FromArgument(const R* a, int, int i) { return {TextArg(a, i)}; }
  operator const char*() const { return text; }
};
// The routines read their arguments into locals, first to last, never as the
// arguments of one call (which C++ evaluates in no set order): a refused kind
// stops the game, and the one reported is the first.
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
  s->SetAnimation(TextArg(a, 0));
  self->image_index = 0;
  *r = MakeReal(1);
}
// skeleton_animation_get and skeleton_animation_get_ext: track 0 unless one
// argument names the track.
BI(AnimationGetExt) {
  SetText(r, "");
  CSkeletonInstance* s = Instance_GetSkeleton(self);
  if (!s) return;
  const int32_t track = argc == 1 ? Int(a, 0) : 0;
  SetText(r, s->GetAnimationName(track));
}
BI(AnimationMix) {
  (void)argc;
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  const char* from = TextArg(a, 0);
  const char* to = TextArg(a, 1);
  const float duration = Float(a, 2);
  s->SetMix(from, to, duration);
  *r = MakeReal(1);
}
BI(AnimationSetExt) {
  (void)argc;
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  const char* name = TextArg(a, 0);
  const int32_t track = Int(a, 1);
  s->SetAnimationOnTrack(name, track);
  *r = MakeReal(1);
}
BI(AnimationGetDuration) {
  (void)argc;
  if (CSkeletonInstance* s = Skeleton(r, self, 0)) *r = MakeReal(s->GetAnimationDuration(TextArg(a, 0)));
}
BI(AnimationClear) {
  (void)argc;
  if (CSkeletonInstance* s = Skeleton(r, self, 0)) s->ClearTrack(Int(a, 0));
}
BI(SkinSet) {
  (void)argc;
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  s->SetSkin(TextArg(a, 0));
  *r = MakeReal(1);
}
std::string SkinGet(Self self, Unread<2>) {
  const CSkeletonInstance* s = Instance_GetSkeleton(self.instance);
  return s ? s->GetSkinName() : std::string();
}
BI(AttachmentSet) {
  (void)argc;
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  const char* slot = TextArg(a, 0);
  if (a[1].Kind() == KIND_REAL) {
    // A sprite index names the attachment by the sprite's name.
    const CSprite* sprite = Sprite_Data(Int(a, 1));
    s->SetAttachment(slot, sprite ? sprite->name.c_str() : nullptr);
  } else {
    s->SetAttachment(slot, TextArg(a, 1));
  }
  *r = MakeReal(1);
}
BI(AttachmentGet) {
  (void)argc;
  SetText(r, "");
  if (CSkeletonInstance* s = Instance_GetSkeleton(self)) SetText(r, s->GetAttachmentName(TextArg(a, 0)));
}
// Registered with one argument but reading eight: a shorter call tries
// nothing rather than read past the arguments it was given.
BI(AttachmentCreate) {
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s || argc < 8) return;
  const char* name = TextArg(a, 0);
  const CSprite* sprite = Sprite_Data(Int(a, 1));
  const int32_t frame = Int(a, 2);
  if (!sprite || frame < 0) return;
  float place[5];  // x, y, x scale, y scale, rotation, in their order
  for (int i = 0; i < 5; ++i) place[i] = Float(a, 3 + i);
  s->CreateAttachmentFromSprite(name, sprite, frame, place[0], place[1], place[2], place[3], place[4]);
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
  const char* bone = TextArg(a, 0);
  CDS_Map* map = DsMaps().Get(Int(a, 1));
  *r = MakeReal((s->*Worker)(bone, map) ? 1 : 0);
}
bool GetBoneData(CSkeletonInstance* s, const char* b, CDS_Map* m) { return s->GetBoneData(b, m); }
bool GetBoneState(CSkeletonInstance* s, const char* b, CDS_Map* m) { return s->GetBoneState(b, m); }
template <bool (*Worker)(CSkeletonInstance*, const char*, CDS_Map*)>
void ConstBoneCall(R* r, CInstance* self, CInstance*, int, R* a) {
  CSkeletonInstance* s = Skeleton(r, self, -1);
  if (!s) return;
  const char* bone = TextArg(a, 0);
  CDS_Map* map = DsMaps().Get(Int(a, 1));
  *r = MakeReal(Worker(s, bone, map) ? 1 : 0);
}

#undef BI

// The skeleton sprites the draw routines take; a missing one answers -1 and
// is not reported.
struct SkeletonSpriteKind {
  using Item = CSkeletonSprite;
  static CSkeletonSprite* Find(int32_t index) { return SkeletonSprite(index); }
};
using SkeletonSpriteOrMinusOne = Handle<SkeletonSpriteKind, int32_t, -1>;

double DrawSkeleton(Self self, SkeletonSpriteOrMinusOne k, OptionalText animation, OptionalText skin, int32_t frame,
                    float x, float y, float xs, float ys, float angle, Int32Bits colour, float alpha) {
  k->Draw(animation, skin, frame, x, y, xs, ys, angle, colour, alpha, self.instance);
  return -1;
}
template <auto Method, class... P>
double OnSkeletonSprite(SkeletonSpriteOrMinusOne k, P... p) {
  ((*k).*Method)(p...);
  return -1;
}

// The three list routines: (sprite, list) -> -1, with the refusal of each
// for a sprite that is no skeleton.
CDS_List* ListAt(int32_t index) { return DsLists().Get(index); }
constexpr char kNoList[] = "Data structure with index does not exist.";
using ListOrMinusOne = Handle<ResourceKind<CDS_List, ListAt, kNoList>, int32_t, -1>;

template <void (CSkeletonSprite::*Lister)(CDS_List*) const, const char* Refusal>
double List(Handle<ResourceKind<CSkeletonSprite, SkeletonSprite, Refusal>, int32_t, -1> k, ListOrMinusOne list) {
  ((*k).*Lister)(&*list);
  return -1;
}
constexpr char kAnimationListRefusal[] = "skeleton_animation_list: Sprite is not a Skeleton";
constexpr char kSkinListRefusal[] = "skeleton_skin_list: Sprite is not a Skeleton";
constexpr char kSlotDataRefusal[] = "skeleton_slot_map: Sprite is not a Skeleton";

using F = float;
using T = OptionalText;

// The routines of the caller's skeleton read their arguments only when it
// has one (skeleton_animation_get_ext only when given one, and
// skeleton_attachment_create eight against the one it declares), so they
// read their own.
const BuiltinEntry kSkeleton[] = {
    Raw("skeleton_animation_set", AnimationSet, 1, true),
    Raw("skeleton_animation_get", AnimationGetExt, 0, true),
    Raw("skeleton_animation_mix", AnimationMix, 3, true),
    Raw("skeleton_animation_set_ext", AnimationSetExt, 2, true),
    Raw("skeleton_animation_get_ext", AnimationGetExt, 1, true),
    Raw("skeleton_animation_get_duration", AnimationGetDuration, 1, true),
    Raw("skeleton_animation_clear", AnimationClear, 1, true),
    Raw("skeleton_skin_set", SkinSet, 2, true),
    Bind<SkinGet>("skeleton_skin_get", true),
    Raw("skeleton_attachment_set", AttachmentSet, 2, true),
    Raw("skeleton_attachment_get", AttachmentGet, 2, true),
    Raw("skeleton_attachment_create", AttachmentCreate, 1, true),
    Raw("skeleton_collision_draw_set", CollisionDrawSet, 1, true),
    Raw("skeleton_bone_data_get", ConstBoneCall<GetBoneData>, 2, true),
    Raw("skeleton_bone_data_set", BoneCall<&CSkeletonInstance::SetBoneData>, 2, true),
    Raw("skeleton_bone_state_get", ConstBoneCall<GetBoneState>, 2, true),
    Raw("skeleton_bone_state_set", BoneCall<&CSkeletonInstance::SetBoneState>, 2, true),
    Bind<DrawSkeleton>("draw_skeleton", true),
    Bind<OnSkeletonSprite<&CSkeletonSprite::DrawTime, T, T, F, F, F, F, F, F, Int32Bits, F>>("draw_skeleton_time",
                                                                                             true),
    Bind<OnSkeletonSprite<&CSkeletonSprite::DrawCollision, T, int32_t, F, F, F, F, F, Int32Bits>>(
        "draw_skeleton_collision", true),
    Bind<List<&CSkeletonSprite::ListAnimations, kAnimationListRefusal>>("skeleton_animation_list", true),
    Bind<List<&CSkeletonSprite::ListSkins, kSkinListRefusal>>("skeleton_skin_list", true),
    Bind<List<&CSkeletonSprite::ListSlots, kSlotDataRefusal>>("skeleton_slot_data", true),
};

}  // namespace

void Draw_RegisterSkeletonBuiltins() { Builtin_Register(kSkeleton); }
