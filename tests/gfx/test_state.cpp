// The render-state cache and the settings built on it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "runner/data/buffer.h"

namespace pg = platform::gfx;

namespace {

class GfxState : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.Start(&iface, 64, 48));
    device = iface.LastDevice();
    GraphicsFlush();  // the start-up view leaves the normalised fog range to send
    iface.Log().clear();
  }
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (const auto& l : iface.Log())
      if (l.rfind("SetRenderState", 0) == 0 || l.rfind("SetSamplerState", 0) == 0) out.push_back(l);
    return out;
  }
  pg::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
  pg::RecordingDevice* device = nullptr;
};

// The engine's render states: the Direct3D state each is sent as and its
// default, as the cache's construction sends it (0: sends nothing).
TEST_F(GfxState, EngineRenderStateTable) {
  struct Row {
    uint32_t state, sentAs, defaultValue, sent;
  };
  const Row rows[] = {
      {1, 7, 0, 0},
      {2, 8, 3, 3},
      {3, 9, 2, 2},
      {4, 14, 1, 1},
      {5, 15, 0, 0},
      {6, 19, 5, 5},
      {7, 20, 6, 6},
      {8, 22, 0, 1},
      {9, 23, 4, 4},
      {10, 24, 0, 0},
      {11, 25, 5, 5},
      {12, 27, 1, 1},
      {13, 28, 0, 0},
      {14, 0, 0, 0},
      {15, 34, 0, 0},
      {16, 35, 1, 1},
      {17, 36, 0, 0},
      {18, 37, 0x3F800000u, 0x3F800000u},
      {19, 0, 0, 0},
      {20, 48, 0, 0},
      {21, 137, 0, 0},
      {22, 0, 0, 0},
      {23, 140, 3, 3},
      {24, 168, 15, 15},
      {25, 52, 0, 0},
      {26, 53, 1, 1},
      {27, 54, 1, 1},
      {28, 55, 1, 1},
      {29, 56, 8, 8},
      {30, 57, 0, 0},
      {31, 58, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {32, 59, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  g_GfxProcess.renderStates.Construct();
  iface.Log().clear();
  GraphicsFlush();
  std::vector<std::string> expected;
  for (const Row& r : rows) {
    EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(r.state), r.defaultValue) << r.state;
    if (r.sentAs) expected.push_back("SetRenderState " + std::to_string(r.sentAs) + " " + std::to_string(r.sent));
  }
  // The render states go first, in increasing order; the sampler entries follow.
  const auto sent = Sent();
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);

  // Sampler kinds: the state each is sent as, for engine value 0 and another.
  struct Sampler {
    uint32_t kind, sentAs, forZero, forOther;
  };
  const Sampler samplers[] = {{0, 5, 2, 1}, {1, 6, 2, 1}, {2, 1, 1, 3}, {3, 2, 1, 3}};
  for (const Sampler& k : samplers) {
    for (uint32_t value : {7u, 0u}) {
      g_GfxProcess.renderStates.SetSamplerState(5, k.kind, value);
      GraphicsFlush();
      EXPECT_EQ(device->SamplerState(5, k.sentAs), value ? k.forOther : k.forZero) << k.kind << " " << value;
    }
  }
}

TEST_F(GfxState, SetAndBackLeavesNothingDirty) {
  auto& c = g_GfxProcess.renderStates;
  ASSERT_EQ(c.CombinedDirty(), 0u);
  c.SetRenderState(ERS_ALPHAREF, 40);
  c.SetRenderState(ERS_ALPHAREF, 0);
  const uint32_t address = c.GetSamplerState(2, ESK_ADDRESSU);
  c.SetSamplerState(2, ESK_ADDRESSU, address ^ 1);
  c.SetSamplerState(2, ESK_ADDRESSU, address);
  EXPECT_EQ(c.CombinedDirty(), 0u);
  GraphicsFlush();
  EXPECT_TRUE(Sent().empty());

  // Back to the committed value while dirty: the bit is cleared.
  c.SetRenderState(ERS_FOG, 1);
  EXPECT_EQ(c.RenderDirty(), 1ull << ERS_FOG);
  c.SetRenderState(ERS_FOG, 0);
  EXPECT_EQ(c.RenderDirty(), 0u);
  EXPECT_EQ(c.GetRenderState(33), 0u);
  EXPECT_EQ(c.GetSamplerState(8, 0), 0u);
  EXPECT_EQ(c.GetSamplerState(0, 4), 0u);

  // Numbers past the tables change nothing: kind 4 of stage 0 is not stage
  // 1's magnification filter, stage 8 is no stage.
  const uint32_t stage1Mag = c.GetSamplerState(1, ESK_MAGFILTER);
  c.SetRenderState(33, 5);
  c.SetRenderState(1000, 5);
  c.SetSamplerState(0, 4, stage1Mag ^ 1);
  c.SetSamplerState(8, 0, 1);
  EXPECT_EQ(c.CombinedDirty(), 0u);
  EXPECT_EQ(c.GetRenderState(33), 0u);
  EXPECT_EQ(c.GetSamplerState(1, ESK_MAGFILTER), stage1Mag);
}

TEST_F(GfxState, EngineValuesAreTranslatedOnTheWayOut) {
  struct Case {
    uint32_t state, value, rs, sent;
  };
  const Case cases[] = {
      {ERS_SRCBLEND, 0, pg::RS_SRCBLEND, pg::BLEND_ZERO},
      {ERS_DESTBLEND, 18, pg::RS_DESTBLEND, pg::BLEND_ZERO},
      {ERS_SRCBLEND, 17, pg::RS_SRCBLEND, 17},
      {ERS_DEPTHFUNC, 0, pg::RS_ZFUNC, pg::CMP_ALWAYS},
      {ERS_ALPHAFUNC, 9, pg::RS_ALPHAFUNC, pg::CMP_ALWAYS},
      {ERS_ALPHAFUNC, 7, pg::RS_ALPHAFUNC, 7},
      {ERS_STENCILPASS, 9, pg::RS_STENCILPASS, 1},
      {ERS_STENCILFAIL, 8, pg::RS_STENCILFAIL, 8},
      {ERS_CULLMODE, 3, pg::RS_CULLMODE, pg::CULL_NONE},
      {ERS_CULLMODE, 1, pg::RS_CULLMODE, pg::CULL_CW},
      {ERS_CULLMODE, 2, pg::RS_CULLMODE, pg::CULL_CCW},
      {ERS_COLOURWRITE, 0x1F, pg::RS_COLORWRITEENABLE, 0xF},
      {ERS_FILLMODE, 7, pg::RS_FILLMODE, pg::FILL_SOLID},
      {ERS_SHADEMODE, 1, pg::RS_SHADEMODE, pg::SHADE_FLAT},
      {ERS_FOGTABLEMODE, 9, pg::RS_FOGTABLEMODE, pg::FOG_LINEAR},
  };
  for (const auto& c : cases) {
    g_GfxProcess.renderStates.SetRenderState(c.state, c.value);
    GraphicsFlush();
    EXPECT_EQ(device->RenderState(c.rs), c.sent) << "state " << c.state << " value " << c.value;
  }
  iface.Log().clear();
  g_GfxProcess.renderStates.SetRenderState(ERS_UNUSED14, 5);
  g_GfxProcess.renderStates.SetRenderState(ERS_UNUSED22, 5);
  GraphicsFlush();
  EXPECT_TRUE(Sent().empty());
}

TEST_F(GfxState, ForceFlushSendsEverythingInIncreasingOrder) {
  g_GfxProcess.renderStates.ForceFlushAll();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 29u + 32u);  // 32 states less the three that send nothing, then 32 sampler entries
  EXPECT_EQ(sent.front(), "SetRenderState 7 0");
  EXPECT_EQ(sent[28], "SetRenderState 59 4294967295");
  EXPECT_EQ(sent[29], "SetSamplerState 0 5 1");     // start-up flags without interpolation: point
  EXPECT_EQ(sent.back(), "SetSamplerState 7 2 3");  // stage 7 address v: repetition off
}

TEST_F(GfxState, SaveRestoreAndWriteStates) {
  auto& c = g_GfxProcess.renderStates;
  c.SaveStates();
  c.RestoreStates();
  EXPECT_EQ(c.CombinedDirty(), 0u);
  c.SaveStates();
  c.SetRenderState(ERS_ALPHAREF, 77);
  c.SetSamplerState(1, ESK_MAGFILTER, 1);
  c.RestoreStates();
  EXPECT_EQ(c.CombinedDirty(), 0u);

  c.SetRenderState(ERS_STENCILREF, 0x01020304);
  // The states go at the buffer's cursor: a grow buffer takes all 128 bytes
  // after what it holds, a fixed one only what fits.
  IBuffer grow(1, BUFFER_GROW, 1);
  grow.Write(BUFFER_U8, 0xAB);
  EXPECT_EQ(c.WriteStates(&grow), 32);
  ASSERT_EQ(grow.GetSize(), 129);
  EXPECT_EQ(grow.GetCursor(), 129);
  const uint8_t* out = grow.GetData() + 1;
  EXPECT_EQ(grow.GetData()[0], 0xAB);
  EXPECT_EQ(out[(ERS_STENCILREF - 1) * 4], 4);
  EXPECT_EQ(out[(ERS_STENCILREF - 1) * 4 + 3], 1);
  EXPECT_EQ(out[(ERS_FILLMODE - 1) * 4], 3);
  EXPECT_EQ(out[124], 0xFF);
  IBuffer fixed(8, BUFFER_FIXED, 1);
  EXPECT_EQ(c.WriteStates(&fixed), 32);
  EXPECT_EQ(fixed.GetCursor(), 8);
  EXPECT_EQ(fixed.GetData()[(ERS_FILLMODE - 1) * 4], 3);
}

TEST_F(GfxState, ConstructionMakesEveryStateDirty) {
  g_GfxProcess.renderStates.Construct();
  EXPECT_EQ(g_GfxProcess.renderStates.RenderDirty(), ~0ull);
  EXPECT_EQ(g_GfxProcess.renderStates.SamplerDirty(), 0xFFFFFFFFull);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_SRCBLEND), 5u);
  GraphicsFlush();
  EXPECT_EQ(Sent().size(), 29u + 32u);
  EXPECT_TRUE(g_GfxProcess.sent.depthTestOn == false && g_GfxProcess.sent.fogOn == false &&
              g_GfxProcess.sent.lightingOn == false);
}

// A game's end builds the cache afresh while the device keeps the samplers
// the game left: a setting the next game makes must reach the device even
// when it is the cache's fresh value (0: filtering, repetition).
TEST_F(GfxState, SettingsAfterTheGameEndReachTheDevice) {
  struct Case {
    const char* what;
    void (*set)(bool);
    uint32_t sentAs, forOff, forOn;
  };
  const Case cases[] = {
      {"repeat", GR_Texture_SetRepeat, pg::SAMP_ADDRESSU, pg::TADDRESS_CLAMP, pg::TADDRESS_WRAP},
      {"interpolation", GR_Texture_SetInterpolation, pg::SAMP_MINFILTER, pg::TEXF_POINT, pg::TEXF_LINEAR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(false);
    GraphicsFlush();
    ASSERT_EQ(device->SamplerState(0, c.sentAs), c.forOff);
    g_GfxProcess.renderStates.Construct();
    c.set(true);
    GraphicsFlush();
    for (uint32_t stage = 0; stage < 8; ++stage) EXPECT_EQ(device->SamplerState(stage, c.sentAs), c.forOn) << stage;
  }
}

TEST_F(GfxState, BlendModesAndColourMask) {
  struct Case {
    uint32_t mode, src, dest;
  };
  for (const Case& c :
       {Case{0, 5, 6}, Case{4, 5, 6}, Case{0xFFFFFFFFu, 5, 6}, Case{1, 5, 2}, Case{2, 5, 4}, Case{3, 1, 4}}) {
    GR_Blend_SetMode(c.mode);
    EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_SRCBLEND), c.src) << c.mode;
    EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_DESTBLEND), c.dest) << c.mode;
  }
  GR_SetColourWriteEnable(true, false, true, false);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_COLOURWRITE), 5u);
  GR_SetAlphaTest(true);
  GR_SetAlphaTestRef(128);
  EXPECT_TRUE(GR_GetAlphaTest());
  EXPECT_EQ(GR_GetAlphaTestRef(), 128u);
}

TEST_F(GfxState, PerStageFilteringAndRepetition) {
  GR_Texture_SetInterpolation(true);
  GR_Texture_SetInterpolationExt(9, false);
  for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(g_GfxProcess.renderStates.GetSamplerState(s, ESK_MINFILTER), 0u);
  GR_Texture_SetRepeat(true);
  GR_Texture_SetRepeatExt(3, false);
  GraphicsFlush();
  for (uint32_t s = 0; s < 8; ++s) {
    const uint32_t want = s == 3 ? pg::TADDRESS_CLAMP : pg::TADDRESS_WRAP;
    EXPECT_EQ(device->SamplerState(s, pg::SAMP_ADDRESSU), want) << s;
    EXPECT_EQ(device->SamplerState(s, pg::SAMP_ADDRESSV), want) << s;
  }
  EXPECT_TRUE(GR_Texture_GetRepeat());
}

// Re-applying the standing settings (device creation and every reset): depth
// testing only in 3D mode with hidden-surface removal, and every stage takes
// stage 0's repetition.
TEST_F(GfxState, ReapplyingTakesDepthFromModeAndRepetitionFromStageZero) {
  struct Case {
    bool mode3D, hidden;
    uint32_t depthTest;
  };
  for (const Case c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}}) {
    SCOPED_TRACE(testing::Message() << "3D " << c.mode3D << " hidden " << c.hidden);
    g_GfxProcess.view.mode3D = c.mode3D;
    g_GfxProcess.settings.hiddenSurfaceRemoval = c.hidden;
    g_GfxProcess.renderStates.SetRenderState(ERS_DEPTHTEST, 1 - c.depthTest);
    GR_Texture_SetRepeat(false);
    GR_Texture_SetRepeatExt(3, true);
    GR_RenderState_ReapplyAll();
    EXPECT_EQ(device->RenderState(pg::RS_ZENABLE), c.depthTest);
    EXPECT_EQ(device->RenderState(pg::RS_ALPHABLENDENABLE), 1u);
    for (uint32_t stage = 0; stage < 8; ++stage)
      EXPECT_EQ(device->SamplerState(stage, pg::SAMP_ADDRESSU), pg::TADDRESS_CLAMP) << stage;
  }
  g_GfxProcess.view.mode3D = false;
  g_GfxProcess.settings.hiddenSurfaceRemoval = true;
}

// A device reset brings back what the game may have switched off: filtering
// as the start-up setting gives it, texture blending, and fog in the colour
// the game last gave.
TEST_F(GfxState, ResetBringsBackStartUpFilteringTextureBlendingAndTheFogColour) {
  const bool startUpFiltering = g_GfxGame.interpolateDefault;
  for (const bool filtering : {true, false}) {
    SCOPED_TRACE(testing::Message() << "start-up filtering " << filtering);
    g_GfxGame.interpolateDefault = filtering;
    GR_Texture_SetInterpolation(!filtering);
    GR_Texture_SetBlending(false);
    GR_3D_SetFog(true, 255, 0, 100);  // pure red as an engine colour
    ASSERT_TRUE(GR_D3D_ResetAndRestore());
    const pg::RecordingDevice* d = iface.LastDevice();
    for (uint32_t stage = 0; stage < 8; ++stage)
      EXPECT_EQ(d->SamplerState(stage, pg::SAMP_MINFILTER), filtering ? pg::TEXF_LINEAR : pg::TEXF_POINT) << stage;
    EXPECT_EQ(d->StageState(0, pg::TSS_COLOROP), static_cast<uint32_t>(pg::TOP_MODULATE));
    EXPECT_EQ(d->StageState(0, pg::TSS_ALPHAOP), static_cast<uint32_t>(pg::TOP_MODULATE));
    EXPECT_EQ(d->RenderState(pg::RS_FOGENABLE), 1u);
    EXPECT_EQ(d->RenderState(pg::RS_FOGCOLOR), 0xFFFF0000u);
  }
  g_GfxGame.interpolateDefault = startUpFiltering;
  GR_3D_SetFog(false, 0, 0, 1);
}

TEST_F(GfxState, FogRangeIsNormalisedForOrthographicViews) {
  GR_3D_SetFog(true, 255, 0, 32000);
  float start, end;
  uint32_t bits = g_GfxProcess.renderStates.GetRenderState(ERS_FOGSTART);
  std::memcpy(&start, &bits, 4);
  bits = g_GfxProcess.renderStates.GetRenderState(ERS_FOGEND);
  std::memcpy(&end, &bits, 4);
  EXPECT_NEAR(start, -0.00003125, 1e-8);
  EXPECT_FLOAT_EQ(end, 1.0f);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_FOGCOLOUR), 0xFFFF0000u);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_FOGTABLEMODE), 3u);

  // A device with vertex fog only: linear, range-based vertex fog; the table
  // mode keeps its value.
  g_GfxProcess.caps.rasterCaps = pg::kRasterCapsFogVertex;
  GR_3D_SetFog(true, 0x00FF00, 10, 20);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_FOG), 1u);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_FOGVERTEXMODE), 3u);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_RANGEFOG), 1u);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_FOGTABLEMODE), 3u);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_FOGCOLOUR), 0xFF00FF00u);
  EXPECT_TRUE(g_GfxProcess.settings.fogOn);

  // A device with neither table nor vertex fog keeps fog off.
  g_GfxProcess.caps.rasterCaps = 0;
  GR_3D_SetFog(true, 255, 0, 100);
  EXPECT_FALSE(g_GfxProcess.settings.fogOn);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_FOG), 0u);
}

}  // namespace
