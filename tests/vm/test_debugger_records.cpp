// The debugger's reply records: value encodings, count-first lists, paging
// of data structures, arrays and buffers, element writes, batches, watches
// and the state report, run in-process through ProcessDebugPacket.
#include <malloc.h>

#include <bit>
#include <cmath>
#include <set>

#include "debugger_test_support.h"
#include "runner/core/memory.h"
#include "runner/core/interpreter.h"
#include "runner/data/buffer.h"
#include "runner/data/ds.h"
#include "runner/draw/primitives.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/render_state.h"
#include "runner/world/frame.h"
#include "runner/world/game.h"
#include "runner/world/world_lifetime.h"
#include "runner/shell/profiler.h"
#include "runner/shell/timing.h"
#include "runner/shell/services/physics.h"
#include "tests/world/world_fixture.h"

using namespace dbgtest;

namespace {

std::vector<uint8_t> Encoded(const RValue& v) {
  DebugWriter w;
  Debug_WriteValue(w, &v);
  return w.Bytes();
}

template <class T>
void Put(std::vector<uint8_t>& out, T v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

TEST(DebuggerRecords, ValueEncodings) {
  std::vector<uint8_t> real;
  Put<uint32_t>(real, 0);
  Put<double>(real, 1.5);
  EXPECT_EQ(Encoded(MakeReal(1.5)), real);

  RValue abc = MakeUndefined();
  RValue_SetString(&abc, "abc");
  const std::vector<uint8_t> text = {1, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0};
  EXPECT_EQ(Encoded(abc), text);
  RValue_Release(&abc);

  EXPECT_EQ(Encoded(MakeUndefined()), std::vector<uint8_t>({5, 0, 0, 0}));

  std::vector<uint8_t> i32 = {7, 0, 0, 0};
  Put<int32_t>(i32, -2);
  EXPECT_EQ(Encoded(MakeInt32(-2)), i32);

  std::vector<uint8_t> i64 = {10, 0, 0, 0};
  Put<int64_t>(i64, int64_t{1} << 40);
  EXPECT_EQ(Encoded(MakeInt64(int64_t{1} << 40)), i64);

  std::vector<uint8_t> boolean = {13, 0, 0, 0};
  Put<double>(boolean, 1.0);
  EXPECT_EQ(Encoded(MakeBool(true)), boolean);

  // A kind word with flag bits above the kind still picks the payload by kind.
  RValue marked = MakeReal(3);
  marked.kind |= DS_MARK_LIST;
  std::vector<uint8_t> markedBytes;
  Put<uint32_t>(markedBytes, DS_MARK_LIST);
  Put<double>(markedBytes, 3.0);
  EXPECT_EQ(Encoded(marked), markedBytes);
}

TEST(DebuggerRecords, TextsBytesAndNotAskedLists) {
  DebugWriter w;
  w.String(nullptr);
  w.String("");
  w.Bytes(reinterpret_cast<const uint8_t*>("xyzzy"), 5);
  const std::vector<uint8_t> expected = {7, 0, 0, 0, '<', 'n', 'u', 'l', 'l', '>', 0,   1, 0, 0,
                                         0, 0, 5, 0, 0,   0,   'x', 'y', 'z', 'z', 'y', 0, 0, 0};
  EXPECT_EQ(w.Bytes(), expected);

  RValue slots[2] = {MakeReal(1), MakeReal(2)};
  for (auto writer : {+[](DebugWriter&o, const RValue*s) { Debug_WriteSlots(o, s, false, 0, 2); },
                      +[](DebugWriter&o, const RValue*) { Debug_WriteGlobals(o, false); },
                      +[](DebugWriter&o, const RValue*) { Debug_WriteInstanceList(o, false); },
                      +[](DebugWriter&o, const RValue*) { Debug_WriteObjectProperties(o, nullptr, true); }}) {
    DebugWriter o;
    writer(o, slots);
    EXPECT_EQ(o.Bytes(), std::vector<uint8_t>(4, 0));
  }
  DebugWriter stack;
  Debug_WriteCallStack(stack, false);
  EXPECT_EQ(stack.Bytes(), std::vector<uint8_t>(4, 0xFF));
  // Asked with no interpreter: no running arguments, no frames.
  DebugWriter asked;
  Debug_WriteCallStack(asked, true);
  EXPECT_EQ(asked.Bytes(), std::vector<uint8_t>(8, 0));
}

// A received text: u32 n and n bytes, up to the first zero or all n bytes;
// any length the request holds in full is read, a longer one fails.
TEST(DebuggerRecords, ReceivedTexts) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  for (const Case& c : {Case{std::string("ab\0cd", 5), "ab"}, Case{"abc", "abc"}, Case{"", ""},
                        Case{std::string(70000, 'x'), std::string(70000, 'x')}}) {
    std::vector<uint8_t> request;
    Put<uint32_t>(request, static_cast<uint32_t>(c.bytes.size()));
    request.insert(request.end(), c.bytes.begin(), c.bytes.end());
    Put<uint32_t>(request, 0xA5A5A5A5u);
    DebugReader r(request.data(), request.size());
    const std::string text = r.String();
    EXPECT_EQ(text.size(), c.text.size()) << c.bytes.size() << " bytes";
    EXPECT_TRUE(text == c.text) << c.bytes.size() << " bytes";
    EXPECT_EQ(r.U32(), 0xA5A5A5A5u) << "the next field follows the n bytes";
    EXPECT_FALSE(r.Failed());
  }
  std::vector<uint8_t> cut;
  Put<uint32_t>(cut, 8);
  cut.insert(cut.end(), {'a', 'b', 'c'});
  DebugReader r(cut.data(), cut.size());
  EXPECT_EQ(r.String(), "");
  EXPECT_TRUE(r.Failed());
}

TEST(DebuggerRecords, SlotListsSkipUnsetButKeepUndefined) {
  RValue slots[4] = {MakeUnset(), MakeUndefined(), MakeUnset(), MakeReal(4)};
  DebugWriter w;
  Debug_WriteSlots(w, slots, true, 100000, 4);
  DebugReader r(w.Data(), w.Position());
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.S32(), 100001);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_UNDEFINED));
  EXPECT_EQ(r.S32(), 100003);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(r.F64(), 4.0);
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(DebuggerRecords, PagingRules) {
  struct Case {
    int32_t total, start, n, startAfter;
  };
  for (Case c : {Case{120, 100, 20, 100}, Case{120, 130, 0, 130}, Case{120, -1, 0, 0}, Case{50, -1, 50, 0},
                 Case{120, 0, 50, 0}}) {
    int32_t start = c.start;
    DebugWriter head;
    EXPECT_EQ(Debug_WritePagedCount(head, c.total, &start), c.n) << c.total << " from " << c.start;
    EXPECT_EQ(start, c.startAfter);
    DebugReader written(head.Bytes().data(), head.Bytes().size());
    EXPECT_EQ(written.U32(), static_cast<uint32_t>(c.total));
    EXPECT_EQ(written.U32(), static_cast<uint32_t>(c.n));
    EXPECT_EQ(written.Remaining(), 0u);
  }
  struct Grid {
    int32_t w, h, start, columns;
  };
  for (Grid g : {Grid{10, 10, -1, 10}, Grid{30, 30, -1, 0}, Grid{10, 10, 10, 0}, Grid{10, 10, 9, 1}}) {
    int32_t start = g.start;
    EXPECT_EQ(Debug_GridColumns(g.w, g.h, &start), g.columns) << g.w << "x" << g.h << " from " << g.start;
  }
  for (auto [rows, start, k] :
       std::vector<std::tuple<int, int, int>>{{11, -1, 0}, {10, -1, 10}, {11, 3, 8}, {30, 5, 10}}) {
    int32_t s = start;
    EXPECT_EQ(Debug_ArrayRows(rows, &s), k) << rows << " from " << start;
  }
}

class DebuggerCommands : public ::testing::Test {
 protected:
  void TearDown() override {
    Ds_DestroyAll();
    Buffer_DeleteAll();
    Debug_ReleaseHandles();
    Debug_SetInterpreterHooks({});
    Debug_SetPaused(false);
  }
  static int32_t MakeQueue(std::initializer_list<double> values) {
    auto* q = new CDS_Queue();
    for (double d : values) {
      RValue v = MakeReal(d);
      q->Enqueue(&v);
    }
    return DsGetQueueTable().Insert(q);
  }
};

TEST_F(DebuggerCommands, DataStructurePagesOfEveryKind) {
  auto* list = new CDS_List();
  for (int i = 0; i < 120; ++i) {
    RValue v = MakeReal(i);
    list->Add(&v);
  }
  int32_t listId = DsLists().Insert(list);
  auto* stack = new CDS_Stack();
  for (double d : {1.0, 2.0, 3.0}) {
    RValue v = MakeReal(d);
    stack->Push(&v);
  }
  int32_t stackId = DsGetStackTable().Insert(stack);
  int32_t queueId = MakeQueue({7, 8, 9});
  auto* grid = new CDS_Grid(2, 3);
  RValue cell = MakeReal(5);
  CDS_Grid::CellOp(GRID_OP_SET, grid->Cell(1, 2), &cell);
  int32_t gridId = DsGetGridTable().Insert(grid);

  Req req(13);
  req.U32(8);
  req.U32(DEBUG_DS_LIST).U32(listId).U32(100);
  req.U32(DEBUG_DS_LIST).U32(listId).U32(static_cast<uint32_t>(-1));
  req.U32(DEBUG_DS_STACK).U32(stackId).U32(0);
  req.U32(DEBUG_DS_QUEUE).U32(queueId).U32(1);
  req.U32(DEBUG_DS_GRID).U32(gridId).U32(static_cast<uint32_t>(-1));
  req.U32(DEBUG_DS_MAP).U32(40).U32(0);  // no such map
  req.U32(77).U32(0).U32(0);             // unknown kind: nothing after the echo
  req.U32(DEBUG_DS_LIST).U32(listId).U32(119);
  std::vector<uint8_t> reply = Process(req);
  DebugReader r = ReplyReader(reply, 13);
  ASSERT_EQ(r.U32(), 8u);

  auto echo = [&](int32_t kind, int32_t id, uint32_t start) {
    EXPECT_EQ(r.S32(), kind);
    EXPECT_EQ(r.S32(), id);
    EXPECT_EQ(r.U32(), start);
  };
  auto real = [&]() {
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_REAL));
    return r.F64();
  };
  echo(DEBUG_DS_LIST, listId, 100);
  EXPECT_EQ(r.U32(), 120u);
  ASSERT_EQ(r.U32(), 20u);
  for (int i = 100; i < 120; ++i) EXPECT_EQ(real(), i);
  echo(DEBUG_DS_LIST, listId, 0);  // a negative start is echoed as 0
  EXPECT_EQ(r.U32(), 120u);
  EXPECT_EQ(r.U32(), 0u);
  echo(DEBUG_DS_STACK, stackId, 0);
  EXPECT_EQ(r.U32(), 3u);
  ASSERT_EQ(r.U32(), 3u);
  EXPECT_EQ(real(), 3);  // from the top
  EXPECT_EQ(real(), 2);
  EXPECT_EQ(real(), 1);
  echo(DEBUG_DS_QUEUE, queueId, 1);
  EXPECT_EQ(r.U32(), 3u);
  ASSERT_EQ(r.U32(), 2u);
  EXPECT_EQ(real(), 8);  // from the head
  EXPECT_EQ(real(), 9);
  echo(DEBUG_DS_GRID, gridId, 0);
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.U32(), 3u);
  ASSERT_EQ(r.U32(), 2u);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 3; ++y) EXPECT_EQ(real(), x == 1 && y == 2 ? 5 : 0) << x << "," << y;
  echo(DEBUG_DS_MAP, 40, 0);
  EXPECT_EQ(r.U32(), kDebugNotAsked);
  echo(77, 0, 0);
  echo(DEBUG_DS_LIST, listId, 119);
  EXPECT_EQ(r.U32(), 120u);
  ASSERT_EQ(r.U32(), 1u);
  EXPECT_EQ(real(), 119);
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_FALSE(r.Failed());
}

TEST_F(DebuggerCommands, MapAndPriorityPagesFollowTheirOrders) {
  auto* map = new CDS_Map();
  std::vector<std::pair<std::string, double>> pairs = {{"a", 1}, {"b", 2}, {"c", 3}};
  for (auto& [k, v] : pairs) map->AddText(k.c_str(), v, nullptr);
  // The map's own iteration order is the page order.
  std::vector<std::string> order;
  map->ForEach([&](const RValue& key, const RValue&) { order.emplace_back(RValue_GetText(&key)); });
  int32_t mapId = DsMaps().Insert(map);
  auto* pq = new CDS_Priority();
  for (auto [value, priority] : {std::pair{10.0, 0.5}, std::pair{20.0, 0.25}}) {
    RValue v = MakeReal(value), p = MakeReal(priority);
    pq->Add(&v, &p);
  }
  int32_t pqId = DsGetPriorityTable().Insert(pq);

  std::vector<uint8_t> reply = Process(
      Req(13).U32(2).U32(DEBUG_DS_MAP).U32(mapId).U32(1).U32(DEBUG_DS_PRIORITY).U32(pqId).U32(0));
  DebugReader r = ReplyReader(reply, 13);
  ASSERT_EQ(r.U32(), 2u);
  r.Skip(12);
  EXPECT_EQ(r.U32(), 3u);
  ASSERT_EQ(r.U32(), 2u);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_STRING));
    EXPECT_EQ(r.String(), order[i]);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_REAL));
    r.F64();
  }
  r.Skip(12);
  EXPECT_EQ(r.U32(), 2u);
  ASSERT_EQ(r.U32(), 2u);
  for (auto [value, priority] : {std::pair{10.0, 0.5}, std::pair{20.0, 0.25}}) {
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(r.F64(), value);
    EXPECT_EQ(r.F64(), priority);
  }
  EXPECT_FALSE(r.Failed());
}

TEST_F(DebuggerCommands, SetElementStoresOnlyInsideTheStructure) {
  int32_t q = MakeQueue({1, 2, 3});
  auto set = [&](uint32_t kind, int32_t id, int32_t pos, int32_t pos2, const char* text) {
    Req req(17);
    req.U32(kind).U32(id).U32(pos).U32(pos2);
    if (text) {
      req.U32(1).Str(text);
    } else {
      req.U32(0).F64(42);
    }
    DebugReader r = ReplyReader(Process(req), 17);
    return r.U32();
  };
  EXPECT_EQ(set(DEBUG_DS_QUEUE, q, 3, 0, nullptr), 0u);
  EXPECT_EQ(set(DEBUG_DS_QUEUE, q, -1, 0, nullptr), 0u);
  CDS_Queue* queue = DsGetQueueTable().Get(q);
  ASSERT_EQ(queue->Size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(queue->FromHead(i)->real, i + 1);

  EXPECT_EQ(set(DEBUG_DS_QUEUE, q, 1, 0, "two"), 1u);
  EXPECT_STREQ(RValue_GetText(queue->FromHead(1)), "two");
  EXPECT_EQ(queue->Size(), 3);

  int32_t g = DsGetGridTable().Insert(new CDS_Grid(2, 2));
  EXPECT_EQ(set(DEBUG_DS_GRID, g, 1, 1, nullptr), 1u);
  EXPECT_EQ(DsGetGridTable().Get(g)->Cell(1, 1)->real, 42);
  EXPECT_EQ(set(DEBUG_DS_GRID, g, 1, 2, nullptr), 0u);
  EXPECT_EQ(set(DEBUG_DS_LIST, 99, 0, 0, nullptr), 0u);
  EXPECT_EQ(set(9, 0, 0, 0, nullptr), 0u);

  // The other kinds: a list by index, a map's position-th pair in its
  // iteration order (the key stays), a stack from the top, a priority queue
  // in storage order (the priority stays); one past the end stores nothing.
  auto* list = new CDS_List();
  auto* stack = new CDS_Stack();
  auto* pq = new CDS_Priority();
  auto* map = new CDS_Map();
  for (double d : {1.0, 2.0, 3.0}) {
    RValue v = MakeReal(d), p = MakeReal(d / 10);
    list->Add(&v);
    stack->Push(&v);
    pq->Add(&v, &p);
  }
  for (const char* key : {"a", "b", "c"}) map->AddText(key, 0, nullptr);
  std::vector<std::string> keys;
  map->ForEach([&](const RValue& key, const RValue&) { keys.emplace_back(RValue_GetText(&key)); });
  const int32_t l = DsLists().Insert(list), st = DsGetStackTable().Insert(stack);
  const int32_t p = DsGetPriorityTable().Insert(pq), m = DsMaps().Insert(map);
  for (const auto& [kind, id] : {std::pair{DEBUG_DS_LIST, l}, std::pair{DEBUG_DS_STACK, st},
                                 std::pair{DEBUG_DS_PRIORITY, p}, std::pair{DEBUG_DS_MAP, m}}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(set(kind, id, 3, 0, nullptr), 0u);
    EXPECT_EQ(set(kind, id, 1, 0, nullptr), 1u);
  }
  EXPECT_EQ(list->Size(), 3);
  EXPECT_EQ(list->GetValue(1)->real, 42);
  EXPECT_EQ(list->GetValue(2)->real, 3);
  EXPECT_EQ(stack->Size(), 3);
  EXPECT_EQ(stack->FromTop(1)->real, 42);
  EXPECT_EQ(stack->FromTop(0)->real, 3);
  EXPECT_EQ(pq->Size(), 3);
  EXPECT_EQ(pq->ValueAt(1)->real, 42);
  EXPECT_EQ(RValue_ToReal(pq->PriorityAt(1)), 0.2);
  EXPECT_EQ(map->Size(), 3);
  RValue key = MakeUndefined();
  RValue_SetString(&key, keys[1].c_str());
  ASSERT_NE(map->Find(&key), nullptr);
  EXPECT_EQ(map->Find(&key)->real, 42);
  RValue_SetString(&key, keys[2].c_str());
  EXPECT_EQ(map->Find(&key)->real, 0);
  RValue_Release(&key);
}

TEST_F(DebuggerCommands, BufferPagesOfAThousandAndTwentyFourBytes) {
  int32_t id = Buffer_Create(1500, BUFFER_FIXED, 1);
  IBuffer* b = Buffer_Lookup(id);
  for (int i = 0; i < 1500; ++i) b->GetData()[i] = static_cast<uint8_t>(i * 7);
  b->Seek(BUFFER_SEEK_START, 33);
  std::vector<uint8_t> reply = Process(
      Req(16).S32(4).S32(id).U32(7).S32(id).U32(0).S32(id).U32(4194304).S32(id + 5).U32(0));
  DebugReader r = ReplyReader(reply, 16);
  ASSERT_EQ(r.U32(), 4u);
  auto page = [&](uint32_t start, uint32_t count) {
    EXPECT_EQ(r.S32(), id);
    EXPECT_EQ(r.U32(), 1500u);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(BUFFER_FIXED));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 33u);
    EXPECT_EQ(r.U32(), start);
    ASSERT_EQ(r.U32(), count);
    ASSERT_GE(r.Remaining(), count);
    EXPECT_EQ(std::memcmp(r.Here(), b->GetData() + start, count), 0);
    r.Skip(count);
  };
  page(1024, 476);  // page 7 is past the end: the last page
  page(0, 1024);
  page(1024, 476);  // 4194304 pages are past the end too, not 2^32 bytes that wrap to 0
  EXPECT_EQ(r.S32(), id + 5);
  EXPECT_EQ(r.U32(), kDebugNotAsked);
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST_F(DebuggerCommands, ArrayPagesOnlyForArraysTheDebuggerWasShown) {
  RValue array = MakeUndefined();
  for (int row = 0; row < 11; ++row) {
    RValue v = MakeReal(row);
    RValue_SetElement(&array, &v, row * ARRAY_ROW_STRIDE);
  }
  uint64_t handle = 0;
  {
    DebugWriter w;
    Debug_WriteValue(w, &array);
    DebugReader r(w.Data(), w.Position());
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_ARRAY));
    handle = r.U64();
  }
  // The registry's reference keeps the array alive after the script drops it.
  RValue_Release(&array);

  std::vector<uint8_t> reply = Process(Req(12).U32(3).U64(handle).S32(-1).U64(handle).S32(9).U64(handle ^ 0x55).S32(0));
  DebugReader r = ReplyReader(reply, 12);
  ASSERT_EQ(r.U32(), 3u);
  EXPECT_EQ(r.U64(), handle);
  EXPECT_EQ(r.U32(), 11u);  // rows
  EXPECT_EQ(r.U32(), 0u);   // start
  EXPECT_EQ(r.U32(), 0u);   // 11 rows are too many for a page from -1
  EXPECT_EQ(r.U64(), handle);
  EXPECT_EQ(r.U32(), 11u);
  EXPECT_EQ(r.U32(), 9u);
  ASSERT_EQ(r.U32(), 2u);
  for (int row = 9; row < 11; ++row) {
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(r.F64(), row);
  }
  EXPECT_EQ(r.U64(), handle ^ 0x55);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.Remaining(), 0u);
}

// The status record ends with the profiler's report (a single 0 while
// nothing was profiled), and the next sub-command of a batch follows it.
TEST_F(DebuggerCommands, StatusEndsWithTheProfilerReport) {
  g_Profiler.Free();
  Req req(19);
  req.S32(2);
  req.S32(1).U32(9).S32(0);
  req.S32(7).U32(0);
  std::vector<uint8_t> reply = Process(req);
  DebugReader r = ReplyReader(reply, 19);
  ASSERT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 0u);  // running
  EXPECT_EQ(r.U32(), 9u);  // echo
  r.S32();                 // average frame rate
  r.U32();                 // memory in use
  EXPECT_EQ(r.U64(), 0u);
  r.String();             // console text
  EXPECT_EQ(r.S32(), 0);  // profiler report: no frame recorded
  EXPECT_EQ(r.U32(), 7u);
  EXPECT_EQ(r.U32(), 0u);  // no instances asked
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.Remaining(), 0u);
}

// A status request's flags stay in force until the next one: bit 0 turns
// profiling on, bit 1 turns the sleep between ticks off.
TEST_F(DebuggerCommands, StatusFlagsSetProfilingAndPacingUntilTheNextStatus) {
  g_Profiler.Free();
  const auto status = [](int32_t flags) {
    DebugReader r = ReplyReader(Process(Req(1).U32(1).S32(flags)), 1);
    EXPECT_EQ(r.U32(), 0u);  // running
    EXPECT_EQ(r.U32(), 1u);  // echo
  };
  status(2);
  EXPECT_FALSE(Pacing_SleepEnabled());
  EXPECT_FALSE(g_Profiler.enabled());
  Process(Req(11).S32(0));  // another command leaves them as they are
  EXPECT_FALSE(Pacing_SleepEnabled());
  status(1);
  EXPECT_TRUE(Pacing_SleepEnabled());
  EXPECT_TRUE(g_Profiler.enabled());
  status(3);
  EXPECT_FALSE(Pacing_SleepEnabled());
  EXPECT_TRUE(g_Profiler.enabled());
  status(0);
  EXPECT_TRUE(Pacing_SleepEnabled());
  EXPECT_FALSE(g_Profiler.enabled());
  g_Profiler.Free();
}

// The memory figure of a status leaves out the reply buffer whole (the
// 131072 bytes it starts with), not only what the reply has written so far.
TEST_F(DebuggerCommands, TheMemoryFigureLeavesOutTheWholeReplyBuffer) {
  const Req status = Req(1).U32(1).S32(0);
  Process(status);  // the reply buffer exists before the heap is read
  const struct mallinfo2 m = mallinfo2();
  DebugReader r = ReplyReader(Process(status), 1);
  r.U32();  // paused
  r.U32();  // echo
  r.S32();  // average frame rate
  const int64_t figure = r.U32();
  ASSERT_FALSE(r.Failed());
  const int64_t held = int64_t{Debug_LastReply().Capacity()} + Debug_CaptureCapacity();
  ASSERT_GE(Debug_LastReply().Capacity(), 131072u);
  const int64_t used = static_cast<int64_t>(m.uordblks + m.hblkhd);
  // Under an allocator that keeps its own books the heap reads as empty.
  const int64_t expected = used > held ? used - held : 0;
  EXPECT_NEAR(static_cast<double>(figure), static_cast<double>(expected), 4096.0);
}

TEST_F(DebuggerCommands, BatchAnswersKnownCommandsAndEchoesOthersAlone) {
  ConsoleLines console;
  int32_t q = MakeQueue({4});
  Req req(19);
  req.S32(3);
  req.S32(7).U32(1).U32(123456);
  req.S32(3);
  req.S32(13).U32(1).U32(DEBUG_DS_QUEUE).U32(q).U32(0);
  std::vector<uint8_t> reply = Process(req);
  DebugReader r = ReplyReader(reply, 19);
  ASSERT_EQ(r.U32(), 3u);
  EXPECT_EQ(r.U32(), 7u);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 123456u);
  EXPECT_EQ(r.U32(), 0u);  // no such instance
  EXPECT_EQ(r.U32(), 3u);  // echoed, no payload
  EXPECT_EQ(r.U32(), 13u);
  EXPECT_EQ(r.U32(), 1u);
  r.Skip(12);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 1u);
  r.Skip(12);
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_TRUE(console.Has("Debug_ReadCommand: unknown command 3\n"));

  // A batch cut short inside a sub-command: the reply counts only the
  // sub-replies it holds, so it parses to its end.
  Req cut(19);
  cut.S32(2);
  cut.S32(13).U32(5);  // five pages announced, none there
  DebugReader c = ReplyReader(Process(cut), 19);
  ASSERT_EQ(c.U32(), 1u);
  EXPECT_EQ(c.U32(), 13u);
  EXPECT_EQ(c.U32(), 0u);
  EXPECT_EQ(c.Remaining(), 0u);
  EXPECT_FALSE(c.Failed());

  ConsoleLines::Lines().clear();
  size_t before = Debug_LastReply().Position();
  ProcessDebugPacket(nullptr, Req(5).bytes.data(), 16);
  EXPECT_EQ(ConsoleLines::Lines(), std::vector<std::string>{"ProcessDebugPacket called with unknown command 5\n"});
  EXPECT_EQ(Debug_LastReply().Position(), before);
}

// A fake interpreter that records the watch code it is given.
std::vector<std::vector<uint8_t>> g_watchCode;
std::vector<std::vector<std::string>> g_watchStrings;

TEST_F(DebuggerCommands, WatchFixUpsPatchTheCodeAndFailuresStayLocal) {
  DebugInterpreterHooks vm;
  vm.variableId = [](const char* name) { return std::string(name) == "x" ? 100007 : 100999; };
  vm.functionId = [](const char* name) { return std::string(name) == "f" ? 55 : -1; };
  vm.evaluateWatch = [](const std::vector<uint8_t>& code, const std::vector<std::string>& strings, RValue* out) {
    g_watchCode.push_back(code);
    g_watchStrings.push_back(strings);
    if (code.size() > 16) return false;  // the second watch "fails"
    *out = MakeReal(3.5);
    return true;
  };
  Debug_SetInterpreterHooks(vm);
  g_watchCode.clear();
  g_watchStrings.clear();

  Req req(10);
  req.U32(2);
  // Watch 11: four words; the variable reference at 4 keeps its top bits, a
  // call target at 8, and a string push whose operand is at 12.
  req.U32(11).Str("x + f()").U32(16).U32(0x11111111).U32(0xA0000000).U32(0).U32(0);
  req.U32(1).Str("x").U32(1).U32(0);
  req.U32(1).Str("f").U32(1).U32(4);
  req.U32(1).Str("hi");
  req.U32(1).U32(16);
  // Watch 12: 20 bytes, no fix-ups; the fake interpreter fails it.
  req.U32(12).Str("boom").U32(20).U64(0).U64(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  std::vector<uint8_t> reply = Process(req);
  DebugReader r = ReplyReader(reply, 10);
  ASSERT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.U32(), 11u);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(r.F64(), 3.5);
  EXPECT_EQ(r.U32(), 12u);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_STRING));
  EXPECT_EQ(r.String(), "Unable to evaluate");
  EXPECT_FALSE(r.Failed());

  ASSERT_EQ(g_watchCode.size(), 2u);
  std::vector<uint8_t> expected;
  Put<uint32_t>(expected, 0x11111111);
  Put<uint32_t>(expected, 0xA0000000u | 100007u);
  Put<uint32_t>(expected, 55);
  Put<uint32_t>(expected, 0xC0070000u);
  EXPECT_EQ(g_watchCode[0], expected);
  EXPECT_EQ(g_watchStrings[0], std::vector<std::string>{"hi"});
}

// The runner state: 35, the first eight cached render states, the draw
// colour as the graphics layer holds it (alpha, red, green, blue from the
// top byte down), the draw alpha byte and the 3D flag.
TEST_F(DebuggerCommands, RunnerStateRecord) {
  CRenderStateManager& states = g_GfxProcess.renderStates;
  const CRenderStateManager savedStates = states;
  const bool saved3D = g_GfxProcess.view.mode3D;
  for (uint32_t s = 1; s <= 9; ++s) states.SetRenderState(s, 0x100u * s + 7);
  Draw_SetAlpha(0.5f);
  Draw_SetColour(0x302010);  // blue 0x30, green 0x20, red 0x10
  g_GfxProcess.view.mode3D = true;
  DebugWriter w;
  Debug_WriteRunnerState(w, true);
  states = savedStates;
  g_GfxProcess.view.mode3D = saved3D;
  Draw_ResetState();

  DebugReader r(w.Data(), w.Position());
  EXPECT_EQ(r.U32(), 35u);
  for (uint32_t s = 1; s <= 8; ++s) EXPECT_EQ(r.U32(), 0x100u * s + 7) << "state " << s;
  EXPECT_EQ(r.U32(), 0x7F102030u);
  EXPECT_EQ(r.U32(), 127u);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.Remaining(), 0u);

  DebugWriter notAsked;
  Debug_WriteRunnerState(notAsked, false);
  EXPECT_EQ(notAsked.Bytes(), std::vector<uint8_t>(4, 0));
}

TEST_F(DebuggerCommands, PausedStateOutsideBytecodeWithNothingAsked) {
  DebugWriter drain;
  Debug_TakeCapturedText(drain);
  Debug_SetPendingError("ERROR in action number 1");
  Debug_Pause();
  std::vector<uint8_t> reply = Process(Req(11).S32(0));
  DebugReader r = ReplyReader(reply, 11);
  EXPECT_EQ(r.U32(), 1u);  // paused
  r.U32();                 // memory in use
  EXPECT_EQ(r.U64(), 0u);
  EXPECT_EQ(r.U64(), ~uint64_t{0});
  EXPECT_EQ(r.U32(), 0u);  // globals not asked
  EXPECT_EQ(r.String(), "");
  for (int k = 0; k < 6; ++k) r.U32();  // structure table sizes
  EXPECT_EQ(r.U32(), 0u);               // instances
  EXPECT_EQ(r.U32(), 0u);               // runner state
  EXPECT_EQ(r.U32(), 0u);               // surfaces
  EXPECT_EQ(r.String(), "ERROR in action number 1");
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_FALSE(r.Failed());
  // The error text goes out once.
  DebugReader again = ReplyReader(Process(Req(11).S32(0)), 11);
  again.Skip(again.Remaining() - 5);
  EXPECT_EQ(again.String(), "");
}

// Instances come from the world's test fixture.
class DebuggerInstances : public wt::WorldTest {
 protected:
  void TearDown() override {
    Debug_SetPaused(false);
    wt::WorldTest::TearDown();
  }
};

TEST_F(DebuggerInstances, InstanceRecordsAndTheRoomList) {
  Obj(0, "obj_a");
  Obj(1, "obj_b");
  Room(0, {{0, 100001, 10, 20}, {1, 100002, 30, 40}});
  Order({0});
  StartGame();
  CInstance* a = Instance_Find(100001);
  ASSERT_NE(a, nullptr);
  a->alarms[3] = 9;
  (*a->WriteSlot(2)) = MakeReal(6.25);

  std::vector<uint8_t> reply = Process(Req(7).U32(3).U32(100001).U32(0xFFFFFFFF).U32(424242));
  DebugReader r = ReplyReader(reply, 7);
  ASSERT_EQ(r.U32(), 3u);
  EXPECT_EQ(r.U32(), 100001u);
  ASSERT_EQ(r.U32(), 1u);
  size_t start = r.Position();
  EXPECT_EQ(r.U32(), 100001u);
  EXPECT_EQ(r.U32(), 0u);
  float x, y;
  uint32_t xb = r.U32(), yb = r.U32();
  std::memcpy(&x, &xb, 4);
  std::memcpy(&y, &yb, 4);
  EXPECT_EQ(x, 10.0f);
  EXPECT_EQ(y, 20.0f);
  // Alarms are fields 23 to 34.
  r.Skip((22 - 4) * 4);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(r.S32(), k == 3 ? 9 : -1) << "alarm " << k;
  r.Skip((56 - 34) * 4);
  // No physics body: eighteen zero words.
  for (int k = 57; k <= 74; ++k) EXPECT_EQ(r.U32(), 0u) << "field " << k;
  r.Skip(5 * 4);
  EXPECT_EQ(r.Position() - start, 79u * 4);
  ASSERT_EQ(r.U32(), 1u);  // the one assigned variable
  EXPECT_EQ(r.S32(), 100002);
  EXPECT_EQ(r.U32(), static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(r.F64(), 6.25);
  EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 424242u);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.Remaining(), 0u);

  // The running report's instance list (flag bit 0), in room order.
  DebugReader s = ReplyReader(Process(Req(11).S32(1)), 11);
  EXPECT_EQ(s.U32(), 0u);  // running
  EXPECT_EQ(s.U32(), 0u);  // globals not asked
  s.Skip(24);
  ASSERT_EQ(s.U32(), 2u);
  std::vector<uint32_t> listed = {s.U32(), s.U32(), s.U32(), s.U32()};
  std::vector<uint32_t> expected;
  for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) {
    expected.push_back(static_cast<uint32_t>(i->id));
    expected.push_back(static_cast<uint32_t>(i->object_index));
  }
  EXPECT_EQ(listed, expected);
}

}  // namespace

namespace {

int g_debuggerTicks = 0;

TEST_F(DebuggerInstances, AHeldRunEntersNoRoomAndPausedTicksRunNoFrame) {
  Obj(0, "obj_a");
  On(0, kEventStep, kStepNormal);
  Room(0, {{0, 100001}});
  Order({0});
  g_debuggerTicks = 0;
  InterpreterInterface interpreter;
  interpreter.debuggerTick = [] { ++g_debuggerTicks; };
  interpreter.holdFirstRoom = [] { return true; };
  Interpreter_Install(interpreter);
  g_Run.running = false;
  g_Profiler.Free();
  Run_Start();
  EXPECT_EQ(g_WorldGame.room, nullptr);
  EXPECT_TRUE(g_WorldGame.frame.paused);
  EXPECT_TRUE(g_Profiler.started() && g_Profiler.debuggerMode()) << "the debugger can switch profiling on";
  EXPECT_FALSE(Profiler_Running()) << "until it does";

  MainLoopTick();
  EXPECT_EQ(g_debuggerTicks, 1) << "the link is polled while paused";
  EXPECT_EQ(g_WorldGame.room, nullptr);
  EXPECT_TRUE(Log().empty());

  // What the link does once the debugger resumes a waiting runner: the game
  // has started, only its first room is entered now.
  interpreter.holdFirstRoom = nullptr;
  Interpreter_Install(interpreter);
  StartRoom(0, true);
  g_WorldGame.frame.paused = false;
  MainLoopTick();
  EXPECT_EQ(g_debuggerTicks, 2);
  ASSERT_NE(g_WorldGame.room, nullptr);
  EXPECT_EQ(std::count_if(Log().begin(), Log().end(), [](const wt::Entry& e) { return e.type == kEventStep; }), 1);

  // Paused again: no step runs.
  g_WorldGame.frame.paused = true;
  MainLoopTick();
  EXPECT_EQ(std::count_if(Log().begin(), Log().end(), [](const wt::Entry& e) { return e.type == kEventStep; }), 1);
  Interpreter_Install({});
  g_WorldGame.frame.paused = false;
  g_Profiler.Free();
}

}  // namespace

namespace {

// The body fields in record order (57 to 74). The velocities, positions and
// centre of mass (fields 60 to 65, 68 and 69) are what a fake getter answers:
// its position in this list plus 0.5. The rest are the body's own, from fake
// body facts; a getter of one of those would answer 99.
const std::vector<std::string> kBodyFields = {"phy_active",
                                              "phy_fixed_rotation",
                                              "phy_angular_velocity",
                                              "phy_linear_velocity_x",
                                              "phy_linear_velocity_y",
                                              "phy_speed_x",
                                              "phy_speed_y",
                                              "phy_position_x",
                                              "phy_position_y",
                                              "phy_rotation",
                                              "phy_bullet",
                                              "phy_com_x",
                                              "phy_com_y",
                                              "phy_dynamic",
                                              "phy_kinematic",
                                              "phy_inertia",
                                              "phy_mass",
                                              "phy_sleeping"};
const std::set<std::string> kGetterFields = {
    "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y",
    "phy_position_x",        "phy_position_y",        "phy_com_x",   "phy_com_y"};

bool FakeBodyVariable(CInstance*, const char* name, int32_t, RValue* out) {
  auto it = std::find(kBodyFields.begin(), kBodyFields.end(), name);
  if (it == kBodyFields.end()) return false;
  *out = MakeReal(kGetterFields.contains(name) ? static_cast<double>(it - kBodyFields.begin()) + 0.5 : 99);
  return true;
}
// The getters of a room without a physics world: none answers.
bool NoWorldVariable(CInstance*, const char*, int32_t, RValue*) { return false; }

bool FakeBodyFacts(const CInstance*, PhysicsBodyFacts* out) {
  out->active = true;
  out->fixedRotation = false;
  out->bullet = true;
  out->dynamic = false;
  out->kinematic = true;
  out->awake = false;
  out->angle = 0.5;
  out->angularVelocity = -2;
  out->inertia = 7.25;
  out->mass = 3.5;
  return true;
}

TEST_F(DebuggerInstances, BodyFieldsComeFromTheBodyAndThePhysicsGetters) {
  Obj(0, "obj_body");
  Room(0, {{0, 100001}});
  Order({0});
  StartGame();
  CInstance* inst = Instance_Find(100001);
  ASSERT_NE(inst, nullptr);
  // The body's own fields, in record order, as the record sends them: spin
  // and angle in degrees over single-precision pi.
  constexpr double kPiSingle = 3.1415927410125732;
  const std::vector<std::pair<std::string, uint32_t>> bodyWords = {
      {"phy_active", 1u},
      {"phy_fixed_rotation", 0u},
      {"phy_angular_velocity", std::bit_cast<uint32_t>(static_cast<float>(-2 * 180.0 / kPiSingle))},
      {"phy_rotation", std::bit_cast<uint32_t>(static_cast<float>(0.5 * 180.0 / kPiSingle))},
      {"phy_bullet", 1u},
      {"phy_dynamic", 0u},
      {"phy_kinematic", 1u},
      {"phy_inertia", std::bit_cast<uint32_t>(7.25f)},
      {"phy_mass", std::bit_cast<uint32_t>(3.5f)},
      {"phy_sleeping", 1u}};
  PhysicsInterface saved = PhysicsServices();
  for (bool world : {true, false}) {
    SCOPED_TRACE(world ? "in a physics world" : "in a room without a physics world");
    PhysicsInterface fake;
    fake.getVariable = world ? FakeBodyVariable : NoWorldVariable;
    fake.bodyFacts = FakeBodyFacts;
    Physics_InstallServices(fake);
    int marker = 0;
    inst->physicsObject = &marker;
    std::vector<uint8_t> reply = Process(Req(7).U32(1).U32(100001));
    inst->physicsObject = nullptr;
    Physics_InstallServices(saved);

    DebugReader r = ReplyReader(reply, 7);
    r.Skip(12 + 56 * 4);
    for (size_t k = 0; k < kBodyFields.size(); ++k) {
      const std::string& name = kBodyFields[k];
      const uint32_t word = r.U32();
      if (kGetterFields.contains(name)) {
        EXPECT_EQ(std::bit_cast<float>(word), world ? static_cast<float>(k) + 0.5f : 0.0f) << name;
      } else {
        auto it = std::find_if(bodyWords.begin(), bodyWords.end(), [&](const auto& b) { return b.first == name; });
        ASSERT_NE(it, bodyWords.end()) << name;
        EXPECT_EQ(word, it->second) << name;
      }
    }
  }
}

}  // namespace
