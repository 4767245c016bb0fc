// Typed access, alignment, wrap behaviour and the raw operations of buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/memory.h"
#include "runner/core/value_serialise.h"
#include "runner/data/buffer.h"

namespace {

std::vector<uint8_t> Bytes(const IBuffer& b, int32_t from, int32_t n) {
  return std::vector<uint8_t>(b.GetData() + from, b.GetData() + from + n);
}

RValue Str(const char* text) {
  RValue v = MakeUndefined();
  RValue_SetString(&v, text);
  return v;
}

struct Encoding {
  int32_t type;
  double value;
  std::vector<uint8_t> bytes;
  double readBack;
};

// Little-endian encodings of every numeric data type.
const Encoding kEncodings[] = {
    {BUFFER_U8, -1, {0xFF}, 255},
    {BUFFER_U8, 300, {0x2C}, 44},
    {BUFFER_S8, -1, {0xFF}, -1},
    {BUFFER_S8, 200.7, {0xC8}, -56},
    {BUFFER_U16, 65535, {0xFF, 0xFF}, 65535},
    {BUFFER_U16, -2, {0xFE, 0xFF}, 65534},
    {BUFFER_S16, -2, {0xFE, 0xFF}, -2},
    {BUFFER_U32, 3000000000.0, {0x00, 0x5E, 0xD0, 0xB2}, 3000000000.0},
    {BUFFER_U32, -1, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
    {BUFFER_S32, 3000000000.0, {0x00, 0x00, 0x00, 0x80}, -2147483648.0},
    {BUFFER_S32, -7.9, {0xF9, 0xFF, 0xFF, 0xFF}, -7},
    {BUFFER_F32, 1.5, {0x00, 0x00, 0xC0, 0x3F}, 1.5},
    {BUFFER_F32, 0.1, {0xCD, 0xCC, 0xCC, 0x3D}, static_cast<double>(0.1f)},
    {BUFFER_F64, 1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 1.0},
    {BUFFER_BOOL, 0.5, {0x00}, 0},
    {BUFFER_BOOL, 0.51, {0x01}, 1},
    {BUFFER_U64, 5, {0, 0, 0, 0, 0, 0, 0x14, 0x40}, 5},
};

}  // namespace

TEST(Buffer, EveryDataTypeEncodesLittleEndianAndReadsBack) {
  for (const Encoding& e : kEncodings) {
    for (int32_t kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP}) {
      SCOPED_TRACE("type " + std::to_string(e.type) + " value " + std::to_string(e.value) + " buffer " +
                   std::to_string(kind));
      Buffer_Standard b(16, kind, 1);
      ASSERT_EQ(b.Write(e.type, e.value), 0);
      EXPECT_EQ(b.GetCursor(), static_cast<int32_t>(e.bytes.size()));
      EXPECT_EQ(Bytes(b, 0, static_cast<int32_t>(e.bytes.size())), e.bytes);
      b.Seek(BUFFER_SEEK_START, 0);
      double back = 0;
      ASSERT_EQ(b.Read(e.type, &back), 0);
      EXPECT_EQ(back, e.readBack);
      RValue peeked = MakeUndefined();
      b.Peek(0, e.type, &peeked);
      // a peek does not decode u64
      EXPECT_EQ(peeked.real, e.type == BUFFER_U64 ? 0.0 : e.readBack);
      EXPECT_EQ(b.GetCursor(), static_cast<int32_t>(e.bytes.size()));
    }
  }
}

TEST(Buffer, TextTypes) {
  Buffer_Standard b(16, BUFFER_FIXED, 1);
  RValue ab = Str("ab");
  ASSERT_EQ(b.Write(BUFFER_STRING, &ab), 0);
  EXPECT_EQ(b.GetCursor(), 3);
  ASSERT_EQ(b.Write(BUFFER_TEXT, &ab), 0);
  EXPECT_EQ(b.GetCursor(), 5);
  EXPECT_EQ(Bytes(b, 0, 6), (std::vector<uint8_t>{0x61, 0x62, 0x00, 0x61, 0x62, 0x00}));

  b.Seek(BUFFER_SEEK_START, 0);
  RValue out = MakeUndefined();
  ASSERT_EQ(b.Read(BUFFER_STRING, &out), 0);
  EXPECT_STREQ(RValue_GetText(&out), "ab");
  EXPECT_EQ(b.GetCursor(), 3);
  ASSERT_EQ(b.Read(BUFFER_TEXT, &out), 0);  // the zero byte after the text ends it
  EXPECT_STREQ(RValue_GetText(&out), "ab");
  RValue_Release(&out);
  RValue_Release(&ab);

  // refused: no text, f16, unknown codes
  RValue number = MakeReal(1);
  EXPECT_EQ(b.Write(BUFFER_STRING, &number), -1);
  EXPECT_EQ(b.Write(BUFFER_F16, 1.0), -1);
  EXPECT_EQ(b.Write(14, 1.0), -1);
  EXPECT_EQ(b.Write(0, 1.0), -1);
}

TEST(Buffer, NullTextIsStoredAsControlCharacterFour) {
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  ASSERT_EQ(b.WriteString(nullptr), 0);
  EXPECT_EQ(Bytes(b, 0, 2), (std::vector<uint8_t>{0x04, 0x00}));
  b.Seek(BUFFER_SEEK_START, 0);
  char* text = b.ReadString();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "\x04");
  KW_FREE(text);
}

TEST(Buffer, FixedBufferRefusesWhatDoesNotFit) {
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  EXPECT_EQ(b.Write(BUFFER_U32, 1.0), 0);
  EXPECT_EQ(Bytes(b, 0, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(b.Write(BUFFER_U8, 9.0), -2);
  b.Seek(BUFFER_SEEK_START, 2);
  EXPECT_EQ(b.Write(BUFFER_U32, 7.0), -2);  // nothing written
  EXPECT_EQ(Bytes(b, 0, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(b.GetSize(), 4);
}

TEST(Buffer, ReadOutsideGivesTheOutsideValue) {
  for (int32_t kind : {BUFFER_FIXED, BUFFER_GROW}) {
    Buffer_Standard b(4, kind, 1);
    b.Seek(BUFFER_SEEK_START, 4);
    RValue out = MakeUndefined();
    EXPECT_EQ(b.Read(BUFFER_U8, &out), -1);
    EXPECT_EQ(out.real, -3.0);
    b.Seek(BUFFER_SEEK_START, 2);
    EXPECT_EQ(b.Read(BUFFER_U32, &out), -1);  // only part of it inside
    EXPECT_EQ(out.real, -3.0);
    EXPECT_EQ(b.Read(BUFFER_STRING, &out), 0);  // a text stops at the end
    EXPECT_EQ(out.Kind(), static_cast<uint32_t>(KIND_STRING));
    RValue_Release(&out);
  }
  // A text without a zero byte ends at the end of the block; the position
  // still steps over the terminator it would have had, one past the end,
  // where the next read finds nothing.
  for (int32_t type : {BUFFER_STRING, BUFFER_TEXT}) {
    Buffer_Standard b(3, BUFFER_FIXED, 1);
    for (int i = 0; i < 3; ++i) b.Write(BUFFER_U8, 97.0);
    b.Seek(BUFFER_SEEK_START, 1);
    RValue out = MakeUndefined();
    EXPECT_EQ(b.Read(type, &out), 0);
    EXPECT_STREQ(RValue_GetText(&out), "aa");
    EXPECT_EQ(b.GetCursor(), 4);
    EXPECT_EQ(b.Read(BUFFER_U8, &out), -1);
    EXPECT_EQ(out.real, kBufferOutsideValue);
    RValue_Release(&out);
  }
}

// A text read looks only at the written bytes: at a cursor that stands at
// the used size it finds nothing, even where bytes lie beyond it, and steps
// over the terminator it would have had. Past the used size it reads up to
// the block's end.
TEST(Buffer, TextReadStopsAtTheUsedSize) {
  for (int32_t type : {BUFFER_STRING, BUFFER_TEXT}) {
    SCOPED_TRACE(type);
    Buffer_Standard b(4, BUFFER_GROW, 1);
    b.Resize(8);  // bytes 4-7 lie beyond the used size
    ASSERT_EQ(b.GetUsedSize(), 4);
    for (int32_t i = 4; i < 7; ++i) b.GetData()[i] = 'x';
    b.Seek(BUFFER_SEEK_START, 4);
    RValue out = MakeUndefined();
    ASSERT_EQ(b.Read(type, &out), 0);
    EXPECT_STREQ(RValue_GetText(&out), "");
    EXPECT_EQ(b.GetCursor(), 5);
    ASSERT_EQ(b.Read(type, &out), 0);  // past the used size: up to the zero byte
    EXPECT_STREQ(RValue_GetText(&out), "xx");
    EXPECT_EQ(b.GetCursor(), 8);
    RValue_Release(&out);
  }
}

TEST(Buffer, F16IsRefusedButConsumesItsBytes) {
  Buffer_Standard b(8, BUFFER_FIXED, 1);
  RValue out = MakeUndefined();
  EXPECT_EQ(b.Read(BUFFER_F16, &out), -1);
  EXPECT_EQ(out.real, 0.0);
  EXPECT_EQ(b.GetCursor(), 2);
}

TEST(Buffer, AlignmentRequests) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 1},     {1, 1},      {3, 4},       {4, 4},
                                               {100, 128}, {600, 1024}, {1024, 1024}, {5000, 1024}};
  for (auto [requested, expected] : cases) {
    EXPECT_EQ(Buffer_AlignmentFor(requested), expected) << requested;
    Buffer_Standard b(8, BUFFER_FIXED, requested);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % expected, 0u);
  }
}

// The width of each data type code; the text types and unknown codes have
// none.
TEST(Buffer, DataTypeWidths) {
  const std::pair<int32_t, int32_t> widths[] = {{BUFFER_U8, 1},   {BUFFER_S8, 1},   {BUFFER_U16, 2}, {BUFFER_S16, 2},
                                                {BUFFER_U32, 4},  {BUFFER_S32, 4},  {BUFFER_F16, 2}, {BUFFER_F32, 4},
                                                {BUFFER_F64, 8},  {BUFFER_BOOL, 1}, {BUFFER_U64, 8}, {BUFFER_STRING, 0},
                                                {BUFFER_TEXT, 0}, {0, 0},           {14, 0},         {-1, 0}};
  for (auto [type, width] : widths) EXPECT_EQ(BufferType_Size(type), width) << type;
}

TEST(Buffer, TypedAccessIsAligned) {
  Buffer_Standard b(16, BUFFER_FIXED, 4);
  ASSERT_EQ(b.Write(BUFFER_U8, 7.0), 0);
  ASSERT_EQ(b.Write(BUFFER_U16, 9.0), 0);
  EXPECT_EQ(b.GetData()[0], 7);
  EXPECT_EQ(Bytes(b, 4, 2), (std::vector<uint8_t>{9, 0}));
  EXPECT_EQ(b.GetCursor(), 6);
  b.Seek(BUFFER_SEEK_START, 1);
  double v = 0;
  ASSERT_EQ(b.Read(BUFFER_U16, &v), 0);  // from offset 4
  EXPECT_EQ(v, 9.0);
}

TEST(Buffer, WrapBufferWrapsWritesAndReads) {
  Buffer_Standard b(5, BUFFER_WRAP, 1);
  for (double v : {1.0, 2.0, 3.0, 4.0, 5.0}) ASSERT_EQ(b.Write(BUFFER_U16, v), 0);
  // stream 01 00 02 00 03 | 00 04 00 05 00: the second pass overwrote the first
  EXPECT_EQ(Bytes(b, 0, 5), (std::vector<uint8_t>{0, 4, 0, 5, 0}));
  EXPECT_EQ(b.GetCursor(), 0);
  // a read at the end starts again at 0
  b.Seek(BUFFER_SEEK_START, 5);
  double v = 0;
  ASSERT_EQ(b.Read(BUFFER_U16, &v), 0);
  EXPECT_EQ(v, 1024.0);
  // and a read across the end gathers from both sides
  b.Seek(BUFFER_SEEK_START, 4);
  ASSERT_EQ(b.Read(BUFFER_U16, &v), 0);
  EXPECT_EQ(v, 0.0);
  b.Seek(BUFFER_SEEK_START, 3);
  ASSERT_EQ(b.Read(BUFFER_U32, &v), 0);  // 05 00 00 04
  EXPECT_EQ(v, static_cast<double>(0x04000005));
}

// A one-byte write steps the cursor on by one, to the size at the last byte;
// only the next typed access brings it back to 0. Wider writes wrap byte by
// byte and so end at 0.
TEST(Buffer, WrapBufferOneByteWriteAtTheEndLeavesTheCursorAtTheSize) {
  for (int32_t type : {BUFFER_U8, BUFFER_S8}) {
    SCOPED_TRACE(type);
    Buffer_Standard b(4, BUFFER_WRAP, 1);
    b.Seek(BUFFER_SEEK_START, 3);
    ASSERT_EQ(b.Write(type, 7.0), 0);
    EXPECT_EQ(b.GetData()[3], 7);
    EXPECT_EQ(b.GetCursor(), 4);
    ASSERT_EQ(b.Write(type, 9.0), 0);  // starts again at 0
    EXPECT_EQ(b.GetData()[0], 9);
    EXPECT_EQ(b.GetCursor(), 1);
  }
  Buffer_Standard wide(4, BUFFER_WRAP, 1);
  wide.Seek(BUFFER_SEEK_START, 2);
  ASSERT_EQ(wide.Write(BUFFER_U16, 0x0201), 0);
  EXPECT_EQ(wide.GetCursor(), 0);
}

TEST(Buffer, WrapAlignmentFollowsTheStreamNotTheBlock) {
  Buffer_Standard b(10, BUFFER_WRAP, 4);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(b.Write(BUFFER_U32, 0x11111111 * (i + 1)), 0);
  // stream offsets 0, 4, 8: the third u32 ran over the end, so the phase is 2
  EXPECT_EQ(b.GetCursor(), 2);
  EXPECT_EQ(b.GetPhase(), 2);
  ASSERT_EQ(b.Write(BUFFER_U8, 0xAA), 0);  // stream offset 12 = block offset 2
  EXPECT_EQ(b.GetData()[2], 0xAA);
  ASSERT_EQ(b.Write(BUFFER_U8, 0xBB), 0);  // stream offset 16 = block offset 6
  EXPECT_EQ(b.GetData()[6], 0xBB);
}

TEST(Buffer, GrowBufferDoubles) {
  Buffer_Standard two(2, BUFFER_GROW, 1);
  ASSERT_EQ(two.Write(BUFFER_F64, 1.0), 0);
  EXPECT_EQ(two.GetSize(), 8);
  Buffer_Standard three(3, BUFFER_GROW, 1);
  three.Seek(BUFFER_SEEK_START, 2);
  ASSERT_EQ(three.Write(BUFFER_U32, 1.0), 0);
  EXPECT_EQ(three.GetSize(), 6);
  // an empty grow buffer takes what the first write needs
  IBuffer empty;
  ASSERT_EQ(empty.Write(BUFFER_U16, 513.0), 0);
  EXPECT_EQ(empty.GetSize(), 2);
  EXPECT_EQ(Bytes(empty, 0, 2), (std::vector<uint8_t>{1, 2}));
}

TEST(Buffer, Seek) {
  struct Case {
    int32_t type, start, base, offset, expected;
  };
  const Case cases[] = {
      {BUFFER_FIXED, 0, BUFFER_SEEK_END, 3, 7},        {BUFFER_FIXED, 0, BUFFER_SEEK_END, -3, 10},
      {BUFFER_FIXED, 0, BUFFER_SEEK_END, 30, 0},       {BUFFER_FIXED, 5, BUFFER_SEEK_START, -4, 0},
      {BUFFER_FIXED, 5, BUFFER_SEEK_START, 40, 40},    {BUFFER_FIXED, 5, BUFFER_SEEK_RELATIVE, -9, 0},
      {BUFFER_FIXED, 5, BUFFER_SEEK_RELATIVE, 20, 25}, {BUFFER_WRAP, 1, BUFFER_SEEK_RELATIVE, -3, 8},
      {BUFFER_WRAP, 9, BUFFER_SEEK_RELATIVE, 23, 2},   {BUFFER_FIXED, 5, 7, 1, 5},
  };
  for (const Case& c : cases) {
    Buffer_Standard b(10, c.type, 1);
    b.Seek(BUFFER_SEEK_START, c.start);
    EXPECT_EQ(b.Seek(c.base, c.offset), c.expected) << c.type << " " << c.start << " " << c.base << " " << c.offset;
    EXPECT_EQ(b.GetCursor(), c.expected);
  }
}

TEST(Buffer, PeekAndPokeLeaveTheCursor) {
  Buffer_Standard b(8, BUFFER_FIXED, 1);
  RValue five = MakeReal(5);
  b.Poke(3, BUFFER_U8, &five);
  RValue out = MakeUndefined();
  b.Peek(3, BUFFER_BOOL, &out);
  EXPECT_EQ(out.real, 5.0);      // a bool reads the byte's value
  b.Poke(6, BUFFER_U32, &five);  // does not fit: nothing
  b.Peek(6, BUFFER_U16, &out);
  EXPECT_EQ(out.real, 0.0);
  b.Peek(7, BUFFER_U16, &out);  // past the end: 0
  EXPECT_EQ(out.real, 0.0);
  b.Peek(-1, BUFFER_U8, &out);
  EXPECT_EQ(out.real, 0.0);
  EXPECT_EQ(b.GetCursor(), 0);

  Buffer_Standard wrap(4, BUFFER_WRAP, 1);
  RValue word = MakeReal(0x04030201);
  wrap.Poke(6, BUFFER_U32, &word);  // offset 2, wrapping
  EXPECT_EQ(Bytes(wrap, 0, 4), (std::vector<uint8_t>{3, 4, 1, 2}));
  wrap.Peek(2, BUFFER_U32, &out);
  EXPECT_EQ(out.real, static_cast<double>(0x04030201));
}

TEST(Buffer, ResizeKeepsBytesAndCutsTheCursor) {
  Buffer_Standard b(10, BUFFER_FIXED, 1);
  for (int i = 0; i < 10; ++i) b.GetData()[i] = static_cast<uint8_t>(i + 1);
  b.Seek(BUFFER_SEEK_START, 6);
  b.Resize(4);
  EXPECT_EQ(b.GetCursor(), 0);
  EXPECT_EQ(b.GetUsedSize(), 4);
  b.Resize(10);
  EXPECT_EQ(Bytes(b, 0, 10), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
  b.Resize(-1);  // refused
  EXPECT_EQ(b.GetSize(), 10);
}

TEST(Buffer, RawBytes) {
  const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
  Buffer_Standard fixed(4, BUFFER_FIXED, 1);
  fixed.Seek(BUFFER_SEEK_START, 1);
  EXPECT_EQ(fixed.WriteBytes(src, 1, 6), 3);  // cut to what fits
  EXPECT_EQ(Bytes(fixed, 0, 4), (std::vector<uint8_t>{0, 1, 2, 3}));
  EXPECT_EQ(fixed.WriteBytes(src, 1, 1), 0);  // at the end

  Buffer_Standard grow(2, BUFFER_GROW, 1);
  EXPECT_EQ(grow.WriteBytes(src, 2, 3), 6);
  EXPECT_EQ(grow.GetSize(), 6);  // exactly what was needed

  Buffer_Standard wrap(4, BUFFER_WRAP, 1);
  wrap.Seek(BUFFER_SEEK_START, 3);
  EXPECT_EQ(wrap.WriteBytes(src, 1, 3), 3);
  EXPECT_EQ(Bytes(wrap, 0, 4), (std::vector<uint8_t>{2, 3, 0, 1}));
  EXPECT_EQ(wrap.GetCursor(), 2);
  uint8_t back[8] = {};
  wrap.Seek(BUFFER_SEEK_START, 3);
  EXPECT_EQ(wrap.ReadBytes(back, 1, 3), 3);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 3), (std::vector<uint8_t>{1, 2, 3}));

  fixed.Seek(BUFFER_SEEK_START, 2);
  EXPECT_EQ(fixed.ReadBytes(back, 1, 8), 2);  // never past the end
}

// Raw bytes raise the used size as a typed write does, to where the cursor
// ends: in a wrap buffer that is the wrapped position.
TEST(Buffer, RawBytesRaiseTheUsedSizeToTheCursor) {
  const uint8_t src[4] = {1, 2, 3, 4};
  Buffer_Standard wrap(4, BUFFER_WRAP, 1);
  wrap.Resize(8);
  ASSERT_EQ(wrap.GetUsedSize(), 4);
  wrap.Seek(BUFFER_SEEK_START, 6);
  ASSERT_EQ(wrap.WriteBytes(src, 1, 4), 4);
  EXPECT_EQ(Bytes(wrap, 0, 8), (std::vector<uint8_t>{3, 4, 0, 0, 0, 0, 1, 2}));
  EXPECT_EQ(wrap.GetCursor(), 2);
  EXPECT_EQ(wrap.GetUsedSize(), 4);
  wrap.Seek(BUFFER_SEEK_START, 4);
  ASSERT_EQ(wrap.WriteBytes(src, 1, 2), 2);
  EXPECT_EQ(wrap.GetUsedSize(), 6);
  // The typed write does the same.
  Buffer_Standard typed(4, BUFFER_WRAP, 1);
  typed.Resize(8);
  typed.Seek(BUFFER_SEEK_START, 6);
  ASSERT_EQ(typed.Write(BUFFER_U32, 0x04030201), 0);
  EXPECT_EQ(typed.GetCursor(), 2);
  EXPECT_EQ(typed.GetUsedSize(), 4);
}

TEST(Buffer, FastBufferTakesBytesOnly) {
  Buffer_Fast b(2, BUFFER_FAST, 8);
  EXPECT_EQ(b.Write(BUFFER_S16, 1.0), -4);
  EXPECT_EQ(b.Write(BUFFER_U8, 258.0), 0);
  EXPECT_EQ(b.Write(BUFFER_U8, 3.0), 0);  // no alignment step
  EXPECT_EQ(b.Write(BUFFER_U8, 4.0), -2);
  EXPECT_EQ(Bytes(b, 0, 2), (std::vector<uint8_t>{2, 3}));
  RValue out = MakeUndefined();
  EXPECT_EQ(b.Read(BUFFER_U8, &out), -2);  // past the end: 0, no outside value
  EXPECT_EQ(out.real, 0.0);
  b.Seek(BUFFER_SEEK_START, 1);
  EXPECT_EQ(b.Read(BUFFER_U8, &out), 0);
  EXPECT_EQ(out.real, 3.0);
  EXPECT_EQ(b.Read(BUFFER_U32, &out), -4);
}

TEST(BufferTable, LowestFreeIndexAndGrowth) {
  Buffer_DeleteAll();
  std::vector<int32_t> made;
  for (int i = 0; i < 33; ++i) made.push_back(Buffer_Create(4, BUFFER_FIXED, 1));
  EXPECT_EQ(made.front(), 0);
  EXPECT_EQ(made.back(), 32);
  EXPECT_EQ(Buffer_TableCapacity(), 64);
  Buffer_Delete(5);
  EXPECT_EQ(Buffer_Lookup(5), nullptr);
  EXPECT_EQ(Buffer_Create(4, BUFFER_FAST, 1), 5);
  EXPECT_NE(dynamic_cast<Buffer_Fast*>(Buffer_Lookup(5)), nullptr);
  EXPECT_EQ(Buffer_Lookup(-1), nullptr);
  EXPECT_EQ(Buffer_Lookup(64), nullptr);
  Buffer_DeleteAll();
}

TEST(Buffer, CarriesSerialisedValues) {
  Buffer_Standard b(1, BUFFER_GROW, 1);
  RValue text = Str("hi"), back = MakeUndefined();
  BufferValueStream stream(b);
  RValue_Serialise(&text, stream);
  RValue number = MakeReal(2.5);
  RValue_Serialise(&number, stream);
  b.Resize(b.GetCursor());  // keep just what was written; the cursor goes back to 0
  ASSERT_TRUE(RValue_Deserialise(&back, stream));
  EXPECT_STREQ(RValue_GetText(&back), "hi");
  ASSERT_TRUE(RValue_Deserialise(&back, stream));
  EXPECT_EQ(back.real, 2.5);
  EXPECT_FALSE(RValue_Deserialise(&back, stream));  // nothing left
  RValue_Release(&text);
  RValue_Release(&back);
}
