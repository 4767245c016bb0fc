// The hex stream texts of every kind: golden texts, round trips and hostile
// input.
#include <string>

#include "ds_test_util.h"

using DsText = DsTest;

TEST_F(DsText, GoldenTexts) {
  CDS_Stack stack;
  EXPECT_EQ(stack.WriteToString(), "6500000000000000");
  CDS_Queue queue;
  EXPECT_EQ(queue.WriteToString(), "C9000000000000000000000000000000");
  CDS_List list;
  EXPECT_EQ(list.WriteToString(), "2D01000000000000");
  RValue one = MakeReal(1), ab = Str("ab");
  list.Add(&one);
  list.Add(&ab);
  EXPECT_EQ(list.WriteToString(), "2D0100000200000000000000000000000000F03F01000000020000006162");
  CDS_Priority priority;
  EXPECT_EQ(priority.WriteToString(), "F501000000000000");
  CDS_Grid grid(1, 1);
  EXPECT_EQ(grid.WriteToString(),
            "59020000010000000100000000000000"
            "0000000000000000");
  RValue_Release(&ab);
}

TEST_F(DsText, RoundTripsKeepRealsStringsAndArrays) {
  CDS_List list;
  RValue arr = MakeUndefined(), one = MakeReal(1), two = Str("two");
  RValue_SetElement(&arr, &one, 0);
  RValue_SetElement(&arr, &two, 1 * ARRAY_ROW_STRIDE + 2);
  RValue i32 = MakeInt32(5), i64 = MakeInt64(6), flag = MakeBool(true);
  for (RValue* v : {&one, &two, &arr, &i32, &i64, &flag}) list.Add(v);

  CDS_List back;
  ASSERT_TRUE(back.ReadFromString(list.WriteToString().c_str(), false));
  ASSERT_EQ(back.Size(), 6);
  EXPECT_EQ(back.GetValue(0)->real, 1.0);
  EXPECT_EQ(TextOf(back.GetValue(1)), "two");
  RValue* a = back.GetValue(2);
  ASSERT_EQ(a->Kind(), static_cast<uint32_t>(KIND_ARRAY));
  ASSERT_EQ(a->arr->rowCount, 2);
  EXPECT_EQ(a->arr->rows[0].items[0].real, 1.0);
  ASSERT_EQ(a->arr->rows[1].length, 3);
  EXPECT_EQ(TextOf(&a->arr->rows[1].items[2]), "two");
  // the integer kinds and bools keep their kind, not their value
  EXPECT_EQ(back.GetValue(3)->Kind(), static_cast<uint32_t>(KIND_INT32));
  EXPECT_EQ(back.GetValue(3)->v32, 0);
  EXPECT_EQ(back.GetValue(4)->v64, 0);
  EXPECT_EQ(back.GetValue(5)->Kind(), static_cast<uint32_t>(KIND_BOOL));
  // Written again, each of them is its kind word alone, with no payload.
  const std::string again = back.WriteToString();
  EXPECT_EQ(again.substr(0, 16), "2D01000006000000");
  ASSERT_GE(again.size(), 24u);
  EXPECT_EQ(again.substr(again.size() - 24), "070000000A0000000D000000");
  RValue_Release(&arr);
  RValue_Release(&two);
}

TEST_F(DsText, LowerCaseDigitsAndLegacyLayout) {
  CDS_List back;
  ASSERT_TRUE(back.ReadFromString("2d0100000100000000000000000000000000f03f", false));
  EXPECT_EQ(back.GetValue(0)->real, 1.0);
  // legacy: kind, real and text per value; the value is the text
  ASSERT_TRUE(back.ReadFromString("2D010000010000000000000000000000000000000200000068690000", true));
  ASSERT_EQ(back.Size(), 1);
  EXPECT_EQ(TextOf(back.GetValue(0)), "hi");
}

TEST_F(DsText, StackAndQueueRoundTrips) {
  CDS_Stack stack;
  for (double d : {1.0, 2.0, 3.0}) {
    RValue v = MakeReal(d);
    stack.Push(&v);
  }
  CDS_Stack stackBack;
  ASSERT_TRUE(stackBack.ReadFromString(stack.WriteToString().c_str(), false));
  EXPECT_EQ(stackBack.Pop()->real, 3.0);

  CDS_Queue queue;
  for (int i = 0; i < 5; ++i) {
    RValue v = MakeReal(i);
    queue.Enqueue(&v);
  }
  queue.Dequeue();
  queue.Dequeue();
  std::string text = queue.WriteToString();
  queue.Clear();
  ASSERT_TRUE(queue.ReadFromString(text.c_str(), false));
  EXPECT_EQ(queue.HeadPos(), 2);
  EXPECT_EQ(queue.TailPos(), 5);
  EXPECT_EQ(queue.Dequeue()->real, 2.0);
  EXPECT_EQ(queue.Tail()->real, 4.0);
}

TEST_F(DsText, AnotherKindsMagicChangesNothing) {
  CDS_Stack stack;
  RValue v = MakeReal(9);
  stack.Push(&v);
  EXPECT_FALSE(stack.ReadFromString("2D01000000000000", false));
  EXPECT_EQ(stack.Size(), 1);
  CDS_Priority priority;
  priority.Add(&v, &v);
  EXPECT_FALSE(priority.ReadFromString("5902000000000000", false));
  EXPECT_EQ(priority.Size(), 1);
  CDS_List list;
  list.Add(&v);
  EXPECT_FALSE(list.ReadFromString(nullptr, false));
  EXPECT_FALSE(list.ReadFromString("", false));
  EXPECT_EQ(list.Size(), 1);
}

// Texts from files and peers: none of these may read past its bytes,
// allocate for counts the bytes cannot hold, or bring in structure marks.
TEST_F(DsText, HostileTexts) {
  struct Case {
    const char* what;
    const char* text;
    bool accepted;
    int32_t size;
  };
  const Case cases[] = {
      {"count far beyond the bytes", "2D010000FFFFFFFF", true, 0},
      // 12 bytes remain: at most three values of 4 bytes each
      {"count beyond the bytes, one real present", "2D010000FFFFFF7F000000000000000000001040", true, 3},
      {"truncated real reads as 0", "2D01000001000000000000000000", true, 1},
      {"string length beyond the bytes", "2D0100000100000001000000FFFFFFFF6162", true, 1},
      {"array with a huge row count", "2D0100000100000002000000FFFFFF0F", true, 1},
      {"odd digit count", "2D010000010000000000000000000000000000F03F0", true, 1},
      {"not hex at all", "zzzz", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDS_List list;
    EXPECT_EQ(list.ReadFromString(c.text, false), c.accepted);
    EXPECT_EQ(list.Size(), c.size);
  }

  // a string past the bytes keeps what is there
  CDS_List s;
  ASSERT_TRUE(s.ReadFromString("2D0100000100000001000000FFFFFFFF6162", false));
  EXPECT_EQ(TextOf(s.GetValue(0)), "ab");
}

TEST_F(DsText, MarksInATextAreNotTakenOver) {
  int32_t victim = DsMaps().Insert(new CDS_Map);
  CDS_List list;
  // one entry of kind 0x80000000: a map mark naming map 0
  ASSERT_TRUE(list.ReadFromString("2D010000010000000000008000000000000000000000", false));
  ASSERT_EQ(list.Size(), 1);
  EXPECT_EQ(list.GetValue(0)->kind, static_cast<uint32_t>(KIND_REAL));
  list.Clear();
  EXPECT_TRUE(Ds_Exists(victim, DS_KIND_MAP));
}

// A null names nothing, so it travels as its kind word alone and comes back
// null; kinds that would point at something come back undefined.
TEST_F(DsText, NullComesBackNull) {
  CDS_List list;
  RValue null = MakeUndefined();
  null.kind = KIND_NULL;
  list.Add(&null);
  const std::string text = list.WriteToString();
  EXPECT_EQ(text,
            "2D01000001000000"
            "0C000000");
  CDS_List back;
  ASSERT_TRUE(back.ReadFromString(text.c_str(), false));
  EXPECT_EQ(back.GetValue(0)->kind, static_cast<uint32_t>(KIND_NULL));
  ASSERT_TRUE(
      back.ReadFromString("2D01000002000000"
                          "0C000000"
                          "06000000",
                          false));
  ASSERT_EQ(back.Size(), 2);
  EXPECT_EQ(back.GetValue(0)->kind, static_cast<uint32_t>(KIND_NULL));
  EXPECT_EQ(back.GetValue(1)->kind, static_cast<uint32_t>(KIND_UNDEFINED));  // an object
}

TEST_F(DsText, DeepArrayNestingIsRefused) {
  std::string text = "2D01000001000000";
  for (int i = 0; i < 100; ++i) text += "020000000100000001000000";  // array, 1 row, 1 element
  text += "0000000000000000000000000000";
  CDS_List list;
  RValue keep = MakeReal(4);
  list.Add(&keep);
  EXPECT_FALSE(list.ReadFromString(text.c_str(), false));
  EXPECT_EQ(list.Size(), 1);  // nothing lost
  EXPECT_EQ(list.GetValue(0)->real, 4.0);
}

TEST_F(DsText, QueueTextsWithImpossiblePositionsAreRefused) {
  CDS_Queue q;
  // tail 5, head 0, but only 1 slot
  EXPECT_FALSE(q.ReadFromString("C9000000050000000000000001000000000000000000000000000000", false));
  // head after tail
  EXPECT_FALSE(q.ReadFromString("C9000000000000000100000000000000", false));
  EXPECT_TRUE(q.Empty());
}

TEST_F(DsText, GridTextsMustHoldTheirCells) {
  CDS_Grid g(4, 4);
  EXPECT_FALSE(g.ReadFromString("59020000FFFFFF7FFFFFFF7F", false));
  EXPECT_EQ(g.Width(), 4);
  ASSERT_TRUE(
      g.ReadFromString("59020000010000000100000000000000"
                       "0000000000000000",
                       false));
  EXPECT_EQ(g.Width(), 1);
  EXPECT_EQ(g.Height(), 1);
}
