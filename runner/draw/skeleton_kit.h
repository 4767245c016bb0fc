// The skeletal-animation layer under skeleton sprites: texture atlases,
// skeleton data read from JSON (bones, slots, skins with region, bounding-box,
// mesh and skinned-mesh attachments, events, animations with their
// timelines), posed skeletons with world transforms, animation state with
// tracks and mixing, and the bounding polygons collisions are tested against.
//
// The input is untrusted (package blocks, files named by scripts): every
// reader checks what it reads and refuses malformed data with an error text;
// nothing half-read is handed out.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skel {

// While on, world transforms put y downwards (screen space); the sprite
// drawing turns it on before every skeleton draw. Off at start.
void SetYDown(bool on);
bool YDown();

// ---- atlas ----
struct AtlasPage {
  std::string name;
  int32_t width = 0, height = 0;
  int32_t texture = -1;  // texture id, -1 for none
};

struct AtlasRegion {
  std::string name;
  int32_t page = 0;  // index into the atlas's pages
  int32_t x = 0, y = 0, width = 0, height = 0;
  float u = 0, v = 0, u2 = 0, v2 = 0;
  int32_t offsetX = 0, offsetY = 0;  // of the stored part inside the untrimmed image (from its bottom left)
  int32_t originalWidth = 0, originalHeight = 0;
};

class Atlas {
 public:
  // Gives a page its texture and may set its size (from the image read).
  using PageHook = std::function<void(AtlasPage& page, const std::string& path)>;

  // Reads atlas text: pages (an image name, then "key: values" lines) and
  // their regions (a name, then indented "key: values" lines), a blank line
  // before each further page. Null with *error set when the text is malformed.
  static std::unique_ptr<Atlas> Parse(std::string_view text, const std::string& folder, const PageHook& pageHook,
                                      std::string* error);
  // An atlas of one page holding one region, with texture coordinates given.
  static std::unique_ptr<Atlas> Single(AtlasPage page, AtlasRegion region);

  const AtlasRegion* FindRegion(std::string_view name) const;
  const AtlasPage& PageOf(const AtlasRegion& r) const { return pages[static_cast<size_t>(r.page)]; }

  std::vector<AtlasPage> pages;
  std::vector<AtlasRegion> regions;
};

// ---- skeleton data ----
struct BoneData {
  std::string name;
  int32_t parent = -1;
  float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
  std::string name;
  int32_t bone = 0;
  float r = 1, g = 1, b = 1, a = 1;
  std::string attachmentName;  // the setup attachment, empty for none
};

enum AttachmentKind : int32_t { kRegion = 0, kBoundingBox = 1, kMesh = 2, kSkinnedMesh = 3 };

class Bone;
class Skeleton;

struct Attachment {
  AttachmentKind kind = kRegion;
  std::string name, path;
  // Region: placement on its bone, size, and the corners of its image.
  float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, width = 0, height = 0;
  int32_t texture = -1;
  float offsets[8] = {};  // corner positions c0-c3 (bottom left, top left, top right, bottom right), bone space
  float uvs[8] = {};      // texture coordinates of the same corners
  int32_t regionWidth = 0, regionHeight = 0, regionOriginalWidth = 0, regionOriginalHeight = 0;
  int32_t regionOffsetX = 0, regionOffsetY = 0;
  // Bounding box and mesh: x, y pairs in bone space. Skinned mesh: per
  // vertex a bone count n, then n times (bone index, x, y, weight).
  std::vector<float> vertices;
  // Meshes: texture coordinates on the page (pairs) and triangles (indices).
  std::vector<float> meshUvs;
  std::vector<uint16_t> triangles;
  int32_t vertexCount = 0;

  // Takes a region's texture, texture coordinates and trim.
  void SetRegion(const AtlasRegion& region, const AtlasPage& page);
  // Recomputes the corner offsets from the placement, size and trim.
  void UpdateOffsets();
  // The four corners in world space (x, y pairs c0-c3).
  void RegionWorldVertices(const Bone& bone, float out[8]) const;
  // The polygon in world space.
  void BoxWorldVertices(const Bone& bone, std::vector<float>& out) const;
  // A mesh's vertices in world space: a plain mesh on its slot's bone, a
  // skinned mesh weighted over the skeleton's bones.
  void MeshWorldVertices(const Skeleton& skeleton, const Bone& slotBone, std::vector<float>& out) const;
};

struct Skin {
  std::string name;
  std::map<std::pair<int32_t, std::string>, std::unique_ptr<Attachment>, std::less<>> attachments;
  const Attachment* Get(int32_t slot, std::string_view name) const;
};

struct EventData {
  std::string name;
  int32_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

// A curve between two keys: linear, stepped or a cubic Bezier through
// (0, 0), (cx1, cy1), (cx2, cy2), (1, 1).
struct Curve {
  enum Kind : uint8_t { kLinear, kStepped, kBezier } kind = kLinear;
  float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
  float Apply(float t) const;
};

class Skeleton;

struct FiredEvent {
  const EventData* data;
  float time;
  int32_t intValue;
  float floatValue;
  std::string stringValue;
};

class Timeline {
 public:
  virtual ~Timeline() = default;
  // Poses the skeleton at `time`, mixed in by alpha (1 replaces). Events
  // between lastTime (exclusive) and time (inclusive) are appended.
  virtual void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<FiredEvent>* events,
                     float alpha) const = 0;
  virtual float Duration() const = 0;
};

struct Animation {
  std::string name;
  float duration = 0;
  std::vector<std::unique_ptr<Timeline>> timelines;
  // Applies every timeline at `time` (wrapped into the duration when looping).
  void Apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<FiredEvent>* events,
             float alpha) const;
};

struct SkeletonData {
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<std::unique_ptr<Skin>> skins;
  const Skin* defaultSkin = nullptr;
  std::vector<EventData> events;
  std::vector<std::unique_ptr<Animation>> animations;

  int32_t FindBone(std::string_view name) const;
  int32_t FindSlot(std::string_view name) const;
  const Skin* FindSkin(std::string_view name) const;
  const Animation* FindAnimation(std::string_view name) const;
};

// Reads skeleton JSON against an atlas (region attachments take their image
// from it). Null with *error set when the data is malformed or uses a feature
// this layer does not have.
std::unique_ptr<SkeletonData> ReadSkeletonJson(std::string_view text, const Atlas& atlas, std::string* error);

// ---- the posed skeleton ----
class Bone {
 public:
  const BoneData* data = nullptr;
  Bone* parent = nullptr;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  // World transform: x axis (a, c), y axis (b, d), origin (worldX, worldY).
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
  float worldRotation = 0, worldScaleX = 1, worldScaleY = 1;
  void SetToSetupPose();
};

struct Slot {
  const SlotData* data = nullptr;
  Bone* bone = nullptr;
  float r = 1, g = 1, b = 1, a = 1;
  const Attachment* attachment = nullptr;
};

class Skeleton {
 public:
  explicit Skeleton(const SkeletonData* data);
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  void UpdateWorldTransform();
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();
  Bone* FindBone(std::string_view name);
  Slot* FindSlot(std::string_view name);
  int32_t FindSlotIndex(std::string_view name) const;
  // Null clears the skin; an unknown name is refused (false) and the skin kept.
  bool SetSkinByName(const char* name);
  // The attachment of a slot by name: the current skin, then the default skin.
  const Attachment* GetAttachment(int32_t slot, std::string_view name) const;
  Bone* RootBone() { return bones.empty() ? nullptr : bones.data(); }

  const SkeletonData* data;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
  std::vector<Slot*> drawOrder;
  const Skin* skin = nullptr;
  float x = 0, y = 0;
  bool flipX = false, flipY = false;
  float r = 1, g = 1, b = 1, a = 1;
};

// ---- animation state ----
class AnimationStateData {
 public:
  explicit AnimationStateData(const SkeletonData* data) : data(data) {}
  // Unknown names change nothing.
  void SetMix(std::string_view from, std::string_view to, float duration);
  float GetMix(const Animation* from, const Animation* to) const;

  const SkeletonData* data;
  float defaultMix = 0;
  std::map<std::pair<const Animation*, const Animation*>, float> mixes;
};

struct TrackEntry {
  const Animation* animation = nullptr;
  bool loop = false;
  float time = 0, lastTime = -1;
  float mixTime = 0, mixDuration = 0;
  std::unique_ptr<TrackEntry> previous;  // the entry being mixed out
};

class AnimationState {
 public:
  // Tracks beyond this are refused: a script names the track.
  static constexpr int32_t kMaxTracks = 64;

  explicit AnimationState(const AnimationStateData* data) : data(data) {}

  // Null when the track is out of range or there is no animation.
  TrackEntry* SetAnimation(int32_t track, const Animation* animation, bool loop);
  void ClearTrack(int32_t track);
  void Update(float delta);
  void Apply(Skeleton& skeleton);
  int32_t TrackCount() const { return static_cast<int32_t>(tracks.size()); }
  const TrackEntry* Track(int32_t i) const {
    return i >= 0 && i < TrackCount() ? tracks[static_cast<size_t>(i)].get() : nullptr;
  }

  const AnimationStateData* data;
  std::vector<std::unique_ptr<TrackEntry>> tracks;
  void* rendererObject = nullptr;
  std::function<void(int32_t track, const FiredEvent& event)> listener;
};

// ---- bounding polygons ----
class SkeletonBounds {
 public:
  // The world polygons of every bounding-box attachment on a slot, with
  // their box when asked.
  void Update(const Skeleton& skeleton, bool updateBox);
  bool ContainsPoint(float x, float y) const;
  bool IntersectsSegment(float x1, float y1, float x2, float y2) const;
  // Whether any polygon vertex lies inside the rectangle (inclusive).
  bool AnyVertexInside(float left, float top, float right, float bottom) const;

  std::vector<std::vector<float>> polygons;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

bool SegmentsIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
bool PolygonContains(const std::vector<float>& polygon, float x, float y);

}  // namespace skel
