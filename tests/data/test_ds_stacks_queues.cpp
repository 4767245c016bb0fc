// Stacks and queues.
#include "ds_test_util.h"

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
