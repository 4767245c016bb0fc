// Pieces shared by the device implementations: the state a fresh or reset
// device starts from, primitive arithmetic and CPU-side texture pixels.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gfx/device9.h"

namespace platform::gfx {

struct DeviceStates {
  std::array<uint32_t, kRenderStateCount> render{};
  std::array<std::array<uint32_t, kSamplerStateCount>, kMaxStages> sampler{};
  std::array<std::array<uint32_t, kStageStateCount>, kMaxStages> stage{};
};

// The values a device holds after creation and after every reset.
DeviceStates DefaultDeviceStates();

// Vertices drawn by `count` primitives of a type (an unknown type counts as points).
uint32_t VertexCountOf(uint32_t type, uint32_t primitiveCount);

// Bytes per index of an index format (0 for a format that is not one).
uint32_t IndexSize(uint32_t format);

// Whether `count` indices of `format` all lie in [minIndex, minIndex + numVertices).
bool IndicesWithin(const void* indices, uint32_t format, uint32_t count, uint32_t minIndex, uint32_t numVertices);

// Bytes per pixel of a colour format (4 for anything but A4R4G4B4).
uint32_t BytesPerPixel(uint32_t format);

// Level-0 pixels of a texture kept in memory, with lock bookkeeping. The
// pixels are made (zeroed) when first asked for, or taken over whole.
class CpuPixels {
 public:
  CpuPixels(uint32_t width, uint32_t height, uint32_t format);
  uint32_t Width() const { return m_width; }
  uint32_t Height() const { return m_height; }
  uint32_t Format() const { return m_format; }
  uint32_t Pitch() const { return m_width * BytesPerPixel(m_format); }
  uint8_t* Data();
  bool Allocated() const { return m_pixels != nullptr; }
  // Takes over a block of Pitch() x Height() bytes as the pixels; `release`
  // frees it when the pixels go.
  void Adopt(uint8_t* block, void (*release)(void*));
  // Lets the pixels go; the next Data() makes zeroed ones.
  void Drop() { m_pixels.reset(); }
  // Starts a lock of `rect` (null: everything). Fails when already locked or
  // the rectangle is not inside the texture.
  Result Lock(LockedRect* out, const Rect* rect);
  // Ends the lock; `locked` receives the rectangle that was locked.
  Result Unlock(Rect* locked);
  bool Locked() const { return m_locked; }

 private:
  uint32_t m_width, m_height, m_format;
  // Zeroed by calloc: a large block comes as fresh zero pages, without a
  // pass over it before the first upload writes it.
  struct Free {
    Free() noexcept : release(std::free) {}
    explicit Free(void (*fn)(void*)) noexcept : release(fn) {}
    void (*release)(void*);
    void operator()(uint8_t* p) const { release(p); }
  };
  std::unique_ptr<uint8_t, Free> m_pixels;
  bool m_locked = false;
  Rect m_lockRect;
};

// Fills the viewport rectangle (clipped to the buffer) of a B, G, R, A buffer
// with an ARGB colour.
void FillRect(uint8_t* pixels, uint32_t width, uint32_t height, const Viewport& vp, uint32_t argb);

}  // namespace platform::gfx
