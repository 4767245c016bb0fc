// Code listings, source lines, the verifier and the object collector.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "runner/vm/gc.h"
#include "runner/vm/listing.h"
#include "runner/vm/verifier.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/world/object_base.h"
#include "tests/vm/vm_fixture.h"

namespace vmtest {
namespace {

class CaptureConsole : public tagIConsole {
 public:
  std::string text;
  void Output(const char* format, ...) override {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text += buffer;
  }
};

using Listing = VmTest;

std::string ListOne(const Asm& a, int32_t offset, int32_t* next = nullptr) {
  CaptureConsole console;
  const int32_t n = VM_ListInstruction("code", a.bytes.data(), a.Here(), offset, &console);
  if (next) *next = n;
  return console.text;
}

TEST_F(Listing, ColumnLayout) {
  Asm a;
  a.Emit32(0).Emit32(0).Emit32(0).Emit32(0).Emit32(0x0C000000);
  int32_t next = 0;
  EXPECT_EQ(ListOne(a, 16, &next), "00000010 : 0000000c                 add.d.d   \n");
  EXPECT_EQ(next, 20);
}

TEST_F(Listing, OperandsAndBranches) {
  Asm a;
  auto target = a.NewLabel();
  a.PushD(1.5);             // 0
  a.PushS(2);               // 12
  a.PushI(-3);              // 20
  a.Call(fSum, 2);          // 24
  a.PushSelf(0);            // 32
  a.Jmp(target);            // 40
  a.Break(0xFFFF);          // 44
  a.Bind(target).Op(0x77);  // 48
  struct Case {
    int32_t offset;
    const char* line;
  };
  const Case cases[] = {
      {0, "00000000 : 000000c0000000000000f83f push.d    1.500000\n"},
      {12, "0000000c : 000006c002000000         push.s    \"hello\"\n"},
      {20, "00000014 : fdff0284                 push.i.i  \n"},
      {24, "00000018 : 020002d901000000         call.i    t_sum\n"},
      {32, "00000020 : ffff05c0a08601a0         push.v    $hp$\n"},
      {40, "00000028 : 020000b6                 b         0x00000030\n"},
      {48, "00000030 : 00000077                 unknown   \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(ListOne(a, c.offset), c.line);
  }
}

TEST_F(Listing, ListingWalksTheWholeCode) {
  Asm a;
  a.PushD(1).Conv(D, V).Ret(V);
  VMBuffer buffer{a.bytes};
  CaptureConsole console;
  VM_ListCode("code", &buffer, &console);
  EXPECT_EQ(console.text,
            "00000000 : 000000c0000000000000f03f push.d    1.000000\n"
            "0000000c : 00005007                 conv.d.v  \n"
            "00000010 : 0000059c                 ret.v     \n");
}

TEST_F(Listing, SourceLines) {
  std::vector<uint8_t> table;
  auto pair = [&](int32_t code, int32_t position) {
    Asm t;
    t.EmitRaw(code).EmitRaw(position);
    return t.bytes;
  };
  struct Case {
    const char* source;
    int32_t position;
    int32_t line;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"first\nsecond\nthird", 2, 1, nullptr, "first"},
      {"first\nsecond\nthird", 15, 3, nullptr, "third"},
      {"a\n#line foo 10\nb\nc", 17, 11, "foo", "c"},
      {"a\n#line foo 10\nb\nc", 15, 10, "foo", "b"},
      {"one\r\ntwo", 99, 2, nullptr, "two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::vector<uint8_t> bytes = pair(0, c.position);
    char* name = nullptr;
    EXPECT_EQ(Code_FindLineDirective(bytes.data(), c.source, &name), c.line);
    if (c.name) {
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(name, c.name);
    } else {
      EXPECT_EQ(name, nullptr);
    }
    std::free(name);
    EXPECT_STREQ(DebugInfo_GetSourceLine(bytes.data(), c.source), c.text);
  }
  EXPECT_EQ(Code_FindLineDirective(nullptr, "x", nullptr), -1);
  EXPECT_STREQ(DebugInfo_GetSourceLine(nullptr, "x"), "<unknown source line>");

  const std::string longLine(400, 'x');
  const std::vector<uint8_t> bytes = pair(0, 10);
  EXPECT_EQ(std::string(DebugInfo_GetSourceLine(bytes.data(), longLine.c_str())), longLine.substr(0, 255));
}

TEST_F(Listing, LineTableLookup) {
  Asm t;
  t.EmitRaw(int32_t(0))
      .EmitRaw(int32_t(0))
      .EmitRaw(int32_t(8))
      .EmitRaw(int32_t(6))
      .EmitRaw(int32_t(20))
      .EmitRaw(int32_t(13));
  VMBuffer table{t.bytes};
  EXPECT_EQ(DebugInfo_FindLineEntry(&table, 4), table.Data());
  EXPECT_EQ(DebugInfo_FindLineEntry(&table, 8), table.Data() + 8);
  EXPECT_EQ(DebugInfo_FindLineEntry(&table, 100), table.Data() + 16);
  EXPECT_EQ(DebugInfo_FindLineEntry(nullptr, 0), nullptr);
  Asm late;
  late.EmitRaw(int32_t(8)).EmitRaw(int32_t(0));
  VMBuffer lateTable{late.bytes};
  EXPECT_EQ(DebugInfo_FindLineEntry(&lateTable, 4), nullptr);
}

TEST(Verifier, AcceptsWellFormedCode) {
  Asm a;
  auto loop = a.NewLabel();
  auto end = a.NewLabel();
  a.Bind(loop).PushS(1).PopZ(S).PushI(1).Bt(end).Jmp(loop).Bind(end).Call(3, 0).PopZ(V);
  VMVerifyLimits limits;
  limits.strings = 2;
  limits.functions = 4;
  std::string error;
  EXPECT_TRUE(VM_VerifyCode(a.bytes.data(), a.Here(), 0, limits, &error)) << error;
}

TEST(Verifier, RefusesMalformedCode) {
  VMVerifyLimits limits;
  limits.strings = 2;
  limits.functions = 4;
  limits.scripts = 1;
  limits.locals = 3;
  struct Case {
    const char* what;
    std::function<void(Asm&)> code;
    int32_t entry;
    const char* fragment;
  };
  const Case cases[] = {
      {"odd length", [](Asm& a) { a.Emit32(Word(op::kPushI, I, 0, 0)).bytes.push_back(0); }, 0, "whole number"},
      {"cut operand", [](Asm& a) { a.Emit32(Word(op::kPush, D, 0, 0)).Emit32(0); }, 0, "past the end"},
      {"unknown opcode", [](Asm& a) { a.Emit32(0x77000000); }, 0, "unknown instruction"},
      {"branch before the start", [](Asm& a) { a.BranchCount(op::kB, -1); }, 0, "branch target"},
      {"branch past the end", [](Asm& a) { a.BranchCount(op::kB, 2); }, 0, "branch target"},
      {"branch into an operand", [](Asm& a) { a.BranchCount(op::kB, 2).PushD(1); }, 0, "branch target"},
      {"string index", [](Asm& a) { a.PushS(2); }, 0, "string 2"},
      {"negative built-in", [](Asm& a) { a.Call(-1, 0); }, 0, "function id -1"},
      {"unknown built-in", [](Asm& a) { a.Call(4, 0); }, 0, "function id 4"},
      {"unknown script", [](Asm& a) { a.Call(100001, 0); }, 0, "function id 100001"},
      {"local slot", [](Asm& a) { a.PushLocal(3); }, 0, "out of range"},
      {"local push without its operand", [](Asm& a) { a.Emit32(Word(op::kPushLoc, E, 0, 0)); }, 0,
       "push.l without its operand"},
      {"push without its operand", [](Asm& a) { a.Emit32(Word(op::kPushV, D, 0, 0)); }, 0, "pushv without its operand"},
      {"entry not aligned", [](Asm& a) { a.PushI(1); }, 2, "entry offset"},
      {"entry inside an operand", [](Asm& a) { a.PushD(1); }, 4, "entry offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Asm a;
    c.code(a);
    std::string error;
    EXPECT_FALSE(VM_VerifyCode(a.bytes.data(), a.Here(), c.entry, limits, &error));
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
}

TEST(Collector, FreesWhatNothingReaches) {
  g_VMGame.objectModel.enabled = false;
  VXObjectBase* global = VXObjectBase::Allocate(2);
  Variable_Global_SetObject(global);
  VXObjectBase* kept = VXObjectBase::Allocate(1);
  VXObjectBase* cycleA = VXObjectBase::Allocate(1);
  VXObjectBase* cycleB = VXObjectBase::Allocate(1);
  auto link = [](VXObjectBase* from, VXObjectBase* to) {
    from->slots[0].obj = to;
    from->slots[0].flags = 0;
    from->slots[0].kind = KIND_OBJECT;
  };
  link(cycleA, cycleB);
  link(cycleB, cycleA);
  link(global, kept);
  link(kept, kept);
  EXPECT_FALSE(GC_Collect(nullptr)) << "does nothing without the object model";
  EXPECT_GE(cycleA->tableIndex, 0);

  g_VMGame.objectModel.enabled = true;
  EXPECT_TRUE(GC_Collect(cycleA));
  EXPECT_FALSE(GC_Collect(kept));
  EXPECT_GE(cycleA->tableIndex, 0) << "a query frees nothing";
  GC_Collect(nullptr);
  EXPECT_EQ(cycleA->tableIndex, -1);
  EXPECT_EQ(cycleB->tableIndex, -1);
  EXPECT_GE(kept->tableIndex, 0);
  EXPECT_GE(global->tableIndex, 0);

  // A cycle hung on a global survives.
  VXObjectBase* c1 = VXObjectBase::Allocate(1);
  VXObjectBase* c2 = VXObjectBase::Allocate(1);
  link(c1, c2);
  link(c2, c1);
  global->slots[1].obj = c1;
  global->slots[1].flags = 0;
  global->slots[1].kind = KIND_OBJECT;
  GC_Collect(nullptr);
  EXPECT_GE(c1->tableIndex, 0);
  EXPECT_GE(c2->tableIndex, 0);

  // Instances are roots: what only an instance reaches survives too.
  VXObjectBase* instance = VXObjectBase::Allocate(1);
  instance->kind = kObjectKindInstance;
  VXObjectBase* rooted = VXObjectBase::Allocate(0);
  link(instance, rooted);
  GC_Collect(nullptr);
  EXPECT_GE(instance->tableIndex, 0);
  EXPECT_GE(rooted->tableIndex, 0);
  instance->slots[0] = MakeUndefined();
  GC_Collect(nullptr);
  EXPECT_EQ(rooted->tableIndex, -1);
  EXPECT_GE(instance->tableIndex, 0) << "rooms free their instances";

  g_VMGame.objectModel.enabled = false;
  Variable_Global_SetObject(nullptr);
  for (VXObjectBase* o : {global, kept, c1, c2, instance}) {
    o->ReleaseSlots();
    VXObjectBase::Free(o);
  }
  VXObjectBase::FreePool();
}

TEST(Strings, RecordHelpers) {
  RefString* none = RefString_Create(nullptr);
  EXPECT_EQ(none->text, nullptr);
  EXPECT_EQ(none->length, 0u);
  EXPECT_EQ(none->references, 1);
  RefString_Release(none);

  RefString* caption = RefString_Create("score");
  RValue a = MakeUndefined();
  RValue b = MakeUndefined();
  RValue_SetFromStringRecord(&a, caption);
  RValue_SetFromStringRecord(&b, caption);
  EXPECT_NE(a.str, b.str);
  RValue_Release(&a);
  EXPECT_STREQ(b.str->text, "score");
  EXPECT_STREQ(caption->text, "score");
  RValue_Release(&b);
  RefString_Release(caption);
}

}  // namespace
}  // namespace vmtest
