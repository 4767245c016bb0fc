// Feeds arbitrary atlas text and skeleton JSON to the skeleton readers: the
// first byte splits the input into the two texts. What reads is then posed:
// every animation applied at a few times (looping and mixed), world
// transforms and bounds updated, and the bounds' tests asked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runner/draw/skeleton_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t split = std::min<size_t>(size - 1, size_t{data[0]} * 4);
  const std::string atlasText(reinterpret_cast<const char*>(data + 1), split);
  const std::string json(reinterpret_cast<const char*>(data + 1 + split), size - 1 - split);
  std::string error;
  auto atlas = skel::Atlas::Parse(
      atlasText, "",
      [](skel::AtlasPage& p, const std::string&) {
        if (p.width <= 0) p.width = p.height = 64;
      },
      &error);
  if (!atlas) atlas = skel::Atlas::Parse("p.png\nsize: 64, 64\nr\n  xy: 0, 0\n  size: 8, 8\n", "", nullptr, &error);
  auto skeletonData = skel::ReadSkeletonJson(json, *atlas, &error);
  if (!skeletonData) return 0;
  for (bool yDown : {false, true}) {
    skel::SetYDown(yDown);
    skel::Skeleton s(skeletonData.get());
    skel::AnimationStateData mixes(skeletonData.get());
    mixes.defaultMix = 0.25f;
    skel::AnimationState state(&mixes);
    skel::SkeletonBounds bounds;
    for (const auto& a : skeletonData->animations) {
      state.SetAnimation(0, a.get(), true);
      state.SetAnimation(1, a.get(), false);
      for (float step : {0.0f, 0.1f, 0.7f, 3.0f}) {
        state.Update(step);
        state.Apply(s);
        s.UpdateWorldTransform();
        bounds.Update(s, true);
        bounds.ContainsPoint(1, 1);
        bounds.IntersectsSegment(-5, -5, 5, 5);
        for (const skel::Slot& slot : s.slots) {
          if (!slot.attachment) continue;
          std::vector<float> out;
          if (slot.attachment->kind == skel::kMesh || slot.attachment->kind == skel::kSkinnedMesh)
            slot.attachment->MeshWorldVertices(s, *slot.bone, out);
        }
      }
    }
    for (const auto& skin : skeletonData->skins) s.SetSkinByName(skin->name.c_str());
    s.SetSlotsToSetupPose();
  }
  skel::SetYDown(false);
  return 0;
}
