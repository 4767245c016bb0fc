// Models: recordings made at the first draw per texture, recolouring, the
// placement under the world transform, and the model file format.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "draw_fixture.h"
#include "runner/draw/model3d.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/transform3d.h"
#include "tests/support/temp_save_area.h"

namespace {

using drawtest::Vertices;
namespace pg = platform::gfx;
using V = VertexNormalColourTex;

ModelCommand Cmd(int32_t kind, std::initializer_list<float> values) {
  ModelCommand c;
  c.kind = kind;
  int i = 0;
  for (float f : values) {
    if (ModelCommand::IsInteger(kind, i)) c.SetI(i, static_cast<int32_t>(f));
    else c.SetF(i, f);
    ++i;
  }
  return c;
}

class Models : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    GR_3D_TransformStackClear();
    GR_3D_TransformSetIdentity();
    id = Model_Create();
  }
  void TearDown() override {
    Model_FreeAll();
    RecordingTest::TearDown();
  }
  void AddStrip() {
    Model_Add(id, Cmd(MC_PRIMITIVE_BEGIN, {pg::PT_TRIANGLESTRIP}));
    for (int i = 0; i < 5; ++i) Model_Add(id, Cmd(MC_VERTEX, {float(i), float(i % 2), 0}));
    Model_Add(id, Cmd(MC_PRIMITIVE_END, {}));
  }
  int32_t id = -1;
};

TEST_F(Models, TableReusesTheLowestFreeSlot) {
  const int32_t b = Model_Create(), c = Model_Create();
  EXPECT_EQ(b, id + 1);
  Model_Destroy(b);
  EXPECT_EQ(Model_Get(b), nullptr);
  EXPECT_EQ(Model_Create(), b);
  EXPECT_NE(Model_Get(c), nullptr);
  // Unknown ids are ignored everywhere.
  for (int32_t bad : {-1, 99}) {
    Model_Add(bad, Cmd(MC_VERTEX, {1, 2, 3}));
    Model_Draw(bad, 0, 0, 0, -1);
    Model_Clear(bad);
    Model_Destroy(bad);
  }
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(Models, StripsBecomeTriangleListsInThreeBuffers) {
  AddStrip();
  Model_Add(id, Cmd(MC_PRIMITIVE_BEGIN, {pg::PT_LINESTRIP}));
  for (int i = 0; i < 3; ++i) Model_Add(id, Cmd(MC_VERTEX, {float(i), 5, 0}));
  Model_Add(id, Cmd(MC_PRIMITIVE_END, {}));
  Model_Add(id, Cmd(MC_PRIMITIVE_BEGIN, {pg::PT_POINTLIST}));
  Model_Add(id, Cmd(MC_VERTEX, {7, 7, 7}));
  Model_Add(id, Cmd(MC_PRIMITIVE_END, {}));
  const uint32_t counted = g_GfxProcess.counters.drawCalls;
  Model_Draw(id, 0, 0, 0, -1);
  // The recording is drawn straight to the device, outside the batch's count.
  EXPECT_EQ(g_GfxProcess.counters.drawCalls, counted);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_FALSE(d[0].user);
  EXPECT_EQ(d[0].type, pg::PT_TRIANGLELIST);
  EXPECT_EQ(d[0].primitiveCount, 3u);
  auto t = Vertices<V>(d[0]);
  // Odd triangles of the strip are turned round: (v3, v2, v1).
  const float xs[9] = {0, 1, 2, 3, 2, 1, 2, 3, 4};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(t[k].x, xs[k]) << k;
  EXPECT_EQ(d[1].type, pg::PT_LINELIST);
  EXPECT_EQ(d[1].primitiveCount, 2u);
  EXPECT_EQ(d[2].type, pg::PT_POINTLIST);
  EXPECT_EQ(d[2].primitiveCount, 1u);
  // Shapes are recorded too: a block is 12 triangles, drawn nothing else.
  const int32_t block = Model_Create();
  Model_Add(block, Cmd(MC_BLOCK, {0, 0, 0, 1, 1, 1, 1, 1}));
  Model_Draw(block, 0, 0, 0, -1);
  d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].primitiveCount, 12u);
}

TEST_F(Models, RecordingsPerTextureAndRecolouring) {
  Draw_SetColour(0x000001);  // red 1: the draw colour looks like a given colour
  Model_Add(id, Cmd(MC_PRIMITIVE_BEGIN, {pg::PT_TRIANGLELIST}));
  Model_Add(id, Cmd(MC_VERTEX, {0, 0, 0}));
  Model_Add(id, Cmd(MC_VERTEX_COLOUR, {1, 0, 0, 0, 1}));  // black given
  Model_Add(id, Cmd(MC_VERTEX, {0, 1, 0}));
  Model_Add(id, Cmd(MC_PRIMITIVE_END, {}));
  Model_Draw(id, 0, 0, 0, -1);
  auto v = Vertices<V>(Drawn()[0]);
  EXPECT_EQ(v[0].colour, 0xFF010000u);
  EXPECT_EQ(v[1].colour, 0xFF010000u);
  Draw_SetColour(0xFF0000);  // blue
  Model_Draw(id, 0, 0, 0, -1);
  v = Vertices<V>(Drawn()[0]);
  EXPECT_EQ(v[0].colour, 0xFF0000FEu);
  EXPECT_EQ(v[1].colour, 0xFF010000u);  // the given colour stays
  EXPECT_EQ(v[2].colour, 0xFF0000FEu);
  ASSERT_EQ(Model_Get(id)->recordings.size(), 1u);

  // Commands added later reach only recordings made afterwards.
  Model_Add(id, Cmd(MC_PRIMITIVE_BEGIN, {pg::PT_POINTLIST}));
  Model_Add(id, Cmd(MC_VERTEX, {9, 9, 9}));
  Model_Add(id, Cmd(MC_PRIMITIVE_END, {}));
  Model_Draw(id, 0, 0, 0, -1);
  EXPECT_EQ(Drawn().size(), 1u);
  const int32_t tex = GR_Texture_Create(8, 8, false);
  Model_Draw(id, 0, 0, 0, tex);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NE(d[0].textures[0], nullptr);
  EXPECT_EQ(Model_Get(id)->recordings.size(), 2u);
  Model_Draw(id, 0, 0, 0, -1);
  EXPECT_EQ(Drawn().size(), 1u);
  EXPECT_EQ(Model_Get(id)->recordings.size(), 2u);
  // A texture freed after the recording was made is not followed: the
  // recording draws untextured.
  GR_Texture_Free(tex);
  Model_Draw(id, 0, 0, 0, tex);
  d = Drawn();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].textures[0], nullptr);
  Model_Clear(id);
  EXPECT_TRUE(Model_Get(id)->recordings.empty());
}

TEST_F(Models, PlacedInTheSpaceOfTheWorldTransform) {
  AddStrip();
  GR_3D_TransformSetRotationZ(90);
  float before[16];
  GR_3D_GetMatrix(kMatrixWorld, before);
  Model_Draw(id, 10, 0, 0, -1);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  const auto& w = d[0].transforms[0];
  EXPECT_NEAR(w[12], 0, 1e-4);
  EXPECT_NEAR(w[13], -10, 1e-4);
  EXPECT_NEAR(w[14], 0, 1e-4);
  float after[16];
  GR_3D_GetMatrix(kMatrixWorld, after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
}

// The recorded lists are drawn straight to the device, so the wrap addressing
// switched on for them must reach the device before they are drawn.
TEST_F(Models, DrawnWithTextureRepeatOnAndTheSettingRestored) {
  AddStrip();
  GR_Texture_SetRepeat(false);
  GraphicsFlush();
  Model_Draw(id, 0, 0, 0, -1);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].samplerStates[0][pg::SAMP_ADDRESSU], pg::TADDRESS_WRAP);
  EXPECT_EQ(d[0].samplerStates[0][pg::SAMP_ADDRESSV], pg::TADDRESS_WRAP);
  EXPECT_FALSE(GR_Texture_GetRepeat());
}

TEST_F(Models, FileTextRoundTrip) {
  AddStrip();
  Model_Add(id, Cmd(MC_CYLINDER, {0, 0, 0, 10, 10, 20, 1, 2, 1, 24}));
  Model_Add(id, Cmd(MC_VERTEX_COLOUR, {1, 2, 3, 16777215, 0.5f}));
  const std::string text = Model_ToText(*Model_Get(id));
  EXPECT_EQ(text.rfind("100\r\n9\r\n0     5.0000     0.0000", 0), 0u);
  EXPECT_NE(text.find("\r\n2     1.0000     1.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000"
                      "     0.0000     0.0000\r\n"),
            std::string::npos);
  EXPECT_NE(text.find(" 16777215.0000     0.5000"), std::string::npos);

  std::vector<ModelCommand> back;
  std::string error;
  ASSERT_TRUE(Model_FromText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &back, &error)) << error;
  const auto& original = Model_Get(id)->commands;
  ASSERT_EQ(back.size(), original.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].kind, original[i].kind) << i;
    EXPECT_EQ(back[i].bits, original[i].bits) << i;
  }
  EXPECT_EQ(back[7].I(8), 1);
  EXPECT_EQ(back[7].I(9), 24);
  EXPECT_EQ(back[8].I(3), 16777215);

  // LF only, NUL separators, empty lines and no final line end are all accepted.
  const char loose[] = "100\n\n1\0002 1 2 3 0 0 0 0 0 0 0";
  ASSERT_TRUE(Model_FromText(reinterpret_cast<const uint8_t*>(loose), sizeof loose - 1, &back, &error)) << error;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].kind, MC_VERTEX);
  EXPECT_EQ(back[0].F(0), 1.0f);
  EXPECT_EQ(back[0].F(2), 3.0f);

  // Reals are read as floats, not rounded to a double first (here just above
  // the midpoint between 1 and the next float, which a double rounds onto);
  // integer values keep every digit of a colour above 2^24.
  const std::string fine = "100\r\n2\r\n2 1.00000005960464477550 0 0 0 0 0 0 0 0 0\r\n3 0 0 0 16777217 1 0 0 0 0 0\r\n";
  ASSERT_TRUE(Model_FromText(reinterpret_cast<const uint8_t*>(fine.data()), fine.size(), &back, &error)) << error;
  EXPECT_EQ(back[0].F(0), std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(back[1].I(3), 16777217);
}

TEST_F(Models, SaveAndLoadThroughTheSaveArea) {
  TempSaveArea area("model3d_test");
  AddStrip();
  ASSERT_TRUE(Model_Save(id, "models/strip.d3d"));
  std::ifstream in(area.root / "save/models/strip.d3d", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file.rfind("100\r\n7\r\n", 0), 0u);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 9);

  const int32_t other = Model_Create();
  Model_Add(other, Cmd(MC_VERTEX, {5, 5, 5}));
  Model_Draw(other, 0, 0, 0, -1);
  ASSERT_EQ(Model_Load(other, "models/strip.d3d"), 1);
  EXPECT_EQ(Model_Get(other)->commands.size(), 7u);
  EXPECT_TRUE(Model_Get(other)->recordings.empty());
  Drawn();
  Model_Draw(other, 0, 0, 0, -1);
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].primitiveCount, 3u);

  // A file in the game folder is found when the save area has none.
  std::ofstream(area.root / "game/bundled.d3d", std::ios::binary) << "100\r\n1\r\n2 1 2 3 0 0 0 0 0 0 0\r\n";
  EXPECT_EQ(Model_Load(other, "bundled.d3d"), 1);
  EXPECT_EQ(Model_Get(other)->commands.size(), 1u);

  harness.debug.text.clear();
  EXPECT_EQ(Model_Load(other, "missing.d3d"), 0);
  EXPECT_NE(harness.debug.text.find("d3d_model_load - unable to find file missing.d3d\n"), std::string::npos);
  EXPECT_EQ(Model_Get(other)->commands.size(), 1u);
  // A name that leaves the save area is refused on save.
  EXPECT_FALSE(Model_Save(id, "../../outside.d3d"));
  EXPECT_FALSE(std::filesystem::exists(area.root / "outside.d3d"));

  // A write that cannot be made (a file stands where its folder would be)
  // fails without a word on either console.
  std::ofstream(area.root / "save/blocked", std::ios::binary) << "x";
  harness.debug.text.clear();
  const size_t shown = harness.output.Lines().size();
  EXPECT_FALSE(Model_Save(id, "blocked/strip.d3d"));
  EXPECT_EQ(harness.debug.text, "");
  EXPECT_EQ(harness.output.Lines().size(), shown);
}

TEST_F(Models, MalformedFilesChangeNothing) {
  TempSaveArea area("model3d_bad");
  AddStrip();
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"wrong version", "101\r\n1\r\n2 1 2 3 0 0 0 0 0 0 0\r\n"},
      {"version with more text", "100 \r\n0\r\n"},
      {"no count", "100\r\n"},
      {"fewer lines than the count", "100\r\n3\r\n2 1 2 3 0 0 0 0 0 0 0\r\n"},
      {"huge count", "100\r\n2147483647\r\n2 1 2 3 0 0 0 0 0 0 0\r\n"},
      {"ten numbers", "100\r\n1\r\n2 1 2 3 0 0 0 0 0 0\r\n"},
      {"text in a line", "100\r\n1\r\n2 1 2 3 0 0 x 0 0 0 0\r\n"},
      {"kind out of range", "100\r\n1\r\n4294967296 1 2 3 0 0 0 0 0 0 0\r\n"},
  };
  for (const auto& c : cases) {
    std::ofstream(area.root / "save/bad.d3d", std::ios::binary) << c.text;
    harness.debug.text.clear();
    EXPECT_EQ(Model_Load(id, "bad.d3d"), 0) << c.what;
    EXPECT_NE(harness.debug.text.find("d3d_model_load - bad.d3d: "), std::string::npos) << c.what;
    ASSERT_EQ(Model_Get(id)->commands.size(), 7u) << c.what;
    EXPECT_EQ(Model_Get(id)->commands[1].kind, MC_VERTEX) << c.what;
  }
}

// The count is the number its line starts with (none, or one below 1, reads
// no commands); a command line is read up to its tenth number; a kind no
// command has is kept, draws nothing and is saved back as it was.
TEST_F(Models, LooseFilesAreReadAsFarAsTheirNumbersGo) {
  TempSaveArea area("model3d_loose");
  const struct {
    const char* what;
    std::string text;
    size_t commands;
    int32_t kind;
  } cases[] = {
      {"count not a number", "100\r\nmany\r\n2 1 2 3 0 0 0 0 0 0 0\r\n", 0, 0},
      {"negative count", "100\r\n-1\r\n2 1 2 3 0 0 0 0 0 0 0\r\n", 0, 0},
      {"count with a sign and text after it", "100\r\n  +1 commands\r\n2 1 2 3 0 0 0 0 0 0 0\r\n", 1, MC_VERTEX},
      {"text after the tenth number", "100\r\n1\r\n2 1 2 3 0 0 0 0 0 0 0 junk\r\n", 1, MC_VERTEX},
      {"unknown kind", "100\r\n1\r\n16 1 2 3 0 0 0 0 0 0 0\r\n", 1, 16},
      {"negative kind", "100\r\n1\r\n-1 1 2 3 0 0 0 0 0 0 0\r\n", 1, -1},
  };
  for (const auto& c : cases) {
    AddStrip();
    std::ofstream(area.root / "save/loose.d3d", std::ios::binary) << c.text;
    ASSERT_EQ(Model_Load(id, "loose.d3d"), 1) << c.what;
    const auto& commands = Model_Get(id)->commands;
    ASSERT_EQ(commands.size(), c.commands) << c.what;
    if (c.commands == 0) continue;
    EXPECT_EQ(commands[0].kind, c.kind) << c.what;
    EXPECT_EQ(commands[0].F(2), 3.0f) << c.what;
  }
  // The unknown kind of the last case draws nothing and is written back.
  Drawn();
  Model_Draw(id, 0, 0, 0, -1);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(Model_ToText(*Model_Get(id)).rfind("100\r\n1\r\n-1     1.0000     2.0000     3.0000", 0), 0u);
}

}  // namespace
