// Vertex formats: ids and slot reuse, element layout, the declaration the
// device receives, and the builder's errors.
#include "shader_fixture.h"

namespace pg = platform::gfx;
using gfxtest::g_raised;
using gfxtest::RecordedGfxTest;

namespace {

using VertexFormats = RecordedGfxTest;

// Gives null for an id that VertexFormat_Get refuses, so a caller must check before dereferencing.
// The cast is unchecked: it relies on the fixture's device having created the declaration as an
// ElementListDeclaration.
const pg::ElementListDeclaration* DeclarationOf(int32_t id) {
  const VertexFormat* f = VertexFormat_Get(id);
  return f ? static_cast<const pg::ElementListDeclaration*>(f->declaration) : nullptr;
}

TEST_F(VertexFormats, IdsCarryTheFormatBitAndReuseTheLowestFreeSlot) {
  const int32_t first = MakeFormat({{3, 1}});
  const int32_t second = MakeFormat({{3, 1}});
  // An id is 0x1000000 plus the slot number, so slots 0 and 1 give 16777216 and 16777217. The two
  // layouts are identical yet get separate ids: equal formats are not merged.
  EXPECT_EQ(first, 16777216);
  EXPECT_EQ(second, 16777217);
  CallResult del("vertex_format_delete", {N(first)});
  EXPECT_EQ(VertexFormat_Get(first), nullptr);
  // Slot 0 is handed out again for a different layout, so an id kept past its deletion can come to
  // name another format.
  EXPECT_EQ(MakeFormat({{2, 1}}), 16777216);
  EXPECT_EQ(VertexFormat_Get(5), nullptr);
  // The format bit is right here, but the slot is one past the end of the table.
  EXPECT_EQ(VertexFormat_Get(0x1000000 + VertexFormat_TableLength()), nullptr);
  EXPECT_EQ(VertexFormat_Get(0x3000000), nullptr);  // other high bits are not ids
  // A failed lookup only returns null; reporting an error is left to the caller.
  EXPECT_TRUE(Raised().empty());
}

TEST_F(VertexFormats, ElementsAreLaidOutInOrderAndDeclaredWithPerUsageIndices) {
  CallResult begin("vertex_format_begin");
  CallResult pos("vertex_format_add_position_3d");
  CallResult colour("vertex_format_add_colour");
  CallResult uv0("vertex_format_add_textcoord");
  CallResult uv1("vertex_format_add_textcoord");
  CallResult uv2("vertex_format_add_custom", {N(4), N(4)});      // float4 texture coordinate
  CallResult weightA("vertex_format_add_custom", {N(6), N(5)});  // usage 5 and 6 share the
  CallResult weightB("vertex_format_add_custom", {N(1), N(6)});  // blend-weight usage, each index 0
  CallResult end("vertex_format_end");
  const VertexFormat* f = VertexFormat_Get(static_cast<int32_t>(end.Real()));
  ASSERT_NE(f, nullptr);
  std::vector<uint32_t> offsets;
  for (const auto& e : f->elements) offsets.push_back(e.offset);
  // Each offset is the sum of the sizes before it: 12 + 4 + 8 + 8 + 16 + 4 + 4 gives the stride of
  // 56, with no padding.
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 12, 16, 24, 32, 48, 52}));
  EXPECT_EQ(f->stride, 56);
  // Seven elements give seven low bits. Texture coordinates occur three times, so this is not one
  // bit per distinct usage.
  EXPECT_EQ(f->usageMask, 0x7Fu);

  const auto* d = DeclarationOf(static_cast<int32_t>(end.Real()));
  ASSERT_NE(d, nullptr);
  struct Expected {
    uint8_t type, usage, index;
  };
  // Texture coordinates count up 0, 1, 2 whatever their type, while the first element of another
  // usage starts again at 0.
  const Expected expected[] = {
      {pg::DECLTYPE_FLOAT3, pg::DECLUSAGE_POSITION, 0},   {pg::DECLTYPE_D3DCOLOR, pg::DECLUSAGE_COLOR, 0},
      {pg::DECLTYPE_FLOAT2, pg::DECLUSAGE_TEXCOORD, 0},   {pg::DECLTYPE_FLOAT2, pg::DECLUSAGE_TEXCOORD, 1},
      {pg::DECLTYPE_FLOAT4, pg::DECLUSAGE_TEXCOORD, 2},   {pg::DECLTYPE_UBYTE4, pg::DECLUSAGE_BLENDWEIGHT, 0},
      {pg::DECLTYPE_FLOAT1, pg::DECLUSAGE_BLENDWEIGHT, 0}};
  // Must stop the test on a mismatch, since the loop below indexes the expected table by the
  // declaration's own size.
  ASSERT_EQ(d->elements.size(), std::size(expected));
  for (size_t i = 0; i < d->elements.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d->elements[i].stream, 0);
    EXPECT_EQ(d->elements[i].offset, offsets[i]);
    EXPECT_EQ(d->elements[i].type, expected[i].type);
    EXPECT_EQ(d->elements[i].usage, expected[i].usage);
    EXPECT_EQ(d->elements[i].usageIndex, expected[i].index);
  }
}

TEST_F(VertexFormats, MisuseIsReportedAndChangesNothing) {
  struct Case {
    std::vector<const char*> calls;  // built-ins called without arguments, in order
    const char* error;
  };
  const Case cases[] = {
      {{"vertex_format_end"}, "vertex_format_end(): Can't end format, you haven't started one yet."},
      {{"vertex_format_add_normal"}, "vertex_format_add_normal(): haven't started a new format."},
      {{"vertex_format_begin", "vertex_format_begin"},
       "vertex_format_begin(): Can't start a new format, still creating another one."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    g_raised.clear();
    for (const char* name : c.calls) {
      CallResult call(name);
      // A vertex_format_begin that succeeds also returns -1, so only the error text tells success
      // from refusal.
      EXPECT_EQ(call.Real(), -1);
    }
    EXPECT_EQ(LastRaised(), c.error);
    // Has to follow the check above: where no format is open, this call raises an error of its
    // own, which the next round clears.
    CallResult close("vertex_format_end");  // leaves no format under construction
  }
  // Read after the loop, because closing the format left open by the double begin can itself take
  // a slot.
  const int32_t before = VertexFormat_TableLength();
  CallResult begin("vertex_format_begin");
  struct Custom {
    RValue type, usage;
    const char* error;
  };
  // Text is refused even when it spells a number. Type 7 is just past the range, as type 6 is
  // accepted in the layout test.
  const Custom customs[] = {{S("1"), N(1), "vertex_format_add_custom(): incorrect formats."},
                            {N(7), N(1), "vertex_format_add_custom(): illegal types"},
                            {N(1), N(15), "vertex_format_add_custom(): illegal usage"}};
  for (const Custom& c : customs) {
    CallResult add("vertex_format_add_custom", {c.type, c.usage});
    EXPECT_EQ(LastRaised(), c.error);
  }
  CallResult argument("vertex_format_add_colour", {N(1)});
  EXPECT_EQ(LastRaised(), "vertex_format_add_colour(): Illegal argument count");
  // All 32 fit only if the refused calls above used up no room; the next add is the 33rd.
  for (int i = 0; i < 32; ++i) CallResult add("vertex_format_add_custom", {N(1), N(12)});
  g_raised.clear();
  CallResult tooMany("vertex_format_add_position");
  EXPECT_EQ(LastRaised(), "vertex_format_add_position(): Too many elements");
  CallResult end("vertex_format_end");
  const VertexFormat* f = VertexFormat_Get(static_cast<int32_t>(end.Real()));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->elements.size(), 32u);
  // 32 elements of 4 bytes each, so nothing from the refused calls was laid out.
  EXPECT_EQ(f->stride, 128);
  // Holds only while the table has no free slot, since a free one would be reused without
  // lengthening it.
  EXPECT_EQ(VertexFormat_TableLength(), before + 1);
}

}  // namespace
