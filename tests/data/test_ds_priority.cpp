// Priority queues: ties, removal moves and kinds.
#include "ds_test_util.h"

using DsPriority = DsTest;

namespace {

// Only the text value is released here; the priority is a plain real and holds nothing to free.
void Add(CDS_Priority& p, const char* value, double priority) {
  RValue v = Str(value), pr = MakeReal(priority);
  p.Add(&v, &pr);
  RValue_Release(&v);
}

}  // namespace

TEST_F(DsPriority, FirstEntryWinsTiesAndRemovalMovesTheLast) {
  CDS_Priority p;
  Add(p, "a", 5);
  Add(p, "b", 1);
  Add(p, "c", 1);
  EXPECT_EQ(TextOf(p.FindMin()), "b");
  RValue out = MakeUndefined();
  p.DeleteMin(&out);
  EXPECT_EQ(TextOf(&out), "b");
  p.DeleteMin(&out);
  EXPECT_EQ(TextOf(&out), "c");

  // The queue starts as x, y, z at indexes 0 to 2, so y wins the tie at 9 by standing before z.
  // Once x goes, z sits at index 0 ahead of y, and the same tie now falls to z.
  CDS_Priority q;
  Add(q, "x", 2);
  Add(q, "y", 9);
  Add(q, "z", 9);
  EXPECT_EQ(TextOf(q.FindMax()), "y");
  RValue x = Str("x");
  q.DeleteValue(&x);  // z moves into index 0
  EXPECT_EQ(TextOf(q.FindMax()), "z");
  RValue_Release(&x);
  RValue_Release(&out);
}

TEST_F(DsPriority, PrecisionKindsAndEmptyQueues) {
  CDS_Priority p;
  // The two priorities differ by 1e-9. An exact comparison would pick "second" as the smaller; a
  // tie leaves the entry added first.
  Add(p, "first", 1.000000001);
  Add(p, "second", 1);
  EXPECT_EQ(TextOf(p.FindMin()), "first");  // within the precision: a tie

  CDS_Priority mixed;
  Add(mixed, "a", 1);
  // A text priority ranks above a number from both ends: it is the maximum, and the real 1 stays
  // the minimum.
  RValue b = Str("b"), textPriority = Str("high");
  mixed.Add(&b, &textPriority);
  EXPECT_EQ(TextOf(mixed.FindMax()), "b");
  EXPECT_EQ(TextOf(mixed.FindMin()), "a");

  RValue absent = Str("none"), newPriority = MakeReal(3);
  // Changing the priority of a value that is not queued must not add it.
  mixed.ChangePriority(&absent, &newPriority);
  EXPECT_EQ(mixed.FindPriority(&absent), nullptr);
  mixed.ChangePriority(&b, &newPriority);
  EXPECT_EQ(mixed.FindPriority(&b)->real, 3.0);

  CDS_Priority empty;
  // Starting undefined shows that DeleteMax itself writes the real 0 when there is nothing to
  // remove.
  RValue out = MakeUndefined();
  empty.DeleteMax(&out);
  EXPECT_EQ(out.Kind(), static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(out.real, 0.0);
  EXPECT_EQ(empty.FindMin(), nullptr);
  for (RValue* r : {&b, &textPriority, &absent}) RValue_Release(r);
}

TEST_F(DsPriority, GrowthAndTextKeepOrder) {
  CDS_Priority p;
  for (int i = 0; i < 17; ++i) Add(p, "v", i % 3);
  EXPECT_EQ(p.Capacity(), 32);
  CDS_Priority back;
  // This entry has to vanish on reading: the size afterwards is 17, not 18.
  Add(back, "old", 0);
  ASSERT_TRUE(back.ReadFromString(p.WriteToString().c_str(), false));
  EXPECT_EQ(back.Size(), 17);
  EXPECT_EQ(back.WriteToString(), p.WriteToString());
  // The text of a queue without entries is valid input and empties the 17 held so far.
  ASSERT_TRUE(back.ReadFromString("F501000000000000", false));
  EXPECT_EQ(back.Size(), 0);
}
