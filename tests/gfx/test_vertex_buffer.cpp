// Vertex buffers: the builder's checks and element order, sizes and counts,
// submission into the batch and from a frozen device buffer (as recorded by
// the recording device), copies from binary buffers and the release-mode
// writers.
#include <cstring>

#include "runner/data/buffer.h"
#include "runner/gfx/batch.h"
#include "shader_fixture.h"

namespace pg = platform::gfx;
using gfxtest::g_raised;
using gfxtest::RecordedGfxTest;

namespace {

class VertexBuffers : public RecordedGfxTest {
 protected:
  void SetUp() override {
    RecordedGfxTest::SetUp();
    format = MakeFormat({{3, 1}, {5, 2}, {2, 4}});  // position_3d, colour, texcoord: 24 bytes
  }
  void TearDown() override {
    Buffer_DeleteAll();
    RecordedGfxTest::TearDown();
  }
  int32_t NewBuffer() {
    CallResult create("vertex_create_buffer");
    return static_cast<int32_t>(create.Real());
  }
  // Writes n whole vertices (colour first, as the builder allows).
  void Fill(int32_t vb, int n) {
    CallResult begin("vertex_begin", {N(vb), N(format)});
    for (int i = 0; i < n; ++i) {
      CallResult colour("vertex_colour", {N(vb), N(0x0000FF), N(0.5)});  // red at half alpha
      CallResult pos("vertex_position_3d", {N(vb), N(i), N(2 * i), N(0.5)});
      CallResult uv("vertex_texcoord", {N(vb), N(0.25), N(0.75)});
    }
    CallResult end("vertex_end", {N(vb)});
  }
  std::vector<pg::DrawRecord> DrawsAfterFlush() {
    device->ClearDraws();
    GraphicsFlush();
    return device->Draws();
  }
  int32_t format = -1;
};

TEST_F(VertexBuffers, BuilderTakesElementsInAnyOrderAndRefusesWhatDoesNotFit) {
  const int32_t vb = NewBuffer();
  const int32_t posOnly = MakeFormat({{3, 1}, {5, 2}});
  CallResult begin("vertex_begin", {N(vb), N(posOnly)});
  CallResult colour("vertex_colour", {N(vb), N(255), N(1)});
  EXPECT_TRUE(g_raised.empty());
  CallResult again("vertex_colour", {N(vb), N(255), N(1)});
  EXPECT_EQ(LastRaised(), "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
  EXPECT_TRUE(g_raised.back().fatal);
  CallResult uv("vertex_texcoord", {N(vb), N(0), N(0)});
  EXPECT_EQ(LastRaised(), "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
  CallResult early("vertex_end", {N(vb)});
  EXPECT_EQ(LastRaised(), "vertex_end: Must finish writing vertex before end.");
  EXPECT_EQ(early.Real(), 0);  // the result is 0 whether or not the call is refused
  CallResult pos("vertex_position_3d", {N(vb), N(1), N(2), N(3)});
  CallResult end("vertex_end", {N(vb)});
  CallResult count("vertex_get_number", {N(vb)});
  EXPECT_EQ(count.Real(), 1);

  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* error;
  };
  const int32_t other = NewBuffer();
  const Case cases[] = {
      {"vertex_position", {N(other), N(1)}, "VERTEX BUILDER: Illegal argument count"},
      {"vertex_position", {N(other), S("x"), N(1)}, "VERTEX BUILDER: Illegal argument type"},
      {"vertex_position", {N(99), N(1), N(2)}, "VERTEX BUILDER: Illegal vertex buffer specified."},
      {"vertex_position", {N(other), N(1), N(2)}, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
      {"vertex_submit", {N(other), N(4), N(-1)}, "vertex_submit: Must finish with vertex_end() before submitting."},
      {"vertex_submit", {N(vb), N(6), N(-1)}, "vertex_submit: Primitive type error."},
      {"vertex_freeze", {N(other)}, "vertex_freeze: must end the vertex builder first"},
      {"vertex_delete_buffer", {N(77)}, "vertex_delete_buffer: Invalid vertex buffer specified"},
  };
  for (const Case& c : cases) {
    g_raised.clear();
    CallResult call(c.name, c.args);
    EXPECT_EQ(LastRaised(), c.error) << c.name;
  }
}

// Compiled code calls through the bridge with whatever count it was compiled
// with: a short call reaches the group's own checks (a fatal error with the
// group's text) with checks on, and is dropped without a word in release mode.
TEST_F(VertexBuffers, ShortCallsThroughTheBridgeGetTheGroupsOwnAnswer) {
  const auto bridge = [](const char* name, std::vector<RValue> args) {
    int32_t index = -1;
    EXPECT_TRUE(Function_Find(name, &index)) << name;
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result = MakeUndefined();
    g_raised.clear();
    VXCallBuiltin(nullptr, nullptr, &result, static_cast<int>(args.size()), index, pointers.data());
    RValue_Release(&result);
  };
  const int32_t vb = NewBuffer();
  const struct {
    const char* name;
    std::vector<RValue> args;
    const char* error;
  } cases[] = {
      {"vertex_create_buffer_ext", {}, "vertex_create_buffer: Illegal argument count"},
      {"vertex_delete_buffer", {}, "vertex_delete_buffer: Illegal argument count"},
      {"vertex_begin", {N(vb)}, "vertex_begin: Illegal argument count"},
      {"vertex_end", {}, "vertex_end: Illegal argument count"},
      {"vertex_position", {N(vb), N(1)}, "VERTEX BUILDER: Illegal argument count"},
      {"vertex_ubyte4", {N(vb), N(1), N(2), N(3)}, "VERTEX BUILDER: Illegal argument count"},
      {"vertex_submit", {N(vb), N(4)}, "vertex_submit: Illegal argument count"},
      {"vertex_freeze", {}, "vertex_freeze: Illegal argument count"},
      {"vertex_get_number", {}, "vertex_get_number: Illegal argument count"},
      {"vertex_create_buffer_from_buffer", {N(0)}, "vertex_create_buffer_from_buffer: Illegal argument count"},
      {"vertex_create_buffer_from_buffer_ext",
       {N(0), N(format), N(0)},
       "vertex_create_buffer_from_buffer_ext: Illegal argument count"},
  };
  for (const auto& c : cases) {
    bridge(c.name, c.args);
    ASSERT_EQ(g_raised.size(), 1u) << c.name;
    EXPECT_EQ(g_raised[0].text, c.error);
    EXPECT_TRUE(g_raised[0].fatal) << c.name;
  }
  InitVertexWriterFunctions(false);
  CallResult begin("vertex_begin", {N(vb), N(format)});
  for (const char* name : {"vertex_position", "vertex_colour", "vertex_float4", "vertex_submit"}) {
    bridge(name, {N(vb)});
    EXPECT_TRUE(g_raised.empty()) << name << ": " << LastRaised();
  }
  InitVertexWriterFunctions(true);
  EXPECT_EQ(VertexBuffer_Get(vb)->writePosition, 0u);
}

TEST_F(VertexBuffers, SizesAndCounts) {
  const int32_t vb = NewBuffer();
  CallResult size("vertex_get_buffer_size", {N(vb)});
  EXPECT_EQ(size.Real(), 32768);
  CallResult small("vertex_create_buffer_ext", {N(10)});
  CallResult smallSize("vertex_get_buffer_size", {N(small.Real())});
  EXPECT_EQ(smallSize.Real(), 256);

  Fill(vb, 3);
  CallResult count("vertex_get_number", {N(vb)});
  EXPECT_EQ(count.Real(), 3);
  EXPECT_EQ(VertexBuffer_Get(vb)->writePosition, 72u);

  // A full block grows by half plus one vertex.
  CallResult tiny("vertex_create_buffer_ext", {N(0)});
  const int32_t t = static_cast<int32_t>(tiny.Real());
  Fill(t, 11);
  EXPECT_EQ(VertexBuffer_Get(t)->capacity, 256u + 128u + 24u);
  EXPECT_EQ(VertexBuffer_Get(t)->vertexCount, 11u);
}

// vertex_argb keeps the low 32 bits of the value truncated to 64 bits, over
// the whole 64-bit range; beyond it nothing of the value is left.
TEST_F(VertexBuffers, ArgbKeepsTheLowWordOfTheSixtyFourBitValue) {
  const int32_t vb = NewBuffer();
  const int32_t colourOnly = MakeFormat({{5, 2}});
  const struct {
    double value;
    uint32_t stored;
  } cases[] = {
      {0x80402010, 0x80402010u},   {-1.9, 0xFFFFFFFFu},
      {4294967296.0 + 7.9, 7u},    {9.21e18, 0x0D590000u},  // 9210000000000000000
      {-9.21e18, 0xF2A70000u},     {9223372036854774784.0, 0xFFFFFC00u},
      {9223372036854775808.0, 0u}, {-1e300, 0u},
  };
  CallResult begin("vertex_begin", {N(vb), N(colourOnly)});
  for (const auto& c : cases) CallResult argb("vertex_argb", {N(vb), N(c.value)});
  CallResult end("vertex_end", {N(vb)});
  EXPECT_TRUE(g_raised.empty()) << LastRaised();
  const VertexBuffer* b = VertexBuffer_Get(vb);
  ASSERT_EQ(b->vertexCount, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    uint32_t word;
    std::memcpy(&word, b->data.data() + 4 * i, 4);
    EXPECT_EQ(word, cases[i].stored) << cases[i].value;
  }
}

TEST_F(VertexBuffers, SubmitCopiesWholeVerticesIntoTheBatchWithTheFormatsDeclaration) {
  const int32_t vb = NewBuffer();
  Fill(vb, 3);
  ASSERT_TRUE(Start_Frame());
  CallResult submit("vertex_submit", {N(vb), N(pg::PT_TRIANGLELIST), N(-1)});
  EXPECT_TRUE(g_raised.empty()) << LastRaised();
  const auto draws = DrawsAfterFlush();
  ASSERT_EQ(draws.size(), 1u);
  const pg::DrawRecord& d = draws[0];
  EXPECT_EQ(d.type, pg::PT_TRIANGLELIST);
  EXPECT_EQ(d.vertexCount, 3u);
  EXPECT_EQ(d.stride, 24u);
  EXPECT_EQ(d.declaration, VertexFormat_Get(format)->declaration);
  ASSERT_EQ(d.vertices.size(), 72u);
  // Vertex 2: position (2, 4, 0.5), colour 0x7FFF0000 (alpha 127, red), uv (0.25, 0.75).
  float f[3];
  uint32_t argb;
  float uv[2];
  std::memcpy(f, d.vertices.data() + 48, 12);
  std::memcpy(&argb, d.vertices.data() + 60, 4);
  std::memcpy(uv, d.vertices.data() + 64, 8);
  EXPECT_EQ(f[0], 2.0f);
  EXPECT_EQ(f[1], 4.0f);
  EXPECT_EQ(f[2], 0.5f);
  EXPECT_EQ(argb, 0x7FFF0000u);
  EXPECT_EQ(uv[0], 0.25f);
  EXPECT_EQ(uv[1], 0.75f);
  End_Frame(false);
}

TEST_F(VertexBuffers, FrozenBuffersDrawFromTheirDeviceBufferAndCannotBeRefilled) {
  const int32_t vb = NewBuffer();
  Fill(vb, 3);
  CallResult freeze("vertex_freeze", {N(vb)});
  EXPECT_TRUE(VertexBuffer_Get(vb)->frozen);
  EXPECT_TRUE(VertexBuffer_Get(vb)->data.empty());
  CallResult begin("vertex_begin", {N(vb), N(format)});
  EXPECT_EQ(LastRaised(), "vertex_begin: Illegal vertex buffer specified.");
  EXPECT_EQ(begin.Real(), 0);
  ASSERT_TRUE(Start_Frame());
  device->ClearDraws();
  CallResult submit("vertex_submit", {N(vb), N(pg::PT_TRIANGLESTRIP), N(-1)});
  ASSERT_EQ(device->Draws().size(), 1u);
  EXPECT_FALSE(device->Draws()[0].user);
  EXPECT_EQ(device->Draws()[0].vertexCount, 3u);
  EXPECT_EQ(device->Draws()[0].vertices.size(), 72u);
  // Once its device buffer is released the vertices are gone: nothing is drawn.
  VertexBuffer_ReleaseAllDevice();
  device->ClearDraws();
  CallResult again("vertex_submit", {N(vb), N(pg::PT_TRIANGLESTRIP), N(-1)});
  EXPECT_TRUE(DrawsAfterFlush().empty());
  End_Frame(false);
}

// A device buffer that cannot be locked for an update: a runtime error that
// does not end the game, and nothing is copied.
TEST_F(VertexBuffers, AnUpdateThatCannotLockIsANonFatalError) {
  CDeviceVertexBuffer b;
  ASSERT_TRUE(b.Init(0x42, 4, 0));
  void* held = nullptr;
  ASSERT_TRUE(pg::Succeeded(b.buffer->Lock(0, 16, &held, 0)));  // someone else holds it
  const uint8_t bytes[16] = {1};
  b.Update(bytes, sizeof bytes);
  ASSERT_FALSE(g_raised.empty());
  EXPECT_EQ(LastRaised(), "Error: Could not update vertex buffer");
  EXPECT_FALSE(g_raised.back().fatal);
  b.buffer->Unlock();
  b.ReleaseBuffer();
}

TEST_F(VertexBuffers, CopiesFromABinaryBufferDrawOnlyWholeVertices) {
  const int32_t binary = Buffer_Create(100, BUFFER_FIXED, 1);
  std::memset(Buffer_Lookup(binary)->GetData(), 0x11, 100);
  CallResult make("vertex_create_buffer_from_buffer", {N(binary), N(format)});
  const int32_t vb = static_cast<int32_t>(make.Real());
  CallResult count("vertex_get_number", {N(vb)});
  EXPECT_EQ(count.Real(), 4);  // 100 / 24
  ASSERT_TRUE(Start_Frame());
  CallResult submit("vertex_submit", {N(vb), N(pg::PT_POINTLIST), N(-1)});
  const auto draws = DrawsAfterFlush();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertices.size(), 96u);  // never the 4 bytes of the partial fifth vertex
  End_Frame(false);

  CallResult ext("vertex_create_buffer_from_buffer_ext", {N(binary), N(format), N(90), N(2)});
  const VertexBuffer* e = VertexBuffer_Get(static_cast<int32_t>(ext.Real()));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->capacity, 48u);
  EXPECT_EQ(e->vertexCount, 2u);
  // A count past 32 bits whose byte size wraps to 2048 is refused, not cut to
  // a count the block does not hold.
  CallResult wrapped("vertex_create_buffer_from_buffer_ext", {N(binary), N(format), N(0), N(768614336404564736.0)});
  EXPECT_EQ(wrapped.Real(), -1);
  EXPECT_EQ(LastRaised(), "vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
  CallResult missing("vertex_create_buffer_from_buffer", {N(binary + 5), N(format)});
  EXPECT_EQ(LastRaised(), "vertex_create_buffer_from_buffer: specified buffer doesn't exists");
  CallResult noFormat("vertex_create_buffer_from_buffer", {N(binary), N(3)});
  EXPECT_EQ(LastRaised(), "vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
}

// The _ext copy takes its bytes by the binary buffers' copy rule: a wrap
// buffer wraps the offset and the copy around its end, any other clamps the
// offset into the buffer and stops at its end (the rest stays zero).
TEST_F(VertexBuffers, ExtCopiesFollowTheBinaryBuffersCopyRule) {
  struct Case {
    int type;
    double offset;
    uint8_t first, last;  // bytes 0 and 23 of the one vertex
    int copied;           // bytes before the zero fill
  } cases[] = {
      {BUFFER_FIXED, 90, 90, 0, 10}, {BUFFER_FIXED, -5, 0, 23, 24}, {BUFFER_FIXED, 130, 99, 0, 1},
      {BUFFER_WRAP, 90, 90, 13, 24}, {BUFFER_WRAP, -5, 95, 18, 24}, {BUFFER_WRAP, 250, 50, 73, 24},
  };
  for (const Case& c : cases) {
    const int32_t binary = Buffer_Create(100, c.type, 1);
    for (int i = 0; i < 100; ++i) Buffer_Lookup(binary)->GetData()[i] = static_cast<uint8_t>(i);
    CallResult ext("vertex_create_buffer_from_buffer_ext", {N(binary), N(format), N(c.offset), N(1)});
    const VertexBuffer* e = VertexBuffer_Get(static_cast<int32_t>(ext.Real()));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->data.size(), 24u);
    EXPECT_EQ(e->data[0], c.first) << c.type << " " << c.offset;
    EXPECT_EQ(e->data[23], c.last) << c.type << " " << c.offset;
    if (c.copied < 24) {
      EXPECT_EQ(e->data[static_cast<size_t>(c.copied)], 0) << c.type << " " << c.offset;
    }
    EXPECT_EQ(e->writePosition, 24u);
  }

  const int32_t binary = Buffer_Create(8, BUFFER_FIXED, 1);
  const struct {
    const char* name;
    std::vector<RValue> args;
    const char* error;
  } refused[] = {
      {"vertex_create_buffer_from_buffer",
       {N(binary), S("f")},
       "vertex_create_buffer_from_buffer: Illegal argument type"},
      {"vertex_create_buffer_from_buffer_ext",
       {N(binary), N(format), N(0), S("1")},
       "vertex_create_buffer_from_buffer_ext: Illegal argument type"},
      {"vertex_create_buffer_from_buffer_ext",
       {N(binary + 7), N(format), N(0), N(1)},
       "vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists"},
      {"vertex_create_buffer_from_buffer_ext",
       {N(binary), N(format + 7), N(0), N(1)},
       "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist"},
  };
  for (const auto& c : refused) {
    g_raised.clear();
    CallResult call(c.name, c.args);
    EXPECT_EQ(call.Real(), -1) << c.error;
    EXPECT_EQ(LastRaised(), c.error);
  }
}

TEST_F(VertexBuffers, ABufferWhoseFormatWasDeletedIsRefusedNotDrawnFromFreedMemory) {
  const int32_t vb = NewBuffer();
  Fill(vb, 3);
  CallResult del("vertex_format_delete", {N(format)});
  MakeFormat({{1, 1}});  // takes the deleted id
  ASSERT_TRUE(Start_Frame());
  CallResult submit("vertex_submit", {N(vb), N(pg::PT_TRIANGLELIST), N(-1)});
  EXPECT_TRUE(g_raised.back().fatal);
  EXPECT_TRUE(DrawsAfterFlush().empty());
  End_Frame(false);
  EXPECT_EQ(VertexBuffer_Get(vb)->finished->stride, 24);  // still readable
}

TEST_F(VertexBuffers, ReleaseModeWritesStraightInCallOrder) {
  InitVertexWriterFunctions(false);
  const int32_t vb = NewBuffer();
  CallResult begin("vertex_begin", {N(vb), N(format)});
  CallResult pos("vertex_position_3d", {N(vb), N(1), N(2), N(3)});
  CallResult argb("vertex_argb", {N(vb), N(0x80402010)});
  CallResult uv("vertex_texcoord", {N(vb), N(0.5), N(1)});
  CallResult ignored("vertex_position", {N(vb + 9), N(1), N(2)});  // no such buffer: nothing happens
  CallResult end("vertex_end", {N(vb)});
  // A format without elements: the values are stored, but no write ever
  // completes a vertex.
  const int32_t empty = MakeFormat({});
  const int32_t bare = NewBuffer();
  CallResult beginBare("vertex_begin", {N(bare), N(empty)});
  for (int i = 0; i < 3; ++i) CallResult f1("vertex_float1", {N(bare), N(i)});
  CallResult endBare("vertex_end", {N(bare)});
  InitVertexWriterFunctions(true);
  const VertexBuffer* b = VertexBuffer_Get(vb);
  EXPECT_EQ(b->vertexCount, 1u);
  EXPECT_EQ(b->writePosition, 24u);
  uint32_t word;
  std::memcpy(&word, b->data.data() + 12, 4);
  EXPECT_EQ(word, 0x80402010u);
  CallResult bareCount("vertex_get_number", {N(bare)});
  EXPECT_EQ(bareCount.Real(), 0);
  EXPECT_EQ(VertexBuffer_Get(bare)->writePosition, 12u);
  EXPECT_TRUE(g_raised.empty()) << LastRaised();
}

// Release-mode writes in another order than the format's can count more
// vertices than the block holds; what the binary-buffer built-ins are told
// never reaches past the block.
TEST_F(VertexBuffers, TheDataViewNeverReachesPastTheBlock) {
  InitVertexWriterFunctions(false);
  CallResult create("vertex_create_buffer_ext", {N(256)});
  const int32_t vb = static_cast<int32_t>(create.Real());
  CallResult begin("vertex_begin", {N(vb), N(format)});
  for (int i = 0; i < 64; ++i) CallResult colour("vertex_colour", {N(vb), N(255), N(1)});  // 4 of 24 bytes each
  CallResult end("vertex_end", {N(vb)});
  InitVertexWriterFunctions(true);
  const VertexBuffer* b = VertexBuffer_Get(vb);
  ASSERT_EQ(b->vertexCount, 21u);  // 64 elements of 3 per vertex
  ASSERT_EQ(b->data.size(), 256u);
  DataVertexBufferInfo info{};
  ASSERT_TRUE(Graphics().data.vertexBuffer(vb, &info));
  EXPECT_EQ(info.vertexSize, 24);
  EXPECT_EQ(info.vertexCount, 10);  // the whole vertices of the 256-byte block
  EXPECT_EQ(info.data, b->data.data());
}

TEST_F(VertexBuffers, ReleaseModeRebindsExactlyTheWritersSubmitAndFreeze) {
  // The names release mode rebinds, with their argument counts.
  const std::vector<std::pair<const char*, int>> rebound = {
      {"vertex_position", 3}, {"vertex_position_3d", 4}, {"vertex_colour", 3}, {"vertex_argb", 2},
      {"vertex_texcoord", 3}, {"vertex_normal", 4},      {"vertex_float1", 2}, {"vertex_float2", 3},
      {"vertex_float3", 4},   {"vertex_float4", 5},      {"vertex_ubyte4", 5}, {"vertex_submit", 3},
      {"vertex_freeze", 1}};
  const auto callWithBadBuffer = [](const char* name, int argc) {
    std::vector<RValue> args(static_cast<size_t>(argc), N(1));
    args[0] = N(999);  // no such buffer
    g_raised.clear();
    CallResult call(name, args);
    return g_raised.size();
  };
  for (const bool checks : {true, false}) {
    InitVertexWriterFunctions(checks);
    for (const auto& [name, argc] : rebound) EXPECT_EQ(callWithBadBuffer(name, argc), checks ? 1u : 0u) << name;
    // The others keep their checks in both modes.
    EXPECT_EQ(callWithBadBuffer("vertex_begin", 2), 1u) << checks;
    EXPECT_EQ(callWithBadBuffer("vertex_end", 1), 1u) << checks;
    EXPECT_EQ(callWithBadBuffer("vertex_get_number", 1), 1u) << checks;
  }
  // The mode is the process's: the group registered again for a later game
  // of the process keeps its writers as the mode has them.
  InitVertexWriterFunctions(false);
  Function_Free();
  InitVertexFunctions();
  for (const auto& [name, argc] : rebound) EXPECT_EQ(callWithBadBuffer(name, argc), 0u) << name;
  InitVertexWriterFunctions(true);
  Function_Free();
  InitVertexFunctions();
  for (const auto& [name, argc] : rebound) EXPECT_EQ(callWithBadBuffer(name, argc), 1u) << name;
}

}  // namespace
