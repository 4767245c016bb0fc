#include "runner/draw/texture_quads.h"

#include <unordered_map>
#include <vector>

TextureQuadTable g_TextureQuads;

namespace {

constexpr int32_t kHandleBase = 0x100000;
std::vector<const TPageEntry*> g_handleEntries;
std::unordered_map<const TPageEntry*, int32_t> g_handleOf;

}  // namespace

int32_t TPE_Handle(const TPageEntry* entry) {
  if (!entry) return -1;
  auto [it, added] = g_handleOf.try_emplace(entry, kHandleBase + static_cast<int32_t>(g_handleEntries.size()));
  if (added) g_handleEntries.push_back(entry);
  return it->second;
}

const TPageEntry* TPE_FromHandle(int32_t handle) {
  if (handle < kHandleBase) return nullptr;
  const size_t i = static_cast<size_t>(handle - kHandleBase);
  return i < g_handleEntries.size() ? g_handleEntries[i] : nullptr;
}

void TPE_ForgetHandles() {
  g_handleEntries.clear();
  g_handleOf.clear();
}
