// Textured quads: whole textures (texture ids) and texture-page entries
// (trimmed images packed on a page) turned into vertices of the batch, with
// placement, scale, rotation, per-corner colour, part selection and tiling.
//
// Scripts never hold entry addresses: an entry is named by a handle from the
// entry table below (index and generation), checked on every use, so a
// stale or made-up handle is refused instead of being followed.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct TPageEntry {
  int16_t x, y, width, height;                          // on the page
  int16_t targetX, targetY, targetWidth, targetHeight;  // the stored part inside the full image
  int16_t boundWidth, boundHeight;                      // the full, untrimmed image
  int16_t texture;  // page index in the package, replaced by the page's texture id at load
};
#pragma pack(pop)
static_assert(sizeof(TPageEntry) == 22);

// ---- entry handles ----
inline constexpr int32_t kEntryHandleBit = 0x40000000;
int32_t GR_TPE_Register(TPageEntry* entry);
// A handle that lives only as long as `stillShown`(owner, ownerIndex, entry)
// holds: once the resource that handed the entry out is deleted or replaced,
// the handle is retired on its next use and refused from then on.
using TPageOwnerCheck = bool (*)(const void* owner, int32_t ownerIndex, const TPageEntry* entry);
int32_t GR_TPE_RegisterFor(TPageEntry* entry, TPageOwnerCheck stillShown, const void* owner, int32_t ownerIndex);
void GR_TPE_Unregister(int32_t handle);
// The entry of a live handle, or null.
TPageEntry* GR_TPE_FromHandle(int32_t handle);
bool GR_TPE_IsHandle(int32_t value);
void GR_TPE_ClearHandles();
// A texture argument from a script: a live entry handle, or an id of a
// texture in use. False for anything else.
bool GR_TextureHandle_Resolve(int32_t value, TPageEntry** entry, int32_t* textureId);

uint32_t GR_Colour_ToVertexColour(int32_t colour, float alpha);
// The same with the alpha byte rounded to the nearest integer.
uint32_t GR_Colour_ToVertexColourRounded(int32_t colour, float alpha);

struct TextureRecord;

bool GR_Texture_DrawQuad(TextureRecord* record, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, float uL, float vT, float uR, float vB, uint32_t c1, uint32_t c2, uint32_t c3,
                         uint32_t c4);
bool GR_Texture_Draw(int32_t id, float x, float y);
bool GR_TPE_Draw(TPageEntry* e, float x, float y);
bool GR_TPE_DrawPos(TPageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                    int32_t colour, float alpha);
bool GR_Texture_DrawExt(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                        float angle, int32_t colour, float alpha);
bool GR_TPE_DrawExt(TPageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                    float angle, int32_t colour, float alpha);
bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, int32_t colour, float alpha);
bool GR_TPE_DrawPart(TPageEntry* e, float left, float top, float width, float height, float x, float y, float xScale,
                     float yScale, float angle, int32_t colour, float alpha);
bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xScale, float yScale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                            float alpha);
bool GR_TPE_DrawGeneral(TPageEntry* e, float left, float top, float width, float height, float x, float y, float xScale,
                        float yScale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha);
bool GR_Texture_DrawTiled(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                          bool across, bool down, float regionLeft, float regionTop, float regionWidth,
                          float regionHeight, int32_t colour, float alpha);
bool GR_TPE_DrawTiled(TPageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                      bool across, bool down, float, float, float, float, int32_t colour, float alpha);
