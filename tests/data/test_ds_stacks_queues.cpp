// Stacks and queues.
#include <vector>

#include "ds_test_util.h"
#include "runner/data/ds_stream.h"

using DsStackQueue = DsTest;

TEST_F(DsStackQueue, StackIsLastInFirstOut) {
  CDS_Stack s;
  for (double d : {1.0, 2.0, 3.0}) {
    RValue v = MakeReal(d);
    s.Push(&v);
  }
  EXPECT_EQ(s.Top()->real, 3.0);
  EXPECT_EQ(s.Pop()->real, 3.0);
  EXPECT_EQ(s.Pop()->real, 2.0);
  EXPECT_EQ(s.Pop()->real, 1.0);
  EXPECT_EQ(s.Pop(), nullptr);
  EXPECT_EQ(s.Top(), nullptr);
  RValue v = MakeReal(0);
  for (int i = 0; i < 17; ++i) s.Push(&v);
  EXPECT_EQ(s.Capacity(), 32);
  s.Clear();
  EXPECT_EQ(s.Capacity(), 0);
}

TEST_F(DsStackQueue, QueueMovesLiveValuesToTheFront) {
  CDS_Queue q;
  for (int i = 1; i <= 20; ++i) {
    RValue v = MakeReal(i);
    q.Enqueue(&v);
  }
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(q.Dequeue()->real, i);
  EXPECT_EQ(q.HeadPos(), 16);
  EXPECT_EQ(q.Dequeue()->real, 17.0);  // handed out correctly while the rest moves
  EXPECT_EQ(q.HeadPos(), 0);
  EXPECT_EQ(q.TailPos(), 3);
  EXPECT_EQ(q.Head()->real, 18.0);
  EXPECT_EQ(q.Tail()->real, 20.0);

  CDS_Queue long40;
  for (int i = 1; i <= 40; ++i) {
    RValue v = MakeReal(i);
    long40.Enqueue(&v);
  }
  for (int i = 1; i <= 20; ++i) long40.Dequeue();
  EXPECT_EQ(long40.HeadPos(), 20);  // 20 is not more than half of 40
  EXPECT_EQ(long40.Dequeue()->real, 21.0);
  EXPECT_EQ(long40.HeadPos(), 0);
  EXPECT_EQ(long40.Size(), 19);
}

TEST_F(DsStackQueue, CopiesAreIndependent) {
  CDS_Queue q;
  for (int i = 0; i < 16; ++i) {  // tail equals the capacity
    RValue v = MakeReal(i);
    q.Enqueue(&v);
  }
  CDS_Queue copy;
  copy.Assign(q);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(copy.Dequeue()->real, i);
  EXPECT_TRUE(copy.Empty());
  EXPECT_EQ(q.Size(), 16);

  CDS_Stack s, t;
  RValue text = MakeUndefined();
  RValue_SetString(&text, "x");
  s.Push(&text);
  t.Assign(s);
  s.Clear();
  EXPECT_EQ(TextOf(t.Top()), "x");
  RValue_Release(&text);
}

// A queue's text holds every slot up to its capacity, dead ones included. A
// copy from a smaller queue and a clear release only the slots up to the
// capacity; slots past it keep their values and show again once the queue
// grows over them (the array itself never shrinks).
TEST_F(DsStackQueue, SlotsPastTheCapacityKeepTheirValues) {
  // The text of a queue with head 0 whose slots hold these reals.
  auto text = [](uint32_t tail, const std::vector<double>& slots) {
    DsStreamWriter out;
    for (uint32_t word : {201u, tail, 0u, static_cast<uint32_t>(slots.size())}) out.WriteU32(word);
    for (double d : slots) {
      RValue v = MakeReal(d);
      DsWriteValue(out, &v);
    }
    return out.ToHex();
  };
  auto run = [](std::vector<double>* slots, int first, int last) {
    for (int i = first; i <= last; ++i) slots->push_back(i);
  };
  CDS_Queue big, small;
  for (int i = 1; i <= 40; ++i) {  // capacity 48
    RValue v = MakeReal(i);
    big.Enqueue(&v);
  }
  RValue hundred = MakeReal(100);
  small.Enqueue(&hundred);  // capacity 16
  big.Assign(small);
  ASSERT_EQ(big.Capacity(), 16);
  for (int i = 200; i <= 215; ++i) {  // the last one grows the capacity to 32
    RValue v = MakeReal(i);
    big.Enqueue(&v);
  }
  ASSERT_EQ(big.Capacity(), 32);
  std::vector<double> slots{100};
  run(&slots, 200, 215);
  run(&slots, 18, 32);  // the values slots 17 .. 31 held before the copy
  EXPECT_EQ(big.WriteToString(), text(17, slots));

  // Clear releases slots 0 .. 31 only; 32 .. 39 still hold 33 .. 40.
  big.Clear();
  RValue seven = MakeReal(7);
  for (int i = 0; i < 33; ++i) big.Enqueue(&seven);  // capacity 48 again
  ASSERT_EQ(big.Capacity(), 48);
  slots.assign(33, 7);
  run(&slots, 34, 40);
  slots.resize(48, 0);  // never used
  EXPECT_EQ(big.WriteToString(), text(33, slots));
}
