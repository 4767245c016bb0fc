/*
 * Loads skeletal sprites from game files or package data, and gives instances a posable copy that
 * can be drawn, queried and tested for collisions. A CSkeletonSprite holds the atlas and the
 * shared skeleton data; a CSkeletonInstance takes a share of that data and adds its own bones,
 * animation tracks, slots and bounding polygons. Drawing and collision both go through Pose, which
 * advances the animation and refreshes world transforms and bounds, so its result must be in place
 * before attachments or bounds are read. Package loading hands its page image to the atlas
 * parser's texture callback through the global g_DrawGame.pendingPage. Other modules reach the
 * instance code through Instance_GetSkeleton, the collision table and the void pointer functions
 * at the end.
 */
#include "runner/draw/skeleton_sprite.h"

#include <cmath>
#include <cstring>

#include "platform/gfx/device9.h"
#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/core/numeric.h"
#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/draw/primitives.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite_draw.h"
#include "runner/draw/sprite_runtime.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/view.h"
#include "runner/world/collision.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "runner/draw/draw_lifetime.h"

namespace pg = platform::gfx;

namespace {

constexpr int32_t kAnimationUpdateEvent = 58;
constexpr double kDegToRad = 0.0174532924;

void Log(tagIConsole* console, const char* format, const std::string& a) {
  if (console) console->Output(format, a.c_str());
}

// A page's texture: the pending package image when there is one, else the
// image file through the game's file rules (save area, then game folder).
void CreatePageTexture(skel::AtlasPage& page, const std::string& path) {
  // Declared at function level because png points into it on the file path, so the bytes must
  // outlive the decode below.
  std::vector<uint8_t> file;
  const uint8_t* png = nullptr;
  uint32_t length = 0;
  const bool pending = g_DrawGame.pendingPage.png != nullptr;
  if (pending) {
    png = g_DrawGame.pendingPage.png;
    length = g_DrawGame.pendingPage.length;
  } else {
    if (!Draw_ReadGameFile(path, &file) || file.empty()) return;
    png = file.data();
    length = static_cast<uint32_t>(file.size());
  }
  int32_t w = 0, h = 0;
  uint32_t* pixels = PNG_Decode(png, length, &w, &h, false);
  // Each early return leaves page.texture as the parser set it.
  if (!pixels) return;
  // A pending image brings its page size along from the package, which need not be the decoded
  // size; the texture itself is always created at the decoded w by h.
  page.width = pending ? g_DrawGame.pendingPage.width : w;
  page.height = pending ? g_DrawGame.pendingPage.height : h;
  // Four bytes per pixel: a 256 by 128 page passes 131072 bytes.
  page.texture = GR_Texture_CreateFromData(w, h, reinterpret_cast<uint8_t*>(pixels),
                                           static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4u);
  if (!GR_Texture_Exists(page.texture)) page.texture = -1;
  // The decoded pixels are released only after the texture has been created from them.
  PNG_FreeDecoded();
}

// A float scaled colour channel cut to 8 bits.
uint32_t Channel(double v) { return static_cast<uint32_t>(Num_TruncToInt32(v)) & 0xFF; }

// The value under a text key of a map, or null.
RValue* MapValue(CDS_Map* map, const char* key) {
  // The key value is needed for the lookup alone and is freed before returning; the value found is
  // not freed here.
  RValue k;
  RValue_InitString(&k, key);
  RValue* v = map->Find(&k);
  RValue_Free(&k);
  return v;
}

// The frames an animation lasts in room steps. The product is formed in
// double precision: a duration read as single precision (0.35 is
// 0.349999994) times 30 is 10.4999998, which a single-precision product
// would round to 10.5 and so count one frame more.
int32_t AnimationFrames(const skel::Animation& animation) {
  return Num_TruncToInt32(static_cast<double>(animation.duration) * Skeleton_RoomSpeed() + 0.5);
}

// A missing key returns false and leaves *out untouched, which is what lets SetBoneData and
// SetBoneState change only the fields present in the map.
bool ReadMapReal(CDS_Map* map, const char* key, float* out) {
  RValue* v = MapValue(map, key);
  if (!v) return false;
  *out = static_cast<float>(VXGetReal(v, 0));
  return true;
}

}  // namespace

// Without a current room the speed counts as 30. Frame counts depend on this: a one second
// animation lasts 30 frames at speed 30 and 60 at speed 60.
int32_t Skeleton_RoomSpeed() { return g_WorldGame.room ? g_WorldGame.room->speed : 30; }

// In the loaders here this can hold only while LoadFromChunk is parsing its atlas; LoadFromFile
// clears the pending image before it starts.
bool Skeleton_PageImagePending() { return g_DrawGame.pendingPage.png != nullptr; }

// ---- the sprite's data ----
void CSkeletonSprite::Free() {
  // This gives up the sprite's share only: instances hold the data through their own shared_ptr
  // and keep it alive.
  data.reset();
  atlas.reset();
}

void SkeletonSprite_Delete(CSkeletonSprite* skeleton) { delete skeleton; }

bool Sprite_LoadSkeletonFile(CSprite* sprite, const std::string& name) {
  // The length test comes first so that size() - 5 cannot wrap below zero. The comparison is case
  // sensitive, so "hero.JSON" is refused.
  if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) return false;
  // Everything is read into a separate object first, so a failed load leaves the sprite exactly as
  // it was.
  auto k = std::make_unique<CSkeletonSprite>();
  if (!k->LoadFromFile(name) || !k->IsValid()) return false;
  // The old content is cleared before the new pointer goes in; from release() on, the sprite holds
  // the skeleton as a raw pointer, with SkeletonSprite_Delete as the matching delete.
  sprite->Clear();
  sprite->skeleton = k.release();
  sprite->kind = kSpriteSkeleton;
  sprite->frameCount = kSkeletonFrameCount;
  return true;
}

// The atlas must already be loaded, since it is dereferenced here; both loaders return early when
// parsing it fails.
bool CSkeletonSprite::ReadJson(std::string_view text) {
  data = skel::ReadSkeletonJson(text, *atlas, &error);
  return data != nullptr;
}

// Takes the path of the .json file and finds the .atlas beside it by name. The atlas is read first
// because the skeleton reader needs it. If the JSON step fails, data stays null while the atlas
// remains loaded.
bool CSkeletonSprite::LoadFromFile(const std::string& path) {
  Free();
  // With no pending image, CreatePageTexture reads the page images from files instead of using one
  // left from package loading.
  g_DrawGame.pendingPage = PendingPageImage{};
  const size_t sep = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  const size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
  // A dot before the file name belongs to a folder: in "a.b/hero" the dot is at 1 and the name
  // starts at 4, so the path counts as having no extension.
  if (dot == std::string::npos || dot < nameStart) {
    error = "the path has no extension";
    return false;
  }
  // "spine/hero.json" gives folder "spine/" and name "hero"; the separator stays with the folder,
  // so the parts can simply be joined again.
  const std::string folder = path.substr(0, nameStart), name = path.substr(nameStart, dot - nameStart);
  std::vector<uint8_t> text;
  if (!Draw_ReadGameFile(folder + name + ".atlas", &text)) {
    error = "cannot read " + folder + name + ".atlas";
    return false;
  }
  atlas = skel::Atlas::Parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), folder,
                             CreatePageTexture, &error);
  if (!atlas) return false;
  if (g_Console.debug && !atlas->regions.empty()) {
    const skel::AtlasRegion& r = atlas->regions.front();
    g_Console.debug->Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
  }
  if (g_Console.debug) {
    const skel::AtlasPage& p = atlas->pages.front();
    g_Console.debug->Output("First page name: %s, size: %d, %d\n", p.name.c_str(), p.width, p.height);
  }
  if (!Draw_ReadGameFile(folder + name + ".json", &text)) {
    error = "cannot read " + folder + name + ".json";
    Log(g_Console.debug, "Error: %s\n", error);
    return false;
  }
  if (!ReadJson(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))) {
    Log(g_Console.debug, "Error: %s\n", error);
    return false;
  }
  if (data->defaultSkin) Log(g_Console.debug, "Default skin name: %s\n", data->defaultSkin->name);
  return true;
}

bool CSkeletonSprite::LoadFromChunk(const package::SkeletonBlock& block) {
  Free();
  // Only a pointer to the block's image bytes is stored, so the block must stay alive until the
  // atlas has been parsed.
  g_DrawGame.pendingPage = PendingPageImage{block.image.data(), static_cast<uint32_t>(block.image.size()),
                                            static_cast<int32_t>(block.imageWidth),
                                            static_cast<int32_t>(block.imageHeight)};
  // The texts are copied because unscrambling works in place and the block is const.
  std::vector<uint8_t> json = block.json, atlasText = block.atlas;
  package::SkeletonText_Unscramble(json.data(), json.size());
  package::SkeletonText_Unscramble(atlasText.data(), atlasText.size());
  atlas = skel::Atlas::Parse(std::string_view(reinterpret_cast<const char*>(atlasText.data()), atlasText.size()), "",
                             CreatePageTexture, &error);
  // Cleared before the result is checked, so neither success nor failure leaves the global
  // pointing into the block or makes a later file load pick up this image.
  g_DrawGame.pendingPage = PendingPageImage{};
  if (!atlas) return false;
  return ReadJson(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()));
}

// ---- drawing ----
void CSkeletonSprite::DrawFrame(int32_t frame, float x, float y, float xs, float ys, float angle, uint32_t colour,
                                float alpha) {
  // While an instance is being drawn its own skeleton is used, so its current tracks, skin and
  // attachments show. Passing the instance to Pose also runs its animation update event.
  if (g_DrawGame.room.drawnInstance) {
    if (CSkeletonInstance* si = Instance_GetSkeleton(g_DrawGame.room.drawnInstance)) {
      skel::SetYDown(true);
      si->Pose(frame, x, y, xs, ys, angle, g_DrawGame.room.drawnInstance);
      si->DrawAttachments(colour, alpha);
      if (si->drawCollision) si->DrawBounds();
      return;
    }
  }
  // With no instance to draw for, a temporary skeleton shows the first animation and the default
  // skin.
  Draw(nullptr, nullptr, frame, x, y, xs, ys, angle, colour, alpha, nullptr);
}

void CSkeletonSprite::Draw(const char* animation, const char* skin, int32_t frame, float x, float y, float xs, float ys,
                           float angle, uint32_t colour, float alpha, CInstance* instance) {
  if (!IsValid()) return;
  skel::SetYDown(true);
  // A given instance keeps its skeleton, and so its animation state, between calls; without one a
  // temporary is built from the shared data and dropped when the call ends.
  CSkeletonInstance* si = instance ? Instance_GetSkeleton(instance) : nullptr;
  std::unique_ptr<CSkeletonInstance> temporary;
  if (!si) {
    temporary = std::make_unique<CSkeletonInstance>(data);
    si = temporary.get();
  }
  // The skeleton is null when the data has no bones, because Init then stops early.
  if (!si->skeleton) return;
  if (animation) {
    // Set only when the name differs: SetAnimation restarts the track and puts the frame back to
    // 0, which would repeat on every draw.
    if (si->GetAnimationName(0) != animation) si->SetAnimation(animation);
  } else {
    // The first animation goes on track 0 as the current one too: frames are
    // counted and advanced in the animation that plays, not one left behind.
    si->SetAnimation(nullptr);
  }
  if (skin) {
    // Compared first for the same reason: SetSkin puts all slots back to the setup pose and would
    // undo attachments chosen with SetAttachment.
    if (si->GetSkinName() != skin) si->SetSkin(skin);
  } else {
    if (si->data->defaultSkin) si->skeleton->SetSkinByName(si->data->defaultSkin->name.c_str());
    si->skeleton->SetSlotsToSetupPose();
  }
  // The null instance means that no animation update event runs, even when the caller gave an
  // instance.
  si->Pose(frame, x, y, xs, ys, angle, nullptr);
  si->DrawAttachments(colour, alpha);
}

// Draws a moment given in the same unit as the animation's duration. It is turned into a whole
// frame because Pose works in frames, so the picture moves in room steps rather than continuously.
void CSkeletonSprite::DrawTime(const char* animation, const char* skin, float time, float x, float y, float xs,
                               float ys, float angle, uint32_t colour, float alpha) {
  if (!IsValid()) return;
  skel::SetYDown(true);
  CSkeletonInstance si(data);
  if (!si.skeleton) return;
  // An unknown name changes nothing, which leaves the first animation that Init started.
  si.SetAnimation(animation);
  si.SetSkin(skin);
  int32_t frame = 0;
  // An animation of zero duration stays at frame 0; this test also guards the division below.
  if (si.currentAnimation && si.currentAnimation->duration > 0) {
    const double duration = si.currentAnimation->duration;
    // Rounds to the nearest frame. For a duration of 2 at room speed 30 there are 60 frames, and
    // time 0.5 gives 60 * 0.25 + 0.5 = 15.5, cut to frame 15.
    frame = Num_TruncToInt32(AnimationFrames(*si.currentAnimation) * (time / duration) + 0.5);
  }
  si.Pose(frame, x, y, xs, ys, angle, nullptr);
  si.DrawAttachments(colour, alpha);
}

// Works on a temporary skeleton, so no instance is disturbed. The polygons are those of the
// default skin, and a null or unknown animation name falls back to the first animation.
void CSkeletonSprite::DrawCollision(const char* animation, int32_t frame, float x, float y, float xs, float ys,
                                    float angle, uint32_t colour) {
  if (!IsValid()) return;
  skel::SetYDown(true);
  CSkeletonInstance si(data);
  if (!si.skeleton) return;
  si.SetAnimation(animation);
  si.Pose(frame, x, y, xs, ys, angle, nullptr);
  // The edges take the given colour; the draw colour is left as it was.
  const uint32_t previous = Draw_GetColour();
  Draw_SetColour(colour);
  si.DrawBounds();
  Draw_SetColour(previous);
}

// ---- lists ----
namespace {
// Appends each item's name as text.
template <class Items>
void AddNames(CDS_List* list, const Items& items) {
  for (const auto& item : items) {
    RValue v;
    RValue_InitString(&v, item->name.c_str());
    list->Add(&v);
    RValue_Free(&v);
  }
}
}  // namespace

void CSkeletonSprite::ListAnimations(CDS_List* list) const {
  if (data && list) AddNames(list, data->animations);
}

void CSkeletonSprite::ListSkins(CDS_List* list) const {
  if (data && list) AddNames(list, data->skins);
}

// The list receives map ids, one new map per slot on every call. Nothing here destroys the maps,
// so that is left to whoever takes the list.
void CSkeletonSprite::ListSlots(CDS_List* list) const {
  if (!data || !list) return;
  for (const skel::SlotData& s : data->slots) {
    // Both branches yield a temporary string, and binding it to a const reference keeps it alive
    // until the end of the loop body, beyond the c_str() use below.
    const std::string& attachment = s.attachmentName.empty() ? std::string("(none)") : s.attachmentName;
    // Three entries follow, each as a key, a number and a text; the number is a filler because
    // these values are texts.
    const int32_t map = CreateDsMap(3, "name", 0.0, s.name.c_str(), "bone", 0.0,
                                    data->bones[static_cast<size_t>(s.bone)].name.c_str(), "attachment", 0.0,
                                    attachment.c_str());
    RValue v = MakeReal(map);
    list->Add(&v);
  }
}

// ---- the instance's skeleton ----
CSkeletonInstance::CSkeletonInstance(std::shared_ptr<skel::SkeletonData> d) { Init(std::move(d)); }

// Users go before what they point to: the state was built on stateData, and slots may point at
// attachments in made, which is therefore emptied last.
CSkeletonInstance::~CSkeletonInstance() {
  state.reset();
  stateData.reset();
  bounds.reset();
  skeleton.reset();
  made.clear();
}

// Builds the working state over the shared data. Without data or bones the skeleton, state and
// bounds stay null, and the other methods test for that before using them.
void CSkeletonInstance::Init(std::shared_ptr<skel::SkeletonData> shared) {
  data = std::move(shared);
  skel::SkeletonData* d = data.get();
  frame = 0;
  posed = false;
  if (!d || d->bones.empty()) return;
  // The skeleton and the animation state data get a raw pointer; the data member's share keeps the
  // object alive for as long as they exist.
  skeleton = std::make_unique<skel::Skeleton>(d);
  // The root's setup scale is saved now because Pose overwrites it. Pose multiplies by these
  // values, so a setup scale of 0.5 drawn with xs 2 gives a root scale of 1.
  baseXScale = skeleton->RootBone()->scaleX;
  baseYScale = skeleton->RootBone()->scaleY;
  stateData = std::make_unique<skel::AnimationStateData>(d);
  state = std::make_unique<skel::AnimationState>(stateData.get());
  // The state keeps this object's address, so the object must not move in memory while the state
  // lives.
  state->rendererObject = this;
  if (!d->animations.empty()) {
    currentAnimation = d->animations.front().get();
    frame = 0;
    state->SetAnimation(0, currentAnimation, true);
  }
  // The skin is chosen before the slots are reset, since the setup attachments are looked up
  // through the current skin.
  if (d->defaultSkin) skeleton->SetSkinByName(d->defaultSkin->name.c_str());
  skeleton->SetSlotsToSetupPose();
  // The bounds hold no polygons until the first Pose.
  bounds = std::make_unique<skel::SkeletonBounds>();
}

// Rebuilds this object over the source's data rather than copying its members, because tracks,
// slots and made attachments hold pointers into their own skeleton. Names are used to find the
// matching parts again.
void CSkeletonInstance::Copy(const CSkeletonInstance& src) {
  state.reset();
  stateData.reset();
  bounds.reset();
  skeleton.reset();
  made.clear();
  // Init sets this only when the data has animations, so the old pointer must not survive into it.
  currentAnimation = nullptr;
  Init(src.data);
  if (!skeleton || !src.skeleton) return;
  // Track 0 is carried over by animation name; the animations on other tracks are not.
  if (const skel::TrackEntry* t = src.state ? src.state->Track(0) : nullptr) SetAnimation(t->animation->name.c_str());
  if (const skel::Skin* s = src.skeleton->skin) {
    if (s->name.empty()) {
      if (data->defaultSkin) skeleton->SetSkinByName(data->defaultSkin->name.c_str());
    } else {
      skeleton->SetSkinByName(s->name.c_str());
    }
    skeleton->SetSlotsToSetupPose();
  }
  // Made attachments are rebuilt, since each skeleton owns its own. This must come before the slot
  // loop, where SetAttachment looks their names up in made.
  for (const MadeAttachment& m : src.made) {
    const skel::Attachment& a = *m.attachment;
    CreateAttachment(a.name, m.atlas->pages.front(), m.atlas->regions.front(), a.x, a.y, a.scaleX, a.scaleY,
                     a.rotation);
  }
  // Runs after the skin step, whose slot reset would otherwise replace these choices. An empty
  // slot in the source is emptied here too.
  for (const skel::Slot& s : src.skeleton->slots)
    SetAttachment(s.data->name.c_str(), s.attachment ? s.attachment->name.c_str() : nullptr);
  stateData->mixes = src.stateData->mixes;
  drawCollision = src.drawCollision;
  skeleton->x = -src.skeleton->x;
  const skel::Bone* root = src.skeleton->bones.data();
  // The frame is still 0 after Init and SetAnimation, so this advances track 0 to the source's
  // frame. No event runs, as no instance is passed.
  Pose(src.frame, src.skeleton->x, src.skeleton->y, root->scaleX, root->scaleY, root->rotation, nullptr);
}

// Length of the animation on track 0 in room steps, so it changes with the room speed; 0 when
// there is no animation.
int32_t CSkeletonInstance::GetFrameCount() const {
  if (!currentAnimation) return 0;
  return AnimationFrames(*currentAnimation);
}

// Brings bones and bounds to frame f at the given placement. The order matters: advance the
// tracks, apply them, overwrite the root, run the event, then compute world transforms and bounds
// from the result.
void CSkeletonInstance::Pose(int32_t f, float x, float y, float xs, float ys, float angle, CInstance* instance) {
  if (!skeleton) return;
  skel::Bone* root = skeleton->RootBone();
  const float sx = std::fabs(xs * baseXScale), sy = std::fabs(ys * baseYScale);
  // A new skeleton starts at frame 0 at the origin with its root's setup
  // scale and turn, so a first pose there would otherwise match and leave the
  // bones without world transforms (every bone at the origin, unturned) and
  // the bounding polygons empty.
  const bool same = posed && f == frame && skeleton->x == x && skeleton->y == y && root->scaleX == sx &&
                    root->scaleY == sy && root->rotation == angle;
  // A repeated pose costs nothing, so several collision tests in one step can each call Pose. With
  // an instance the work goes on, because its event must run even when nothing moved.
  if (same && !instance) return;
  if (!same) {
    if (currentAnimation && state) {
      const float duration = currentAnimation->duration;
      const int32_t n = AnimationFrames(*currentAnimation);
      if (n > 0) {
        // Time only runs forward, so an earlier frame is reached through the loop's end. With n =
        // 10, going from frame 8 to 12 gives a = 2, b = 8, a raised to 12, and an advance of 4/10
        // of the duration. From frame 0 to -1, a becomes 9.
        int32_t a = f % n;
        const int32_t b = frame % n;
        if (b > a) a += n;
        // Update moves all tracks by the same time, though the step is measured in the animation
        // of track 0.
        state->Update(static_cast<float>(static_cast<double>(a - b) / n * duration));
        state->Apply(*skeleton);
      }
    }
    frame = f;
    // Placement is written after Apply, so the caller's scale and angle win over values the
    // animation gave the root.
    skeleton->x = x;
    skeleton->y = y;
    // A negative scale is split up: its sign becomes a flip and its size the root scale. With a
    // base scale of 1, xs = -2 gives flipX and a root scale of 2.
    skeleton->flipX = xs * baseXScale < 0;
    skeleton->flipY = ys * baseYScale < 0;
    root->scaleX = sx;
    root->scaleY = sy;
    root->rotation = angle;
  }
  // Runs after the animation and before the world transforms, so bone changes the event makes
  // through SetBoneState show in this very pose.
  if (instance) PerformEventOnInstance(instance, instance, kEventOther, kAnimationUpdateEvent);
  skeleton->UpdateWorldTransform();
  posed = true;
  if (bounds) bounds->Update(*skeleton, true);
}

// Queues the attachments as triangles in the slots' draw order. World positions come from the last
// Pose, which must have run first.
void CSkeletonInstance::DrawAttachments(uint32_t colour, float alpha) const {
  if (!skeleton) return;
  // The colour argument holds red in its low byte, then green, then blue.
  const double red = (colour & 0xFF) / 255.0, green = ((colour >> 8) & 0xFF) / 255.0,
               blue = ((colour >> 16) & 0xFF) / 255.0;
  const skel::Skeleton& k = *skeleton;
  // One buffer serves all meshes of the skeleton, so its memory can be reused from slot to slot.
  std::vector<float> mesh;
  for (const skel::Slot* slot : k.drawOrder) {
    const skel::Attachment* a = slot->attachment;
    if (!a || a->kind == skel::kBoundingBox) continue;  // bounding boxes are not drawn
    // Packs alpha, red, green and blue from the high byte down, each the product of slot, skeleton
    // and caller. With slot and skeleton at 1, colour 0x0000FF and alpha 1 give 0xFFFF0000.
    const uint32_t c = Channel(slot->a * k.a * static_cast<double>(alpha) * 255.0) << 24 |
                       Channel(slot->r * k.r * red * 255.0) << 16 | Channel(slot->g * k.g * green * 255.0) << 8 |
                       Channel(slot->b * k.b * blue * 255.0);
    TextureSlot* ts = GR_Texture_GetSlot(a->texture);
    // A texture without a slot gives null, and the triangles are then queued without a texture.
    pg::Texture* texture = ts ? GR_TextureRecord_ForBatch(ts->record) : nullptr;
    if (a->kind == skel::kRegion) {
      float world[8];
      a->RegionWorldVertices(*slot->bone, world);
      // A vertex takes 24 bytes: x, y, depth, colour, u and v at four bytes each. The size passed
      // must follow VertexColourTex if that changes.
      auto* v = static_cast<VertexColourTex*>(AllocBatchVertices(pg::PT_TRIANGLELIST, texture, 24, 6));
      // Splits the quad into the triangles 1-2-3 and 3-0-1, which share the edge between corners 1
      // and 3.
      static constexpr int kOrder[6] = {1, 2, 3, 3, 0, 1};
      for (int i = 0; i < 6; ++i) {
        const int n = kOrder[i];
        v[i] = VertexColourTex{world[n * 2],  world[n * 2 + 1], g_GfxProcess.view.drawDepth, c,
                               a->uvs[n * 2], a->uvs[n * 2 + 1]};
      }
      continue;
    }
    // Meshes: one vertex per triangle index.
    a->MeshWorldVertices(k, *slot->bone, mesh);
    const auto count = static_cast<uint32_t>(a->triangles.size());
    auto* v = static_cast<VertexColourTex*>(AllocBatchVertices(pg::PT_TRIANGLELIST, texture, 24, count));
    for (uint32_t i = 0; i < count; ++i) {
      // Positions and texture coordinates are flat x, y pairs under one index: index 5 reads
      // elements 10 and 11 of both arrays.
      const size_t n = a->triangles[i];
      v[i] = VertexColourTex{mesh[n * 2], mesh[n * 2 + 1],   g_GfxProcess.view.drawDepth,
                             c,           a->meshUvs[n * 2], a->meshUvs[n * 2 + 1]};
    }
  }
}

// Draws the enclosing box and then each polygon, as of the last Pose. The lines take the current
// draw colour, which DrawCollision sets around this call.
void CSkeletonInstance::DrawBounds() const {
  if (!bounds) return;
  const skel::SkeletonBounds& b = *bounds;
  Draw_Line(b.minX, b.minY, b.minX, b.maxY);
  Draw_Line(b.minX, b.maxY, b.maxX, b.maxY);
  Draw_Line(b.maxX, b.maxY, b.maxX, b.minY);
  Draw_Line(b.maxX, b.minY, b.minX, b.minY);
  for (const auto& p : b.polygons) {
    const size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      // The modulo closes the shape: 8 numbers are 4 points, and the last edge runs from point 3
      // back to point 0.
      const size_t j = (i + 1) % n;
      Draw_Line(p[i * 2], p[i * 2 + 1], p[j * 2], p[j * 2 + 1]);
    }
  }
}

// ---- collisions ----
bool CSkeletonInstance::GetBoundingBox(int32_t f, float x, float y, float xs, float ys, float angle, int32_t* left,
                                       int32_t* top, int32_t* right, int32_t* bottom) {
  // This looks at the polygons of the previous pose. When there are none, the pose is still
  // brought up to date, but the four outputs are left unwritten, so callers must check the result.
  if (!bounds || bounds->polygons.empty()) {
    Pose(f, x, y, xs, ys, angle, nullptr);
    return false;
  }
  Pose(f, x, y, xs, ys, angle, nullptr);
  *left = Num_TruncToInt32(bounds->minX + 0.5);
  *top = Num_TruncToInt32(bounds->minY + 0.5);
  *right = Num_TruncToInt32(bounds->maxX + 0.5);
  *bottom = Num_TruncToInt32(bounds->maxY + 0.5);
  return true;
}

// Like the other collision tests, this poses with a null instance, so checking for a collision
// never runs the animation update event.
bool CSkeletonInstance::CollidePoint(int32_t f, float x, float y, float xs, float ys, float angle, float px, float py) {
  Pose(f, x, y, xs, ys, angle, nullptr);
  return bounds && bounds->ContainsPoint(px, py);
}

bool CSkeletonInstance::CollideLine(int32_t f, float x, float y, float xs, float ys, float angle, float x1, float y1,
                                    float x2, float y2) {
  Pose(f, x, y, xs, ys, angle, nullptr);
  return bounds && bounds->IntersectsSegment(x1, y1, x2, y2);
}

bool CSkeletonInstance::CollideRectangle(int32_t f, float x, float y, float xs, float ys, float angle, float x1,
                                         float y1, float x2, float y2) {
  Pose(f, x, y, xs, ys, angle, nullptr);
  if (!bounds) return false;
  const skel::SkeletonBounds& b = *bounds;
  // Tries the rectangle's diagonal first and then its four sides against the polygons.
  if (b.IntersectsSegment(x1, y1, x2, y2) || b.IntersectsSegment(x1, y1, x2, y1) ||
      b.IntersectsSegment(x2, y1, x2, y2) || b.IntersectsSegment(x2, y2, x1, y2) || b.IntersectsSegment(x1, y2, x1, y1))
    return true;
  // No edge crosses: the shapes still overlap when one holds the other.
  return b.AnyVertexInside(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)) ||
         b.ContainsPoint(x1, y1);
}

bool CSkeletonInstance::CollideEllipse(int32_t f, float x, float y, float xs, float ys, float angle, int32_t left,
                                       int32_t top, int32_t right, int32_t bottom) {
  Pose(f, x, y, xs, ys, angle, nullptr);
  if (!bounds) return false;
  const skel::SkeletonBounds& b = *bounds;
  // Whole-number centre and radii: left 10 and right 21 give cx = 15 and rx = 5.
  const int32_t cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2, ry = (bottom - top) / 2;
  // Only pixels in the overlap of the bounds and the ellipse's box are visited; when they do not
  // overlap, the loops do not run.
  const int32_t l = Num_TruncToInt32(std::max<double>(b.minX, left)),
                t = Num_TruncToInt32(std::max<double>(b.minY, top));
  const int32_t r = Num_TruncToInt32(std::min<double>(b.maxX, right)),
                btm = Num_TruncToInt32(std::min<double>(b.maxY, bottom));
  const double boxW = b.maxX - b.minX, boxH = b.maxY - b.minY;
  const double offX = skeleton->x - b.minX, offY = skeleton->y - b.minY;
  const bool plain = xs == 1 && ys == 1 && std::fabs(angle) < 0.0001;
  // The angle is negated because the matrix below turns room points back into the unturned frame.
  const double rad = -angle * kDegToRad, s = std::sin(rad), c = std::cos(rad);
  for (int32_t px = l; px <= r; ++px) {
    for (int32_t py = t; py <= btm; ++py) {
      const double ex = static_cast<double>(px - cx) / rx, ey = static_cast<double>(py - cy) / ry;
      // Written as a negated test so that NaN is skipped too: with a zero radius the centre gives
      // 0/0, and other pixels give infinity.
      if (!(ex * ex + ey * ey <= 1)) continue;
      double bx, by;
      if (plain) {
        bx = px - Num_TruncToInt32(x - offX - 0.5);
        by = py - Num_TruncToInt32(y - offY - 0.5);
      } else {
        const double dx = px - x, dy = py - y;
        bx = std::floor((c * dx + s * dy) / xs + offX);
        by = std::floor((c * dy - s * dx) / ys + offY);
      }
      if (bx < 0 || bx >= boxW || by < 0 || by >= boxH) continue;
      // The exact polygon test comes last, for pixels that passed the cheaper ellipse and box
      // checks.
      if (b.ContainsPoint(static_cast<float>(px), static_cast<float>(py))) return true;
    }
  }
  return false;
}

// Tests pixel by pixel whether a solid pixel of the other sprite's mask lies inside one of the
// polygons. A sprite without masks counts as solid over its whole width and height.
bool CSkeletonInstance::CollideSpriteMask(int32_t f, float x, float y, float xs, float ys, float angle,
                                          const CSprite* sprite, const IntRect& box, int32_t otherFrame, float ox,
                                          float oy, float oxs, float oys, float oangle) {
  Pose(f, x, y, xs, ys, angle, nullptr);
  if (!sprite || sprite->frameCount <= 0 || !bounds) return false;
  const skel::SkeletonBounds& b = *bounds;
  const std::vector<uint8_t>* mask = nullptr;
  if (!sprite->masks.empty()) {
    const int32_t count = static_cast<int32_t>(sprite->masks.size());
    // The frame wraps in both directions: with 4 masks, frame 5 uses mask 1, and frame -1 gives -1
    // + 4 = 3.
    int32_t m = otherFrame % count;
    if (m < 0) m += count;
    mask = &sprite->masks[static_cast<size_t>(m)];
    // Ensures that each index computed from the sprite's width and height below stays inside the
    // mask.
    if (sprite->width < 0 || sprite->height < 0 ||
        mask->size() < static_cast<size_t>(sprite->width) * static_cast<size_t>(sprite->height))
      return false;  // not a mask of this sprite's size
  }
  const int32_t l = Num_TruncToInt32(std::max<double>(b.minX, box.left)),
                t = Num_TruncToInt32(std::max<double>(b.minY, box.top));
  const int32_t r = Num_TruncToInt32(std::min<double>(b.maxX, box.right)),
                btm = Num_TruncToInt32(std::min<double>(b.maxY, box.bottom));
  const double rad = -oangle * kDegToRad, s = std::sin(rad), c = std::cos(rad);
  for (int32_t px = l; px <= r; ++px) {
    for (int32_t py = t; py <= btm; ++py) {
      const double dx = px - ox, dy = py - oy;
      // Turns the room pixel back into sprite coordinates around the origin. At angle 90 and scale
      // 1, a pixel 5 above (ox, oy) has dx = 0 and dy = -5, which lands about 5 columns right of
      // the origin in the origin's row.
      const int32_t mx = Num_TruncToInt32((c * dx + s * dy) / oxs + sprite->xOrigin);
      const int32_t my = Num_TruncToInt32((c * dy - s * dx) / oys + sprite->yOrigin);
      if (mx < 0 || my < 0 || mx >= sprite->width || my >= sprite->height) continue;
      // Rows are stored one after another with a byte per pixel: at width 16, column 3 of row 2 is
      // element 35. Zero means empty.
      if (mask && (*mask)[static_cast<size_t>(my) * static_cast<size_t>(sprite->width) + static_cast<size_t>(mx)] == 0)
        continue;
      if (b.ContainsPoint(static_cast<float>(px), static_cast<float>(py))) return true;
    }
  }
  return false;
}

bool CSkeletonInstance::CollideSkeleton(int32_t f, float x, float y, float xs, float ys, float angle,
                                        CSkeletonInstance* other, int32_t otherFrame, float ox, float oy, float oxs,
                                        float oys, float oangle) {
  if (!other) return false;
  // Both skeletons are posed before either one's bounds are read, since each Pose rebuilds them.
  Pose(f, x, y, xs, ys, angle, nullptr);
  other->Pose(otherFrame, ox, oy, oxs, oys, oangle, nullptr);
  if (!bounds || !other->bounds) return false;
  for (const auto& p : other->bounds->polygons) {
    const size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      if (bounds->IntersectsSegment(p[i * 2], p[i * 2 + 1], p[j * 2], p[j * 2 + 1])) return true;
    }
  }
  // No edges cross: one skeleton may still lie wholly inside the other.
  auto anyInside = [](const skel::SkeletonBounds& inner, const skel::SkeletonBounds& outer) {
    // One vertex per polygon is enough: with no crossing edges, a polygon lies either wholly
    // inside the other shape or wholly outside it.
    for (const auto& p : inner.polygons)
      if (p.size() >= 2 && outer.ContainsPoint(p[0], p[1])) return true;
    return false;
  };
  return anyInside(*other->bounds, *bounds) || anyInside(*bounds, *other->bounds);
}

// ---- workers of the built-ins ----
void CSkeletonInstance::SetAnimation(const char* name) {
  if (!data || !state) return;
  // A null name means the first animation. An unknown name ends the call with the running
  // animation untouched.
  const skel::Animation* a = name ? data->FindAnimation(name)
                                  : (data->animations.empty() ? nullptr : data->animations.front().get());
  if (!a) return;
  // These three belong together: Pose measures its step from frame within currentAnimation, so a
  // new track 0 must start with frame at 0.
  currentAnimation = a;
  frame = 0;
  state->SetAnimation(0, a, true);
}

void CSkeletonInstance::SetAnimationOnTrack(const char* name, int32_t track) {
  if (!data || !state) return;
  // A null name has a meaning for track 0 only, where it restarts the first animation.
  if (!name) {
    if (track == 0) SetAnimation(nullptr);
    return;
  }
  const skel::Animation* a = data->FindAnimation(name);
  if (!a || !state->SetAnimation(track, a, true)) return;
  // Frames are counted in track 0 alone, so other tracks leave the current animation and frame as
  // they are.
  if (track == 0) {
    currentAnimation = a;
    frame = 0;
  }
}

void CSkeletonInstance::ClearTrack(int32_t track) {
  // Track numbers outside the existing range are ignored. currentAnimation is kept, so
  // GetFrameCount still answers after track 0 is cleared.
  if (state && track >= 0 && track <= state->TrackCount() - 1) state->ClearTrack(track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration) {
  // Mix times sit in this instance's own stateData, not in the shared data, which is why Copy
  // carries them over separately.
  if (stateData && from && to) stateData->SetMix(from, to, duration);
}

void CSkeletonInstance::SetSkin(const char* name) {
  if (!skeleton) return;
  if (name) {
    skeleton->SetSkinByName(name);
  } else if (data->defaultSkin) {
    skeleton->SetSkinByName(data->defaultSkin->name.c_str());
  }
  // Resetting the slots makes the new skin's attachments appear; it also replaces attachments set
  // earlier by SetAttachment.
  skeleton->SetSlotsToSetupPose();
}

void CSkeletonInstance::SetAttachment(const char* slotName, const char* attachment) {
  if (!skeleton || !slotName) return;
  const int32_t index = skeleton->FindSlotIndex(slotName);
  if (index < 0) return;
  skel::Slot& slot = skeleton->slots[static_cast<size_t>(index)];
  // A null attachment empties the slot, whereas a name that is not found leaves the slot as it
  // was.
  if (!attachment) {
    slot.attachment = nullptr;
    return;
  }
  // All skins are searched, not just the current one, and before the made attachments, so a skin's
  // attachment wins over a made one of the same name.
  for (const auto& skin : data->skins) {
    if (const skel::Attachment* a = skin->Get(index, attachment)) {
      slot.attachment = a;
      return;
    }
  }
  for (const MadeAttachment& m : made) {
    if (m.attachment->name == attachment) {
      // The slot keeps a raw pointer. It stays valid when made grows, because each attachment is a
      // separate heap object that the vector only points to.
      slot.attachment = m.attachment.get();
      return;
    }
  }
}

void CSkeletonInstance::CreateAttachmentFromSprite(const char* name, const CSprite* sprite, int32_t f, float x, float y,
                                                   float xs, float ys, float rotation) {
  if (!sprite || !name || !skeleton) return;
  if (sprite->entries.empty()) {
    Log(g_Console.output, "ERROR: Sprite '%s' is not valid for use as an attachment\n", sprite->name);
    return;
  }
  const int32_t index = sprite->ReduceFrame(f);
  // Through DrawnEntry: the frame of an image still encoded gets its texture
  // now, as at its first draw.
  const TPageEntry* e = index >= 0 && static_cast<size_t>(index) < sprite->entries.size() ? sprite->DrawnEntry(index)
                                                                                          : nullptr;
  const TextureSlot* ts = e ? GR_Texture_GetSlot(e->texture) : nullptr;
  if (!ts) return;
  skel::AtlasPage page{sprite->name, ts->width, ts->height, e->texture};
  skel::AtlasRegion region;
  region.name = name;
  // The attachment takes the sprite's full size, while the texture coordinates below cover the
  // entry's rectangle on its page.
  region.width = region.originalWidth = sprite->width;
  region.height = region.originalHeight = sprite->height;
  // Converts pixels on the page to fractions of the texture: with inverseWidth 1/256, x = 64 and a
  // width of 32 give u = 0.25 and u2 = 0.375.
  region.u = static_cast<float>(e->x * static_cast<double>(ts->inverseWidth));
  region.v = static_cast<float>(e->y * static_cast<double>(ts->inverseHeight));
  region.u2 = static_cast<float>((e->x + e->width) * static_cast<double>(ts->inverseWidth));
  region.v2 = static_cast<float>((e->y + e->height) * static_cast<double>(ts->inverseHeight));
  CreateAttachment(name, page, region, x, y, xs, ys, rotation);
}

// Adds a region attachment owned by this instance. It is not shown until SetAttachment puts it on
// a slot by name.
void CSkeletonInstance::CreateAttachment(const std::string& name, const skel::AtlasPage& page,
                                         const skel::AtlasRegion& region, float x, float y, float xs, float ys,
                                         float rotation) {
  MadeAttachment m;
  m.atlas = skel::Atlas::Single(page, region);
  m.attachment = std::make_unique<skel::Attachment>();
  skel::Attachment& a = *m.attachment;
  a.kind = skel::kRegion;
  a.name = a.path = name;
  // Region and page come from m.atlas rather than from the parameters, which may be the caller's
  // locals; the atlas is stored beside the attachment and lives as long.
  a.SetRegion(m.atlas->regions.front(), m.atlas->pages.front());
  a.width = static_cast<float>(region.width);
  a.height = static_cast<float>(region.height);
  a.x = x, a.y = y, a.scaleX = xs, a.scaleY = ys, a.rotation = rotation;
  // The offsets are derived from the size, placement and region, so this must follow all the
  // assignments above.
  a.UpdateOffsets();
  made.push_back(std::move(m));
}

// Gives an empty string for a track that plays nothing, so Draw can compare the result with any
// requested name.
std::string CSkeletonInstance::GetAnimationName(int32_t track) const {
  const skel::TrackEntry* t = state ? state->Track(track) : nullptr;
  return t && t->animation ? t->animation->name : std::string();
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const {
  const skel::Animation* a = data && name ? data->FindAnimation(name) : nullptr;
  if (!a) {
    Log(g_Console.debug, "WARNING: Could not find animation \"%s\"\n", name ? name : "");
    return 0;
  }
  return a->duration;
}

std::string CSkeletonInstance::GetSkinName() const {
  return skeleton && skeleton->skin ? skeleton->skin->name : std::string();
}

std::string CSkeletonInstance::GetAttachmentName(const char* slotName) const {
  if (!skeleton || !slotName) return {};
  const int32_t i = skeleton->FindSlotIndex(slotName);
  if (i < 0) return {};
  const skel::Attachment* a = skeleton->slots[static_cast<size_t>(i)].attachment;
  return a ? a->name : std::string();
}

// Reports the setup values from the shared data, not the bone's current position, which
// GetBoneState gives.
bool CSkeletonInstance::GetBoneData(const char* name, CDS_Map* map) const {
  const int32_t i = data && name ? data->FindBone(name) : -1;
  if (i < 0 || !map) return false;
  const skel::BoneData& b = data->bones[static_cast<size_t>(i)];
  map->AddText("length", b.length, nullptr);
  map->AddText("x", b.x, nullptr);
  map->AddText("y", b.y, nullptr);
  map->AddText("angle", b.rotation, nullptr);
  map->AddText("xscale", b.scaleX, nullptr);
  map->AddText("yscale", b.scaleY, nullptr);
  // The root has no parent, so its map gets no "parent" key.
  if (b.parent >= 0) map->AddText("parent", 0, data->bones[static_cast<size_t>(b.parent)].name.c_str());
  return true;
}

bool CSkeletonInstance::SetBoneData(const char* name, CDS_Map* map) {
  const int32_t i = data && name ? data->FindBone(name) : -1;
  if (i < 0 || !map) return false;
  // This writes to the data shared with the sprite and its other instances, so the change is not
  // limited to this one.
  skel::BoneData& b = data->bones[static_cast<size_t>(i)];
  ReadMapReal(map, "length", &b.length);
  ReadMapReal(map, "x", &b.x);
  ReadMapReal(map, "y", &b.y);
  ReadMapReal(map, "angle", &b.rotation);
  ReadMapReal(map, "xscale", &b.scaleX);
  ReadMapReal(map, "yscale", &b.scaleY);
  return true;
}

// Reports this instance's live bone. World values date from the last world transform update, so
// during the animation update event they still belong to the previous pose.
bool CSkeletonInstance::GetBoneState(const char* name, CDS_Map* map) const {
  const skel::Bone* b = skeleton && name ? skeleton->FindBone(name) : nullptr;
  if (!b || !map) return false;
  map->AddText("x", b->x, nullptr);
  map->AddText("y", b->y, nullptr);
  map->AddText("angle", b->rotation, nullptr);
  map->AddText("xscale", b->scaleX, nullptr);
  map->AddText("yscale", b->scaleY, nullptr);
  map->AddText("worldX", b->worldX, nullptr);
  map->AddText("worldY", b->worldY, nullptr);
  map->AddText("worldAngle", b->worldRotation, nullptr);
  map->AddText("worldScaleX", b->worldScaleX, nullptr);
  map->AddText("worldScaleY", b->worldScaleY, nullptr);
  if (b->parent) map->AddText("parent", 0, b->parent->data->name.c_str());
  return true;
}

bool CSkeletonInstance::SetBoneState(const char* name, CDS_Map* map) {
  skel::Bone* b = skeleton && name ? skeleton->FindBone(name) : nullptr;
  if (!b || !map) return false;
  // Only local values are taken; world keys in the map are ignored because they are computed. A
  // later Apply can overwrite values the animation drives, so lasting changes belong in the
  // animation update event.
  ReadMapReal(map, "x", &b->x);
  ReadMapReal(map, "y", &b->y);
  ReadMapReal(map, "angle", &b->rotation);
  ReadMapReal(map, "xscale", &b->scaleX);
  ReadMapReal(map, "yscale", &b->scaleY);
  return true;
}

// ---- instances ----
CSkeletonInstance* Instance_GetSkeleton(CInstance* instance) {
  if (!instance) return nullptr;
  // An existing skeleton is returned without comparing it to the current sprite, so it stays in
  // use until instance->skeleton is cleared.
  if (instance->skeleton) return static_cast<CSkeletonInstance*>(instance->skeleton);
  const CSprite* s = Sprite_Data(instance->sprite_index);
  // A package sprite whose skeleton data did not read keeps its object: its
  // instances get state without a skeleton, on which every worker does nothing.
  if (!s || s->kind != kSpriteSkeleton || !s->skeleton) return nullptr;
  // Created on first request and kept as a raw pointer; Skeleton_Destroy is the matching delete.
  instance->skeleton = new CSkeletonInstance(s->skeleton->data);
  return static_cast<CSkeletonInstance*>(instance->skeleton);
}

namespace {

// Unlike Instance_GetSkeleton, this never creates a skeleton, so the instance must already have
// one before a table entry is called on it.
CSkeletonInstance* Of(CInstance* i) { return static_cast<CSkeletonInstance*>(i->skeleton); }

// Entries are matched by position, so their order must follow the fields of
// SkeletonCollisionTable. Each one unpacks a placement into the arguments of the matching method.
const SkeletonCollisionTable kCollisions{
    [](CInstance* i, int32_t frame, float x, float y, float xs, float ys, float angle, int32_t* l, int32_t* t,
       int32_t* r, int32_t* b) { return Of(i)->GetBoundingBox(frame, x, y, xs, ys, angle, l, t, r, b); },
    [](CInstance* i, const MaskPlacement& m, float px, float py) {
      return Of(i)->CollidePoint(m.frame, m.x, m.y, m.xscale, m.yscale, m.angle, px, py);
    },
    [](CInstance* i, const MaskPlacement& m, int32_t l, int32_t t, int32_t r, int32_t b) {
      return Of(i)->CollideRectangle(m.frame, m.x, m.y, m.xscale, m.yscale, m.angle, l, t, r, b);
    },
    [](CInstance* i, const MaskPlacement& m, int32_t l, int32_t t, int32_t r, int32_t b) {
      return Of(i)->CollideEllipse(m.frame, m.x, m.y, m.xscale, m.yscale, m.angle, l, t, r, b);
    },
    [](CInstance* i, const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      return Of(i)->CollideLine(m.frame, m.x, m.y, m.xscale, m.yscale, m.angle, x1, y1, x2, y2);
    },
    [](CInstance* i, const MaskPlacement& m, const MaskPlacement& o) {
      return Of(i)->CollideSpriteMask(m.frame, m.x, m.y, m.xscale, m.yscale, m.angle, Sprite_Data(o.sprite),
                                      IntRect{o.left, o.top, o.right, o.bottom}, o.frame, o.x, o.y, o.xscale, o.yscale,
                                      o.angle);
    },
    [](CInstance* i, const MaskPlacement& m, CInstance* other, const MaskPlacement& o) {
      return Of(i)->CollideSkeleton(m.frame, m.x, m.y, m.xscale, m.yscale, m.angle, Of(other), o.frame, o.x, o.y,
                                    o.xscale, o.yscale, o.angle);
    },
};

}  // namespace

const SkeletonCollisionTable* Skeleton_CollisionTable() { return &kCollisions; }

// The cast back to the real type is needed for the destructor to run; a null pointer is accepted.
void Skeleton_Destroy(void* skeleton) { delete static_cast<CSkeletonInstance*>(skeleton); }

// The source must not be null. The caller owns the returned object and gives it to
// Skeleton_Destroy; the instance argument is not used.
void* Skeleton_Copy(const void* source, CInstance*) {
  const auto* from = static_cast<const CSkeletonInstance*>(source);
  auto* copy = new CSkeletonInstance(from->data);
  copy->Copy(*from);
  return copy;
}

// Asking for the count can create the instance's skeleton as a side effect. An instance without a
// skeletal sprite gives 0.
int32_t Skeleton_FrameCount(CInstance* instance) {
  const CSkeletonInstance* s = Instance_GetSkeleton(instance);
  return s ? s->GetFrameCount() : 0;
}
