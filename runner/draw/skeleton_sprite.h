// Skeleton-animation sprites: the skeleton data a sprite carries (from the
// game package or from .json/.atlas files), the animation state each
// instance of such a sprite gets, posing at a frame, drawing through the
// vertex batch, and the collision tests against the pose's bounding polygons.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/draw/skeleton_kit.h"
#include "runner/draw/sprite.h"

struct SkeletonCollisionTable;
class CInstance;
class CDS_List;
class CDS_Map;

class CSkeletonSprite {
 public:
  // A path ending in ".json": reads <folder><name>.atlas and <folder><name>.json.
  bool LoadFromFile(const std::string& path);
  // A package block: JSON and atlas texts (scrambled), the page image.
  bool LoadFromChunk(const package::SkeletonBlock& block);
  bool IsValid() const { return atlas && data; }
  void Free();

  // The skeleton branch of sprite drawing.
  void DrawFrame(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                 float alpha);
  void Draw(const char* animation, const char* skin, int32_t frame, float x, float y, float xscale, float yscale,
            float angle, uint32_t colour, float alpha, CInstance* instance);
  void DrawTime(const char* animation, const char* skin, float time, float x, float y, float xscale, float yscale,
                float angle, uint32_t colour, float alpha);
  void DrawCollision(const char* animation, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour);

  void ListAnimations(CDS_List* list) const;
  void ListSkins(CDS_List* list) const;
  void ListSlots(CDS_List* list) const;

  std::string error;  // why the last load failed
  std::unique_ptr<skel::Atlas> atlas;
  // Shared with the skeletons of instances, which may outlive the sprite's
  // data (a sprite deleted or replaced while instances still show it).
  std::shared_ptr<skel::SkeletonData> data;

 private:
  bool ReadJson(std::string_view text);
};

// A name of at least five bytes ending in ".json" is read as a skeleton
// sprite: true when it made `sprite` (cleared first) a valid one. Otherwise
// the sprite is left as it was and the name is for the image loaders.
bool Sprite_LoadSkeletonFile(CSprite* sprite, const std::string& name);

// Frees a sprite's skeleton data (used by CSprite::Clear).
void SkeletonSprite_Delete(CSkeletonSprite* skeleton);

class CSkeletonInstance {
 public:
  explicit CSkeletonInstance(std::shared_ptr<skel::SkeletonData> data);
  ~CSkeletonInstance();
  CSkeletonInstance(const CSkeletonInstance&) = delete;
  CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

  // Becomes a copy of another instance's skeleton (instance copies).
  void Copy(const CSkeletonInstance& source);

  void Pose(int32_t frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance);
  int32_t GetFrameCount() const;
  void DrawAttachments(uint32_t colour, float alpha) const;
  void DrawBounds() const;

  bool GetBoundingBox(int32_t frame, float x, float y, float xscale, float yscale, float angle, int32_t* left,
                      int32_t* top, int32_t* right, int32_t* bottom);
  bool CollidePoint(int32_t frame, float x, float y, float xscale, float yscale, float angle, float px, float py);
  bool CollideLine(int32_t frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                   float x2, float y2);
  bool CollideRectangle(int32_t frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                        float x2, float y2);
  bool CollideEllipse(int32_t frame, float x, float y, float xscale, float yscale, float angle, int32_t left,
                      int32_t top, int32_t right, int32_t bottom);
  bool CollideSpriteMask(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                         const CSprite* sprite, const IntRect& box, int32_t otherFrame, float ox, float oy,
                         float oxscale, float oyscale, float oangle);
  bool CollideSkeleton(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                       CSkeletonInstance* other, int32_t otherFrame, float ox, float oy, float oxscale, float oyscale,
                       float oangle);

  // ---- workers of the skeleton built-ins ----
  void SetAnimation(const char* name);
  void SetAnimationOnTrack(const char* name, int32_t track);
  void ClearTrack(int32_t track);
  void SetMix(const char* from, const char* to, float duration);
  void SetSkin(const char* name);
  void SetAttachment(const char* slot, const char* attachment);
  void CreateAttachmentFromSprite(const char* name, const CSprite* sprite, int32_t frame, float x, float y,
                                  float xscale, float yscale, float rotation);
  std::string GetAnimationName(int32_t track) const;
  float GetAnimationDuration(const char* name) const;
  std::string GetSkinName() const;
  std::string GetAttachmentName(const char* slot) const;
  bool GetBoneData(const char* bone, CDS_Map* map) const;
  bool SetBoneData(const char* bone, CDS_Map* map);
  bool GetBoneState(const char* bone, CDS_Map* map) const;
  bool SetBoneState(const char* bone, CDS_Map* map);

  int32_t frame = 0;
  bool drawCollision = false;
  float baseXScale = 1, baseYScale = 1;
  struct MadeAttachment {
    std::unique_ptr<skel::Attachment> attachment;
    std::unique_ptr<skel::Atlas> atlas;
  };
  std::vector<MadeAttachment> made;
  std::unique_ptr<skel::Skeleton> skeleton;
  std::unique_ptr<skel::SkeletonBounds> bounds;
  const skel::Animation* currentAnimation = nullptr;
  std::unique_ptr<skel::AnimationState> state;
  std::unique_ptr<skel::AnimationStateData> stateData;
  std::shared_ptr<skel::SkeletonData> data;
  // False until the first pose has computed the bones' world transforms.
  bool posed = false;

 private:
  void Init(std::shared_ptr<skel::SkeletonData> data);
  void CreateAttachment(const std::string& name, const skel::AtlasPage& page, const skel::AtlasRegion& region, float x,
                        float y, float xscale, float yscale, float rotation);
};

// An instance's skeleton state: the one it holds, else a new one when its
// sprite is a skeleton sprite; null otherwise.
CSkeletonInstance* Instance_GetSkeleton(CInstance* instance);
// An instance's skeleton state in the instance life cycle, for the world's
// drawing table: freeing it, copying it for another instance, and the image
// count of an instance drawn with a skeleton sprite.
void Skeleton_Destroy(void* skeleton);
void* Skeleton_Copy(const void* source, CInstance* target);
int32_t Skeleton_FrameCount(CInstance* instance);
// The collision tests of instances that hold skeleton state, for the world's
// drawing table.
const SkeletonCollisionTable* Skeleton_CollisionTable();
// The room speed frames are counted in (30 without a room).
int32_t Skeleton_RoomSpeed();
// True while a package block's page image waits for its atlas page, which is
// only during CSkeletonSprite::LoadFromChunk (for tests).
bool Skeleton_PageImagePending();

// Adds the skeleton built-ins to the function table in their order of the
// Graphic group.
void Draw_RegisterSkeletonBuiltins();
