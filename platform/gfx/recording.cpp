/*
 * Implements the device interface in plain memory: it checks calls, counts them and notes them
 * down, but draws nothing. The interface object holds the configuration, the text log and its one
 * device; the configuration can also script failures for chosen calls. The device keeps the
 * current states, and a draw that passes its checks goes through Record or RecordIndexed, which
 * add to the frame's statistics and, when records are kept, store a copy of the vertices and
 * states. Clears are the only device calls that change target pixels, and a clear of a whole
 * target is put off until something needs the pixels.
 */
#include "platform/gfx/recording.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/gfx/device_common.h"

namespace platform::gfx {

namespace {

std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...) {
  // Longer text is cut to 511 characters; vsnprintf still ends it with a zero.
  char buf[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

// A texture held in CPU memory. A clear may still be waiting in `fill`, so code that reads the
// pixels or hands them out must apply it first, as LockRect and ReadPixels do.
class RecordingTexture final : public Texture {
 public:
  RecordingTexture(uint32_t w, uint32_t h, uint32_t usage, uint32_t format) : m_pixels(w, h, format), m_usage(usage) {}
  uint32_t Width() const override { return m_pixels.Width(); }
  uint32_t Height() const override { return m_pixels.Height(); }
  uint32_t Format() const override { return m_pixels.Format(); }
  uint32_t Usage() const override { return m_usage; }
  Result LockRect(LockedRect* out, const Rect* rect, uint32_t) override {
    fill.Apply(m_pixels.Data(), m_pixels.Width(), m_pixels.Height());
    return m_pixels.Lock(out, rect);
  }
  Result UnlockRect() override { return m_pixels.Unlock(nullptr); }
  Result AdoptPixels(void* pixels, void (*release)(void*)) override {
    if (!pixels || !release) return kErrInvalidCall;
    // With both pointers given, the texture is responsible for the pixels even when it refuses
    // them, so they are released here and the caller must not free them again.
    if (m_pixels.Locked() || (m_usage & USAGE_RENDERTARGET)) {
      release(pixels);
      return kErrInvalidCall;
    }
    // The waiting clear was meant for the old pixels; left pending, it would overwrite the adopted
    // ones at the next lock.
    fill.pending = false;
    m_pixels.Adopt(static_cast<uint8_t*>(pixels), release);
    return kOk;
  }
  CpuPixels& Pixels() { return m_pixels; }
  PendingFill fill;  // a clear of the whole target not yet written

 private:
  CpuPixels m_pixels;
  uint32_t m_usage;
};

// Bytes in memory with lock bookkeeping: the vertex and index buffers.
template <class Buffer>
class RecordingBuffer : public Buffer {
 public:
  explicit RecordingBuffer(uint32_t length) : m_bytes(length) {}
  uint32_t Length() const override { return static_cast<uint32_t>(m_bytes.size()); }
  Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override {
    // The offset is checked first, so the subtraction cannot wrap, as offset + size could. In a
    // buffer of 100 bytes, offset 60 with size 40 passes and size 41 fails. A second lock before
    // Unlock is refused.
    if (!out || m_locked || offset > m_bytes.size() || size > m_bytes.size() - offset) return kErrInvalidCall;
    m_locked = true;
    m_everLocked = true;
    // These stay as they are after Unlock, so the last lock can still be asked about later.
    m_lastLockOffset = offset;
    m_lastLockFlags = flags;
    *out = m_bytes.data() + offset;
    return kOk;
  }
  Result Unlock() override {
    if (!m_locked) return kErrInvalidCall;
    m_locked = false;
    return kOk;
  }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  // Before the first lock it writes 0 to both outputs and returns false.
  bool LastLock(uint32_t* offset, uint32_t* flags) const {
    *offset = m_lastLockOffset;
    *flags = m_lastLockFlags;
    return m_everLocked;
  }

 private:
  std::vector<uint8_t> m_bytes;
  bool m_locked = false;
  bool m_everLocked = false;
  uint32_t m_lastLockOffset = 0;
  uint32_t m_lastLockFlags = 0;
};

class RecordingVertexBuffer final : public RecordingBuffer<VertexBuffer> {
 public:
  RecordingVertexBuffer(uint32_t length, uint32_t usage) : RecordingBuffer(length), m_usage(usage) {}
  uint32_t Usage() const override { return m_usage; }

 private:
  uint32_t m_usage;
};

class RecordingIndexBuffer final : public RecordingBuffer<IndexBuffer> {
 public:
  RecordingIndexBuffer(uint32_t length, uint32_t format) : RecordingBuffer(length), m_format(format) {}
  uint32_t Format() const override { return m_format; }

 private:
  uint32_t m_format;
};

// The viewport's area inside a width x height target.
double ClippedArea(const Viewport& vp, uint32_t width, uint32_t height) {
  // The sums are made in 64 bits because x + width can pass the 32-bit range. A 100 x 50 viewport
  // at (-10, 0) on a 64 x 64 target spans x 0 to 64 and y 0 to 50, which gives 3200; a viewport
  // wholly outside gives 0.
  const int64_t x0 = std::max<int64_t>(vp.x, 0), y0 = std::max<int64_t>(vp.y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{vp.x} + vp.width, width);
  const int64_t y1 = std::min<int64_t>(int64_t{vp.y} + vp.height, height);
  return x1 > x0 && y1 > y0 ? static_cast<double>((x1 - x0) * (y1 - y0)) : 0.0;
}

bool CoversTarget(const Viewport& vp, uint32_t width, uint32_t height) {
  // A viewport larger than the target counts as covering it: (-5, 0) with width 110 covers a
  // target 100 wide, since it reaches 105.
  return vp.x <= 0 && vp.y <= 0 && int64_t{vp.x} + vp.width >= width && int64_t{vp.y} + vp.height >= height;
}

}  // namespace

// The cast is not checked, so the buffer must come from a RecordingDevice. A null buffer returns
// false and leaves the outputs alone.
bool LastVertexBufferLock(const VertexBuffer* buffer, uint32_t* offset, uint32_t* flags) {
  const auto* b = static_cast<const RecordingVertexBuffer*>(buffer);
  return b && b->LastLock(offset, flags);
}

// Gives the vertices in the order they are drawn, with shared ones repeated. The indices in a
// record are already counted from its first stored vertex, so they address d.vertices directly.
std::vector<uint8_t> DrawnVertices(const DrawRecord& d) {
  if (!d.indexed) return d.vertices;
  std::vector<uint8_t> out;
  out.reserve(d.indices.size() * d.stride);
  for (uint32_t i : d.indices) {
    const size_t at = static_cast<size_t>(i) * d.stride;
    // An index past the stored vertices is left out, which makes the result shorter than the index
    // list. With stride 12, index 2 copies bytes 24 to 35.
    if (at + d.stride <= d.vertices.size())
      out.insert(out.end(), d.vertices.begin() + at, d.vertices.begin() + at + d.stride);
  }
  return out;
}

// The flag is cleared before the fill, so a further call does nothing until the next full clear.
// Several full clears in a row thus cost one fill, with the last colour.
void PendingFill::Apply(uint8_t* pixels, uint32_t width, uint32_t height) {
  if (!pending) return;
  pending = false;
  FillRect(pixels, width, height, Viewport{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)}, colour);
}

RecordingAdapter DefaultRecordingAdapter() {
  RecordingAdapter a;
  a.caps.deviceType = kDevTypeHal;
  a.caps.rasterCaps = kRasterCapsFogTable | kRasterCapsFogVertex;
  // RecordingDevice::CreateTexture refuses sizes above the same 8192, so the two must change
  // together.
  a.caps.maxTextureWidth = a.caps.maxTextureHeight = 8192;
  a.caps.numSimultaneousRTs = 4;
  a.caps.vertexShaderVersion = 0xFFFE0300u;
  a.caps.pixelShaderVersion = 0xFFFF0300u;
  a.caps.numberOfAdaptersInGroup = 1;
  std::snprintf(a.identifier.driver, sizeof a.identifier.driver, "recording");
  std::snprintf(a.identifier.description, sizeof a.identifier.description, "Recording device");
  std::snprintf(a.identifier.deviceName, sizeof a.identifier.deviceName, "DISPLAY1");
  a.desktop = {1024, 768, 32, 60, FMT_X8R8G8B8};
  a.modes = {{640, 480, 32, 60, FMT_X8R8G8B8}, {800, 600, 32, 60, FMT_X8R8G8B8}, {1024, 768, 32, 60, FMT_X8R8G8B8}};
  return a;
}

// --- interface -------------------------------------------------------------

RecordingInterface::RecordingInterface(RecordingConfig config, bool deleteOnRelease)
    : m_config(std::move(config)), m_deleteOnRelease(deleteOnRelease) {}
// The device is owned here. RecordingDevice::Release clears m_device, so a device released earlier
// is not deleted twice.
RecordingInterface::~RecordingInterface() { delete m_device; }

uint32_t RecordingInterface::GetAdapterCount() { return static_cast<uint32_t>(m_config.adapters.size()); }

Result RecordingInterface::GetDeviceCaps(uint32_t adapter, uint32_t devType, DeviceCaps* out) {
  if (!out || adapter >= m_config.adapters.size() || devType != kDevTypeHal) return kErrInvalidCall;
  *out = m_config.adapters[adapter].caps;
  // The ordinal is written after the copy, which would otherwise replace it with the configured
  // value.
  out->adapterOrdinal = adapter;
  return kOk;
}

Result RecordingInterface::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* out) {
  if (!out || adapter >= m_config.adapters.size()) return kErrInvalidCall;
  *out = m_config.adapters[adapter].identifier;
  return kOk;
}

Result RecordingInterface::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) {
  if (!out || adapter >= m_config.adapters.size() || m_config.failDisplayMode) return kErrInvalidCall;
  *out = m_config.adapters[adapter].desktop;
  return kOk;
}

// An index past the last mode returns false, so a caller can count up from 0 until then.
bool RecordingInterface::EnumDisplaySettings(uint32_t adapter, uint32_t index, DisplayMode* out) {
  if (!out || adapter >= m_config.adapters.size() || index >= m_config.adapters[adapter].modes.size()) return false;
  *out = m_config.adapters[adapter].modes[index];
  return true;
}

// The answer depends on the sample count alone; the device type, format and windowed arguments are
// ignored.
Result RecordingInterface::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t, uint32_t, bool, uint32_t samples) {
  if (adapter >= m_config.adapters.size()) return kErrInvalidCall;
  return samples <= m_config.maxSamples ? kOk : kErrNotAvailable;
}

Result RecordingInterface::CreateDevice(uint32_t adapter, uint32_t devType, Window*, uint32_t behaviour,
                                        PresentParams* params, Device** out) {
  if (!params || !out) return kErrInvalidCall;
  // Logged before the checks below, so that a creation that fails shows in the log too.
  if (!m_config.countOnly)
    m_log.push_back(
        Fmt("CreateDevice adapter=%u type=%u behaviour=0x%X size=%ux%u count=%u swap=%u windowed=%u "
            "depth=%u interval=0x%X",
            adapter, devType, behaviour, params->backBufferWidth, params->backBufferHeight, params->backBufferCount,
            params->swapEffect, params->windowed, params->autoDepthStencilFormat, params->presentationInterval));
  *out = nullptr;
  // Counts down the scripted failures: with 2, the first two calls fail and the third goes on.
  if (m_config.failCreateDevice > 0) {
    --m_config.failCreateDevice;
    return kErrNotAvailable;
  }
  if (adapter >= m_config.adapters.size()) return kErrInvalidCall;
  // There is one device at a time. Creating another destroys the earlier one, so pointers to it
  // are invalid from here on.
  delete m_device;
  m_device = new RecordingDevice(this, *params, behaviour);
  *out = m_device;
  return kOk;
}

// Without deleteOnRelease the object lives on, and its owner can still read the log. With it,
// nothing may touch a member after the delete.
void RecordingInterface::Release() {
  if (!m_config.countOnly) m_log.emplace_back("Release interface");
  m_released = true;
  if (m_deleteOnRelease) delete this;
}

// --- device ----------------------------------------------------------------

RecordingDevice::RecordingDevice(RecordingInterface* owner, const PresentParams& params, uint32_t behaviour)
    : m_owner(owner), m_params(params), m_behaviour(behaviour) {
  ResetStates();
}

RecordingDevice::~RecordingDevice() = default;

void RecordingDevice::Log(const char* format, ...) {
  // Leaves before any formatting, so a device that keeps no records does not pay for the text.
  if (!Keeps()) return;
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  m_owner->m_log.emplace_back(buf);
}

// Brings back the starting states for the size in m_params, so the caller must set m_params first.
// The constructor and Reset share it.
void RecordingDevice::ResetStates() {
  DeviceStates s = DefaultDeviceStates();
  m_renderStates = s.render;
  m_samplerStates = s.sampler;
  m_stageStates = s.stage;
  for (auto& t : m_transforms) {
    // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so each transform starts as the
    // identity.
    t.fill(0.0f);
    t[0] = t[5] = t[10] = t[15] = 1.0f;
  }
  m_textures.fill(nullptr);
  m_lights.fill(Light{});
  m_lightOn.fill(false);
  m_material = Material{};
  m_targets.fill(nullptr);
  m_viewport = {
      0,    0,   static_cast<int32_t>(m_params.backBufferWidth), static_cast<int32_t>(m_params.backBufferHeight),
      0.0f, 1.0f};
  // Four bytes a pixel, all zero: 1024 x 768 takes 3,145,728 bytes. The size is widened before
  // multiplying.
  m_backBuffer.assign(static_cast<size_t>(m_params.backBufferWidth) * m_params.backBufferHeight * 4, 0);
  // A clear still waiting from before the reset must not be written over the new buffer.
  m_backBufferFill = {};
  m_stream = nullptr;
  m_indexBuffer = nullptr;
  m_fvf = 0;
  // A reset device draws with the fixed-function pipeline until a shader is
  // set again.
  m_shader = nullptr;
}

// A stage or type out of range reads as 0, the same as a state that holds 0.
uint32_t RecordingDevice::SamplerState(uint32_t stage, uint32_t type) const {
  return stage < kMaxStages && type < kSamplerStateCount ? m_samplerStates[stage][type] : 0;
}

uint32_t RecordingDevice::StageState(uint32_t stage, uint32_t type) const {
  return stage < kMaxStages && type < kStageStateCount ? m_stageStates[stage][type] : 0;
}

const std::vector<uint8_t>& RecordingDevice::BackBuffer() const {
  // Reading is what finally writes a waiting clear, even though the method is const.
  m_backBufferFill.Apply(m_backBuffer.data(), m_params.backBufferWidth, m_params.backBufferHeight);
  return m_backBuffer;
}

const std::array<float, 16>& RecordingDevice::Transform(uint32_t kind) const {
  // Slot 0 is world, 1 is view and 2 is projection, as in SetTransform. A kind that is neither
  // world nor view reads the projection.
  return m_transforms[kind == TS_WORLD ? 0 : kind == TS_VIEW ? 1 : 2];
}

// Each call takes one scripted result off the queue; once the queue is empty the device reports
// that it is fine.
Result RecordingDevice::TestCooperativeLevel() {
  auto& q = m_owner->m_config.cooperativeLevel;
  if (q.empty()) return kOk;
  Result r = q.front();
  q.pop_front();
  return r;
}

// A scripted failure returns before anything changes, so the old parameters, states and back
// buffer remain in place.
Result RecordingDevice::Reset(PresentParams* params) {
  if (!params) return kErrInvalidCall;
  Log("Reset size=%ux%u count=%u swap=%u windowed=%u samples=%u interval=0x%X", params->backBufferWidth,
      params->backBufferHeight, params->backBufferCount, params->swapEffect, params->windowed, params->multiSampleType,
      params->presentationInterval);
  if (m_owner->m_config.failReset > 0) {
    --m_owner->m_config.failReset;
    return kErrDeviceLost;
  }
  // Must come before ResetStates, which sizes the viewport and the back buffer from it.
  m_params = *params;
  ResetStates();
  return kOk;
}

Result RecordingDevice::BeginScene() {
  Log("BeginScene");
  // Scenes do not nest: a second BeginScene without an EndScene fails and leaves the first one
  // open. The refused call is still in the log.
  if (m_inScene) return kErrInvalidCall;
  m_inScene = true;
  return kOk;
}

Result RecordingDevice::EndScene() {
  Log("EndScene");
  if (!m_inScene) return kErrInvalidCall;
  m_inScene = false;
  return kOk;
}

// Closes the frame: its counts become the last frame's statistics and counting starts again from
// zero. The log line is written first, so it belongs to the frame that it ends.
Result RecordingDevice::Present() {
  Log("Present");
  ++m_presents;
  m_lastFrameStats = m_frameStats;
  m_frameStats = {};
  // Drops what was already there at the previous Present and keeps the frame just ended. With 5
  // old log lines out of 12, the first 5 go, 7 stay, and m_frameLog becomes 7 for the next call.
  // The min keeps the erase in range if a list has become shorter since.
  if (m_owner->m_config.keepOneFrame) {
    std::vector<std::string>& log = m_owner->m_log;
    m_draws.erase(m_draws.begin(),
                  m_draws.begin() + static_cast<std::ptrdiff_t>(std::min(m_frameDraws, m_draws.size())));
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(std::min(m_frameLog, log.size())));
    m_frameDraws = m_draws.size();
    m_frameLog = log.size();
  }
  return kOk;
}

Result RecordingDevice::GetDeviceCaps(DeviceCaps* out) {
  if (!out) return kErrInvalidCall;
  return m_owner->GetDeviceCaps(0, kDevTypeHal, out);
}

Result RecordingDevice::SetRenderState(uint32_t state, uint32_t value) {
  // The setters count and log a call before they check it, so a refused call, or one that sets the
  // value already held, still adds to the changes.
  ++m_frameStats.stateChanges;
  Log("SetRenderState %u %u", state, value);
  if (state >= kRenderStateCount) return kErrInvalidCall;
  m_renderStates[state] = value;
  return kOk;
}

Result RecordingDevice::SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) {
  ++m_frameStats.stateChanges;
  Log("SetSamplerState %u %u %u", stage, type, value);
  if (stage >= kMaxStages || type >= kSamplerStateCount) return kErrInvalidCall;
  m_samplerStates[stage][type] = value;
  return kOk;
}

Result RecordingDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  ++m_frameStats.stateChanges;
  Log("SetTextureStageState %u %u %u", stage, type, value);
  if (stage >= kMaxStages || type >= kStageStateCount) return kErrInvalidCall;
  m_stageStates[stage][type] = value;
  return kOk;
}

Result RecordingDevice::SetTransform(uint32_t kind, const float m[16]) {
  ++m_frameStats.stateChanges;
  Log("SetTransform %u", kind);
  // An unknown kind has to be refused here, because the slot choice below would otherwise treat it
  // as the projection.
  if (!m || (kind != TS_WORLD && kind != TS_VIEW && kind != TS_PROJECTION)) return kErrInvalidCall;
  std::copy(m, m + 16, m_transforms[kind == TS_WORLD ? 0 : kind == TS_VIEW ? 1 : 2].begin());
  return kOk;
}

Result RecordingDevice::SetLight(uint32_t index, const Light& light) {
  ++m_frameStats.stateChanges;
  Log("SetLight %u %u", index, light.type);
  if (index >= kMaxLights) return kErrInvalidCall;
  m_lights[index] = light;
  return kOk;
}

Result RecordingDevice::LightEnable(uint32_t index, bool on) {
  ++m_frameStats.stateChanges;
  Log("LightEnable %u %d", index, on ? 1 : 0);
  if (index >= kMaxLights) return kErrInvalidCall;
  m_lightOn[index] = on;
  return kOk;
}

Result RecordingDevice::SetMaterial(const Material& material) {
  ++m_frameStats.stateChanges;
  Log("SetMaterial");
  m_material = material;
  return kOk;
}

Result RecordingDevice::SetViewport(const Viewport& vp) {
  ++m_frameStats.stateChanges;
  Log("SetViewport %d %d %d %d", vp.x, vp.y, vp.width, vp.height);
  m_viewport = vp;
  return kOk;
}

Result RecordingDevice::GetViewport(Viewport* out) {
  if (!out) return kErrInvalidCall;
  *out = m_viewport;
  return kOk;
}

// Colour is the one part that reaches memory; z and stencil are just logged. A call without
// CLEAR_TARGET still counts as a clear.
Result RecordingDevice::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
  Log("Clear %u 0x%08X %g %u", flags, colour, z, stencil);
  ++m_frameStats.clears;
  if (flags & CLEAR_TARGET) {
    auto* t = static_cast<RecordingTexture*>(m_targets[0]);
    uint8_t* pixels = t ? t->Pixels().Data() : m_backBuffer.data();
    const uint32_t w = t ? t->Width() : m_params.backBufferWidth, h = t ? t->Height() : m_params.backBufferHeight;
    PendingFill& fill = t ? t->fill : m_backBufferFill;
    // The filled area is counted now, whether the pixels are written at once or later.
    m_frameStats.pixelsFilled += ClippedArea(m_viewport, w, h);
    // The whole target gets one colour, so older pixels and an older waiting clear no longer
    // matter. Draws write no pixels, so the fill can wait past them.
    if (CoversTarget(m_viewport, w, h)) {
      fill.pending = true;
      fill.colour = colour;
    } else {
      // An earlier full clear has to be written before this partial one; applied afterwards, it
      // would paint over the rectangle.
      fill.Apply(pixels, w, h);
      FillRect(pixels, w, h, m_viewport, colour);
    }
  }
  return kOk;
}

Result RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                      uint32_t pool, Texture** out) {
  Log("CreateTexture %u %u %u 0x%X %u %u", width, height, levels, usage, format, pool);
  // Bad arguments are refused before the scripted queue is looked at, so they do not use up one of
  // its results.
  if (!out || width == 0 || height == 0 || width > 8192 || height > 8192) return kErrInvalidCall;
  auto& q = m_owner->m_config.createTexture;
  // A scripted success is taken off the queue and creation goes on; a scripted failure is returned
  // as it is.
  if (!q.empty()) {
    const Result r = q.front();
    q.pop_front();
    if (!Succeeded(r)) return r;
  }
  *out = new RecordingTexture(width, height, usage, format);
  return kOk;
}

Result RecordingDevice::SetTexture(uint32_t stage, Texture* texture) {
  ++m_frameStats.textureChanges;
  Log("SetTexture %u %s", stage, texture ? "texture" : "null");
  if (stage >= kMaxStages) return kErrInvalidCall;
  m_textures[stage] = texture;
  return kOk;
}

Result RecordingDevice::SetRenderTarget(uint32_t index, Texture* target) {
  ++m_frameStats.stateChanges;
  Log("SetRenderTarget %u %s", index, target ? "texture" : "backbuffer");
  // A target must have been created with USAGE_RENDERTARGET. Null is accepted at each valid index,
  // and at index 0 it selects the back buffer.
  if (index >= m_targets.size() || (target && !(target->Usage() & USAGE_RENDERTARGET))) return kErrInvalidCall;
  m_targets[index] = target;
  // Changing target 0 resets the viewport to the whole of the new target, so a caller that wants a
  // smaller one sets it afterwards.
  if (index == 0) {
    m_viewport = {0,
                  0,
                  static_cast<int32_t>(target ? target->Width() : m_params.backBufferWidth),
                  static_cast<int32_t>(target ? target->Height() : m_params.backBufferHeight),
                  0.0f,
                  1.0f};
  }
  return kOk;
}

Texture* RecordingDevice::GetRenderTarget(uint32_t index) {
  return index < m_targets.size() ? m_targets[index] : nullptr;
}

// Copies a rectangle of target 0, or of the back buffer, into tightly packed rows. `out` must hold
// width * height * 4 bytes.
Result RecordingDevice::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) {
  Log("ReadPixels %d %d %d %d", x, y, width, height);
  if (!out || width <= 0 || height <= 0) return kErrInvalidCall;
  const uint8_t* src;
  int32_t w, h;
  if (auto* t = static_cast<RecordingTexture*>(m_targets[0])) {
    // A clear that is still waiting has to land first, or the copy would show the pixels from
    // before it.
    t->fill.Apply(t->Pixels().Data(), t->Width(), t->Height());
    src = t->Pixels().Data();
    w = t->Width();
    h = t->Height();
  } else {
    src = BackBuffer().data();
    w = m_params.backBufferWidth;
    h = m_params.backBufferHeight;
  }
  // Pixels outside the target are skipped by the loops and so stay zero. With x = -2 and width 4,
  // columns 0 and 1 are zero and columns 2 and 3 hold source pixels 0 and 1.
  std::memset(out, 0, static_cast<size_t>(width) * height * 4);
  for (int32_t row = 0; row < height; ++row) {
    int64_t sy = static_cast<int64_t>(y) + row;
    if (sy < 0 || sy >= h) continue;
    for (int32_t col = 0; col < width; ++col) {
      int64_t sx = static_cast<int64_t>(x) + col;
      if (sx < 0 || sx >= w) continue;
      std::memcpy(out + (static_cast<size_t>(row) * width + col) * 4, src + (sy * w + sx) * 4, 4);
    }
  }
  return kOk;
}

Result RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                           VertexBuffer** out) {
  Log("CreateVertexBuffer %u 0x%X 0x%X %u", length, usage, fvf, pool);
  if (!out || length == 0) return kErrInvalidCall;
  *out = new RecordingVertexBuffer(length, usage);
  return kOk;
}

Result RecordingDevice::SetFVF(uint32_t fvf) {
  ++m_frameStats.stateChanges;
  Log("SetFVF 0x%X", fvf);
  m_fvf = fvf;
  // A vertex format replaces the declaration; 0 leaves the declaration in force. CountTriangleArea
  // looks at both to tell how positions are given.
  if (fvf) m_declaration = nullptr;
  return kOk;
}

Result RecordingDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
  ++m_frameStats.stateChanges;
  Log("SetStreamSource %u %u %u", stream, offset, stride);
  // There is one vertex stream. Another number is refused and stream 0 keeps its buffer.
  if (stream != 0) return kErrInvalidCall;
  m_stream = buffer;
  m_streamOffset = offset;
  m_streamStride = stride;
  return kOk;
}

DrawRecord RecordingDevice::NewRecord(uint32_t type, uint32_t primitiveCount, const uint8_t* data, uint32_t vertexCount,
                                      uint32_t stride, bool user) {
  DrawRecord d;
  d.type = type;
  d.primitiveCount = primitiveCount;
  d.vertexCount = vertexCount;
  d.stride = stride;
  d.user = user;
  // The vertices are copied because the caller may reuse its memory, or lock the buffer again,
  // once the draw returns.
  d.vertices.assign(data, data + static_cast<size_t>(vertexCount) * stride);
  return d;
}

void RecordingDevice::Record(uint32_t type, uint32_t primitiveCount, const uint8_t* data, uint32_t stride, bool user) {
  const uint32_t count = VertexCountOf(type, primitiveCount);
  // The area is added before the test for keeping records, so it is counted either way. The draw
  // itself is counted once: here by CountDraw, or inside Finish.
  CountTriangleArea(type, primitiveCount, data, count, stride, [](uint32_t i) { return i; });
  if (!Keeps()) return CountDraw(primitiveCount, count);
  DrawRecord d = NewRecord(type, primitiveCount, data, count, stride, user);
  Finish(d);
}

void RecordingDevice::RecordIndexed(uint32_t type, uint32_t primitiveCount, const uint8_t* data, uint32_t numVertices,
                                    uint32_t stride, bool user, const void* indices, uint32_t indexFormat,
                                    uint32_t minIndex) {
  // `data` already points at vertex minIndex, so each index has minIndex taken off before it is
  // used. The callers check the indices first, because one below minIndex would wrap to a huge
  // number.
  const uint32_t count = VertexCountOf(type, primitiveCount);
  m_frameStats.indices += count;
  // The vertex each index names, counted from the first vertex in `data`.
  auto from = [minIndex](const auto* list) { return [list, minIndex](uint32_t i) { return list[i] - minIndex; }; };
  if (indexFormat == FMT_INDEX16) {
    CountTriangleArea(type, primitiveCount, data, numVertices, stride, from(static_cast<const uint16_t*>(indices)));
  } else {
    CountTriangleArea(type, primitiveCount, data, numVertices, stride, from(static_cast<const uint32_t*>(indices)));
  }
  if (!Keeps()) return CountDraw(primitiveCount, numVertices);
  DrawRecord d = NewRecord(type, primitiveCount, data, numVertices, stride, user);
  d.indexed = true;
  d.indices.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index;
    if (indexFormat == FMT_INDEX16) {
      uint16_t v;
      std::memcpy(&v, static_cast<const uint8_t*>(indices) + i * 2, 2);
      index = v;
    } else {
      std::memcpy(&index, static_cast<const uint8_t*>(indices) + i * 4, 4);
    }
    // With minIndex 10, index 12 is stored as 2, the third vertex of the record.
    d.indices[i] = index - minIndex;
  }
  Finish(d);
}

void RecordingDevice::CountDraw(uint32_t primitiveCount, uint32_t vertexCount) {
  m_frameStats.drawCalls += 1;
  m_frameStats.primitives += primitiveCount;
  m_frameStats.vertices += vertexCount;
}

// Copies the current states into the record, so that later Set calls do not change what this draw
// shows. The counts are read before the move, which leaves `d` without its contents.
void RecordingDevice::Finish(DrawRecord& d) {
  d.fvf = m_fvf;
  d.textures = m_textures;
  d.renderStates = m_renderStates;
  d.samplerStates = m_samplerStates;
  d.stageStates = m_stageStates;
  d.declaration = m_declaration;
  d.shader = m_shader;
  d.transforms = m_transforms;
  d.viewport = m_viewport;
  d.target = m_targets[0];
  CountDraw(d.primitiveCount, d.vertexCount);
  m_draws.push_back(std::move(d));
}

// Adds the screen area of a draw's triangles to pixelsFilled. `pick` turns a corner's number into
// a vertex number within `data`: itself for a plain draw, the rebased index for an indexed one.
// Overlapping triangles each count in full, and nothing is clipped to the viewport. Lines and
// points add nothing.
template <class Pick>
void RecordingDevice::CountTriangleArea(uint32_t type, uint32_t primitiveCount, const uint8_t* data,
                                        uint32_t vertexCount, uint32_t stride, Pick pick) {
  if (type != PT_TRIANGLELIST && type != PT_TRIANGLESTRIP && type != PT_TRIANGLEFAN) return;
  // A position is three floats at the start of the vertex, so a stride below 12 bytes cannot hold
  // one.
  if (stride < 12 || primitiveCount == 0) return;
  // Such vertices carry pixel coordinates already, so neither the transforms nor the viewport
  // apply to them.
  const bool screen = !m_declaration && (m_fvf & FVF_XYZRHW);
  // World x view x projection, rows applied to row vectors.
  float m[16];
  const auto& w = m_transforms[0];
  const auto& v = m_transforms[1];
  const auto& p = m_transforms[2];
  float wv[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      wv[r * 4 + c] = w[r * 4] * v[c] + w[r * 4 + 1] * v[4 + c] + w[r * 4 + 2] * v[8 + c] + w[r * 4 + 3] * v[12 + c];
    }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      m[r * 4 + c] = wv[r * 4] * p[c] + wv[r * 4 + 1] * p[4 + c] + wv[r * 4 + 2] * p[8 + c] + wv[r * 4 + 3] * p[12 + c];
    }
  const double vx = m_viewport.x, vy = m_viewport.y, vw = m_viewport.width, vh = m_viewport.height;
  // Added triangle by triangle to the frame's sum, as the figure has always been made.
  auto addTriangles = [&](auto corner) {
    double filled = m_frameStats.pixelsFilled;
    for (uint32_t t = 0; t < primitiveCount; ++t) {
      uint32_t a, b, c;
      // For t = 2 a list takes corners 6, 7, 8, a strip 2, 3, 4 and a fan 0, 3, 4.
      if (type == PT_TRIANGLELIST) a = t * 3, b = a + 1, c = a + 2;
      else if (type == PT_TRIANGLESTRIP) a = t, b = t + 1, c = t + 2;
      else a = 0, b = t + 1, c = t + 2;
      const ScreenVertex A = corner(pick(a)), B = corner(pick(b)), C = corner(pick(c));
      if (!A.inFront || !B.inFront || !C.inFront) continue;
      // Half the cross product of two edges: (0, 0), (10, 0) and (0, 20) give 10 * 20 / 2 = 100.
      // The absolute value makes the winding irrelevant.
      filled += std::abs((B.x - A.x) * (C.y - A.y) - (C.x - A.x) * (B.y - A.y)) * 0.5;
    }
    m_frameStats.pixelsFilled = filled;
  };
  auto position = [data, stride](uint32_t i, float pos[3]) {
    std::memcpy(pos, data + static_cast<size_t>(i) * stride, 3 * sizeof(float));
  };
  // Vertices already on the screen, or a transform without perspective (the
  // 2D drawing's): each corner is placed where it is met, with no array of
  // screen vertices. Without perspective the divisor is exactly 1 for every
  // finite position, and not above 0 for the others, as below.
  if (screen) {
    return addTriangles([&](uint32_t i) {
      float pos[3];
      position(i, pos);
      return ScreenVertex{pos[0], pos[1], true};
    });
  }
  // These four elements make the divisor; with 0, 0, 0, 1 it does not depend on the position.
  if (m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1) {
    return addTriangles([&](uint32_t i) {
      float pos[3];
      position(i, pos);
      const double x = pos[0] * m[0] + pos[1] * m[4] + pos[2] * m[8] + m[12];
      const double y = pos[0] * m[1] + pos[1] * m[5] + pos[2] * m[9] + m[13];
      const double h = pos[0] * m[3] + pos[1] * m[7] + pos[2] * m[11] + m[15];
      // Clip coordinates run from -1 to 1 with y upwards, pixels with y downwards. In a 1024 x 768
      // viewport at the origin, (0.5, 0.5) lands on pixel (768, 192).
      return ScreenVertex{vx + (x + 1.0) * 0.5 * vw, vy + (1.0 - y) * 0.5 * vh, h > 0};
    });
  }
  // With perspective each vertex is projected once, however many triangles
  // share it; a vertex behind the eye leaves out the triangles it is a
  // corner of.
  m_screen.resize(vertexCount);
  for (uint32_t i = 0; i < vertexCount; ++i) {
    float pos[3];
    position(i, pos);
    ScreenVertex& s = m_screen[i];
    const double x = pos[0] * m[0] + pos[1] * m[4] + pos[2] * m[8] + m[12];
    const double y = pos[0] * m[1] + pos[1] * m[5] + pos[2] * m[9] + m[13];
    const double h = pos[0] * m[3] + pos[1] * m[7] + pos[2] * m[11] + m[15];
    // A divisor of 0 makes the divisions below infinite or undefined, but inFront is then false
    // and those coordinates are not used.
    s.inFront = h > 0;
    s.x = vx + (x / h + 1.0) * 0.5 * vw;
    s.y = vy + (1.0 - y / h) * 0.5 * vh;
  }
  // `pick` must give numbers below vertexCount, the size of m_screen. The array is a member, so
  // its memory serves later draws again.
  addTriangles([this](uint32_t i) { return m_screen[i]; });
}

Result RecordingDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
  Log("DrawPrimitive %u %u %u", type, startVertex, primitiveCount);
  auto* vb = static_cast<RecordingVertexBuffer*>(m_stream);
  if (!vb || m_streamStride == 0) return kErrInvalidCall;
  // The range is checked before it is read. Two list triangles from vertex 4 with stride 20 begin
  // at byte 80 and need 120 more, so the buffer must hold 200 bytes.
  size_t begin = m_streamOffset + static_cast<size_t>(startVertex) * m_streamStride;
  size_t bytes = static_cast<size_t>(VertexCountOf(type, primitiveCount)) * m_streamStride;
  if (begin + bytes > vb->Bytes().size()) return kErrInvalidCall;
  Record(type, primitiveCount, vb->Bytes().data() + begin, m_streamStride, false);
  return kOk;
}

Result RecordingDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* data, uint32_t stride) {
  Log("DrawPrimitiveUP %u %u %u", type, primitiveCount, stride);
  // There is no length to check against: the caller's memory must hold the vertices the primitive
  // count asks for, each `stride` bytes long.
  if (!data || stride == 0) return kErrInvalidCall;
  Record(type, primitiveCount, static_cast<const uint8_t*>(data), stride, true);
  return kOk;
}

Result RecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                          IndexBuffer** out) {
  Log("CreateIndexBuffer %u 0x%X %u %u", length, usage, format, pool);
  // A format for which IndexSize gives 0 is refused, so the draws can multiply by that size.
  if (!out || length == 0 || IndexSize(format) == 0) return kErrInvalidCall;
  *out = new RecordingIndexBuffer(length, format);
  return kOk;
}

Result RecordingDevice::SetIndices(IndexBuffer* indices) {
  ++m_frameStats.stateChanges;
  Log("SetIndices %s", indices ? "buffer" : "null");
  m_indexBuffer = indices;
  return kOk;
}

Result RecordingDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                             uint32_t startIndex, uint32_t primitiveCount) {
  Log("DrawIndexedPrimitive %u %d %u %u %u %u", type, baseVertex, minIndex, numVertices, startIndex, primitiveCount);
  auto* vb = static_cast<RecordingVertexBuffer*>(m_stream);
  auto* ib = static_cast<RecordingIndexBuffer*>(m_indexBuffer);
  if (!vb || !ib || m_streamStride == 0) return kErrInvalidCall;
  const uint32_t count = VertexCountOf(type, primitiveCount);
  const uint32_t indexSize = IndexSize(ib->Format());
  // The range of the index list must be checked before IndicesWithin reads the indices. The sum is
  // made in 64 bits, so a large startIndex cannot wrap round to a small one.
  if ((uint64_t{startIndex} + count) * indexSize > ib->Bytes().size()) return kErrInvalidCall;
  const uint8_t* indices = ib->Bytes().data() + static_cast<size_t>(startIndex) * indexSize;
  if (!IndicesWithin(indices, ib->Format(), count, minIndex, numVertices)) return kErrInvalidCall;
  // As on the OpenGL device, the base vertex is never negative.
  if (baseVertex < 0) return kErrInvalidCall;
  // The base vertex moves the start of the data and is not added to the indices. Base 100,
  // minIndex 10 and stride 32 begin at byte 3520 with no stream offset, and 20 vertices end at
  // 4160.
  const uint64_t first = uint64_t{static_cast<uint32_t>(baseVertex)} + minIndex;
  const uint64_t begin = m_streamOffset + first * m_streamStride;
  if (begin + uint64_t{numVertices} * m_streamStride > vb->Bytes().size()) return kErrInvalidCall;
  RecordIndexed(type, primitiveCount, vb->Bytes().data() + begin, numVertices, m_streamStride, false, indices,
                ib->Format(), minIndex);
  return kOk;
}

Result RecordingDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                               uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                               const void* vertices, uint32_t stride) {
  Log("DrawIndexedPrimitiveUP %u %u %u %u %u %u", type, minIndex, numVertices, primitiveCount, indexFormat, stride);
  if (!indices || !vertices || stride == 0 || IndexSize(indexFormat) == 0) return kErrInvalidCall;
  const uint32_t count = VertexCountOf(type, primitiveCount);
  // Must pass before RecordIndexed, which subtracts minIndex from each index without a check of
  // its own.
  if (!IndicesWithin(indices, indexFormat, count, minIndex, numVertices)) return kErrInvalidCall;
  // The caller's pointer is to vertex 0, while RecordIndexed expects vertex minIndex: with
  // minIndex 10 and stride 24 that is 240 bytes further on.
  RecordIndexed(type, primitiveCount, static_cast<const uint8_t*>(vertices) + static_cast<size_t>(minIndex) * stride,
                numVertices, stride, true, indices, indexFormat, minIndex);
  return kOk;
}

void RecordingDevice::Release() {
  Log("Release device");
  // The owner must forget the device before it goes, or the interface's destructor would delete it
  // again. The log line comes first because it needs a living device.
  if (m_owner->m_device == this) m_owner->m_device = nullptr;
  delete this;
}

}  // namespace platform::gfx
