// Code listings, source lines, the verifier and the object collector.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runner/core/call_state.h"
#include "runner/vm/bytecode.h"
#include "runner/vm/gc.h"
#include "runner/vm/listing.h"
#include "runner/vm/verifier.h"
#include "runner/vm/vm_internal.h"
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

// The opcode table: handler, opcode bytes and mnemonic of each instruction,
// as the instruction set lists them; every other byte is "unknown".
TEST(InstructionSet, OpcodeTable) {
  const struct {
    int handler;
    std::vector<uint8_t> bytes;
    const char* mnemonic;
  } table[] = {{0, {0xC0}, "push"},     {0, {0x80}, "pushv"},   {1, {0xC1}, "push.l"}, {2, {0xC2}, "push.g"},
               {3, {0xC3}, "push.b"},   {4, {0x84}, "push.i"},  {5, {0x45}, "pop"},    {5, {0x05}, "popv"},
               {6, {0x86}, "dup"},      {7, {0x07}, "conv"},    {8, {0x08}, "mul"},    {9, {0x09}, "div"},
               {10, {0x0A}, "rem"},     {11, {0x0B}, "mod"},    {12, {0x0C}, "add"},   {13, {0x0D}, "sub"},
               {14, {0x0E}, "and"},     {15, {0x0F}, "or"},     {16, {0x10}, "xor"},   {17, {0x11}, "neg"},
               {18, {0x12}, "not"},     {19, {0x13}, "shl"},    {20, {0x14}, "shr"},   {21, {0x15}, "set"},
               {22, {0xB6}, "b"},       {23, {0xB7}, "bt"},     {24, {0xB8}, "bf"},    {25, {0xD9, 0x99}, "call"},
               {26, {0xBA}, "pushenv"}, {27, {0xBB}, "popenv"}, {28, {0x9C}, "ret"},   {29, {0x9D}, "exit"},
               {30, {0x9E}, "popz"},    {31, {0xFF}, "break"}};
  std::set<int> named;
  for (const auto& row : table) {
    for (uint8_t byte : row.bytes) {
      EXPECT_STREQ(VM_OpcodeName(byte), row.mnemonic) << int{byte};
      EXPECT_EQ(vm::HandlerOf(uint32_t{byte} << 24), row.handler) << row.mnemonic;
      named.insert(byte);
    }
  }
  for (int byte = 0; byte < 256; ++byte) {
    if (!named.contains(byte)) {
      EXPECT_STREQ(VM_OpcodeName(static_cast<uint8_t>(byte)), "unknown") << byte;
    }
  }
  // popz and break share one routine.
  EXPECT_EQ(VM_HandlerTable[30], VM_HandlerTable[31]);
}

// The routines that stand at the handler numbers named after them in the
// opcode table (the others are held by the push, pop and branch test beside
// the variables): the operators, call, ret, exit, and popz with break.
TEST(InstructionSet, OperatorCallAndReturnRoutinesStandAtTheirNumbers) {
  const struct {
    int handler;
    VMHandler routine;
    const char* name;
  } table[] = {{3, DoPushBuiltin, "DoPushBuiltin"},
               {7, DoConv, "DoConv"},
               {8, DoMul, "DoMul"},
               {9, DoDiv, "DoDiv"},
               {10, DoRem, "DoRem"},
               {11, DoMod, "DoMod"},
               {12, DoAdd, "DoAdd"},
               {13, DoSub, "DoSub"},
               {14, DoAnd, "DoAnd"},
               {15, DoOr, "DoOr"},
               {16, DoXor, "DoXor"},
               {17, DoNeg, "DoNeg"},
               {18, DoNot, "DoNot"},
               {19, DoShl, "DoShl"},
               {20, DoShr, "DoShr"},
               {21, DoSet, "DoSet"},
               {25, DoCall, "DoCall"},
               {28, DoRet, "DoRet"},
               {29, DoExit, "DoExit"},
               {30, DoPopNull, "DoPopNull"},
               {31, DoPopNull, "DoPopNull"}};
  for (const auto& row : table) EXPECT_EQ(VM_HandlerTable[row.handler], row.routine) << row.handler << " " << row.name;
}

// The data types: suffix, size as a stack item, operand size; codes 8 to 14
// have none of them.
TEST(InstructionSet, DataTypes) {
  const struct {
    int code;
    const char* suffix;
    int stack, operand;
  } table[] = {{0, ".d", 8, 8},  {1, ".f", 4, 4}, {2, ".i", 4, 4},  {3, ".l", 8, 8}, {4, ".b", 4, 4},
               {5, ".v", 16, 4}, {6, ".s", 4, 4}, {7, ".ds", 0, 4}, {15, ".e", 0, 0}};
  for (const auto& t : table) {
    EXPECT_STREQ(VM_TypeSuffix(static_cast<uint8_t>(t.code)), t.suffix) << t.code;
    EXPECT_EQ(vm::VM_StackTypeSize(static_cast<uint32_t>(t.code)), t.stack) << t.code;
    EXPECT_EQ(vm::Code_GetTypeSize(static_cast<uint32_t>(t.code)), t.operand) << t.code;
  }
  for (int code = 8; code <= 14; ++code) {
    EXPECT_STREQ(VM_TypeSuffix(static_cast<uint8_t>(code)), "") << code;
    EXPECT_EQ(vm::VM_StackTypeSize(static_cast<uint32_t>(code)), 0) << code;
    EXPECT_EQ(vm::Code_GetTypeSize(static_cast<uint32_t>(code)), 0) << code;
  }
  EXPECT_EQ(vm::Code_GetTypeSize(0x10 | 3), 8);  // only the low four bits are read
}

// An operand follows only with bit 30, and then only for a type with an
// operand size; a branch counts words from the branch itself.
TEST(InstructionSet, LengthsAndBranchTargets) {
  EXPECT_EQ(vm::InstructionLength(0x0C000000u), 4u);   // add.d.d: two types, no operand
  EXPECT_EQ(vm::InstructionLength(0xC0000000u), 12u);  // push.d and its double
  EXPECT_EQ(vm::InstructionLength(0x80000000u), 4u);   // pushv: same types, bit 30 clear
  EXPECT_EQ(vm::InstructionLength(0xFFFF0000u), 4u);   // the breakpoint word: type 15 has no operand
  for (uint32_t type = 8; type <= 14; ++type) {
    EXPECT_EQ(vm::InstructionLength(0xC0000000u | type << 16), 4u) << type;
  }
  for (const auto& [count, target] : std::vector<std::pair<int32_t, int32_t>>{{-1, 8}, {0, 12}, {1, 16}}) {
    Asm a;
    a.Emit32(0).Emit32(0).Emit32(0).BranchCount(op::kB, count);
    char expected[16];
    std::snprintf(expected, sizeof expected, "0x%08x\n", target);
    const std::string line = ListOne(a, 12);
    EXPECT_EQ(line.substr(46), expected) << count;
  }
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

// The layout counts each type suffix as two columns, so the three of ".ds"
// push the operand one column further.
TEST_F(Listing, ADebugStringSuffixPushesTheOperandOneColumnOn) {
  Asm a;
  a.Emit32(0xC0070000u).Emit32(0);  // push.ds of debugger string 0
  const std::string line = ListOne(a, 0);
  ASSERT_GT(line.size(), 48u);
  EXPECT_EQ(line.substr(0, 47), "00000000 : 000007c000000000         push.ds    ");
  EXPECT_EQ(line[47], '"');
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

// -trace writes a line for every run and one for every script call, also a
// call of a script whose code is empty (it returns 0 at once all the same).
TEST_F(Listing, TraceNamesEveryRunAndEveryScriptCall) {
  Asm empty;
  const int32_t e = AddScript(empty, "scr_empty");
  Asm callee;
  callee.PushD(2).Conv(D, V).Ret(V);
  const int32_t c = AddScript(callee, "scr_two");
  Asm a;
  a.Call(kVarBase + e, 0).PopZ(V).Call(kVarBase + c, 0).Ret(V);
  CaptureConsole console;
  tagIConsole* const saved = g_Console.debug;
  g_Console.debug = &console;
  g_CodeOptions.trace = true;
  const double result = RunReal(a);
  g_CodeOptions.trace = false;
  g_Console.debug = saved;
  EXPECT_EQ(result, 2);
  EXPECT_EQ(console.text, "script = test_code\nscript call = scr_empty\nscript call = scr_two\n");
  EXPECT_EQ(OnlyError(), "");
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

  // A value set from the record it holds alone keeps the text: the copy is
  // made before the old record goes.
  RefString* held = RefString_CreateSized(5);
  std::memcpy(held->text, "sel\0f", 5);
  RValue own = MakeUndefined();
  own.str = held;
  own.kind = KIND_STRING;
  RValue_SetFromStringRecord(&own, held);
  EXPECT_EQ(own.kind, static_cast<uint32_t>(KIND_STRING));
  EXPECT_EQ(own.str->references, 1);
  EXPECT_EQ(std::string(own.str->text, own.str->length), std::string("sel\0f", 5));
  RValue_Release(&own);
}

}  // namespace
}  // namespace vmtest
