// Bytecode chunks of a package: names bound through their reference chains,
// code blocks turned into code objects, malformed chunks refused.
#include "runner/vm/bytecode_package.h"
#include "tests/vm/vm_fixture.h"

namespace vmtest {
namespace {

// Builds a package image: texts, then a CODE chunk with one block, then VARI
// and FUNC chunks whose chains point into that block.
struct PackageBuilder {
  std::vector<uint8_t> bytes;
  BytecodeChunks chunks;

  uint32_t Text(const char* s) {
    const uint32_t at = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
    return at;
  }
  void Align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
  uint32_t U32(uint32_t v) {
    const uint32_t at = static_cast<uint32_t>(bytes.size());
    Asm a;
    a.EmitRaw(v);
    bytes.insert(bytes.end(), a.bytes.begin(), a.bytes.end());
    return at;
  }
  void Patch(uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
};

class Package : public VmTest {
 protected:
  PackageBuilder p;
  uint32_t codeStart = 0;         // package offset of the block's first instruction
  int32_t popAt = 0, pushAt = 0;  // the hp references, from the block's start
  uint32_t variCountsAt = 0;      // package offset of VARI's three counts

  // One block: self.hp = 2; return t_sum(self.hp, 3). The hp references and
  // the call hold chain distances, not ids.
  // With callArgs 1 the call gets self.hp alone.
  void Build(const char* functionName = "t_sum", int32_t firstHpOffset = 0, uint16_t callArgs = 2) {
    const uint32_t nameFn = p.Text(functionName);
    const uint32_t nameBlock = p.Text("scr_main");
    const uint32_t nameHp = p.Text("hp");
    p.Align();
    p.chunks.codeOffset = static_cast<uint32_t>(p.bytes.size());
    Asm code;
    // Arguments past the second lie deepest: the call's result stays 2 + 3.
    for (int k = 2; k < callArgs; ++k) code.PushD(100).Conv(D, V);
    code.PushD(2).Conv(D, V);
    popAt = code.Here();
    code.PopVar(V, V, kNoIndex | kSelectorInWord, -1);
    pushAt = code.Here();
    code.PushVar(kNoIndex | kSelectorInWord, -1);
    if (callArgs >= 2) code.PushD(3).Conv(D, V);
    const int32_t callAt = code.Here();
    code.Call(0, callArgs).Ret(V);
    // The pop's reference word holds the distance to the push.
    uint32_t ref;
    std::memcpy(&ref, &code.bytes[popAt + 4], 4);
    ref |= static_cast<uint32_t>(pushAt - popAt) & 0x0FFFFFFF;
    std::memcpy(&code.bytes[popAt + 4], &ref, 4);

    p.U32(1);
    const uint32_t entryOffsetAt = p.U32(0);
    const uint32_t entry = static_cast<uint32_t>(p.bytes.size());
    p.Patch(entryOffsetAt, entry);
    p.U32(nameBlock);
    p.U32(static_cast<uint32_t>(code.Here()));
    p.U32(4);  // four locals, no arguments
    p.U32(8);  // the code starts 8 bytes after this word
    p.U32(0);
    codeStart = static_cast<uint32_t>(p.bytes.size());
    p.bytes.insert(p.bytes.end(), code.bytes.begin(), code.bytes.end());
    p.chunks.codeLength = static_cast<uint32_t>(p.bytes.size()) - p.chunks.codeOffset;

    p.chunks.variOffset = static_cast<uint32_t>(p.bytes.size());
    variCountsAt = p.U32(0);
    p.U32(3);
    p.U32(4);
    p.U32(nameHp);
    p.U32(static_cast<uint32_t>(kVariKindInstance));
    p.U32(0);
    p.U32(2);
    p.U32(codeStart + static_cast<uint32_t>(popAt + firstHpOffset));
    p.chunks.variLength = static_cast<uint32_t>(p.bytes.size()) - p.chunks.variOffset;

    p.chunks.funcOffset = static_cast<uint32_t>(p.bytes.size());
    p.U32(1);
    p.U32(nameFn);
    p.U32(1);
    p.U32(codeStart + static_cast<uint32_t>(callAt));
    p.chunks.funcLength = static_cast<uint32_t>(p.bytes.size()) - p.chunks.funcOffset;
  }

  VMVerifyLimits Limits() {
    VMVerifyLimits limits;
    limits.functions = Function_Count();
    limits.strings = static_cast<int32_t>(strings.size());
    return limits;
  }
};

TEST_F(Package, BindsNamesAndRunsTheBlock) {
  Build();
  BytecodeProgram program;
  std::string error;
  ASSERT_TRUE(Bytecode_Load(p.bytes, p.chunks, Limits(), &program, &error)) << error;
  ASSERT_EQ(program.codes.size(), 1u);
  CCode* code = program.codes[0].get();
  EXPECT_STREQ(code->name, "scr_main");
  EXPECT_EQ(code->localsCount, 4);
  EXPECT_EQ(program.instanceCount, 3);
  RValue result = MakeUnset();
  VM::Exec(code, self.AsInstance(), other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(result.real, 5);
  EXPECT_EQ(self.slots[0].real, 2);
  Code_Variable_FreeNames();
}

// An instance count of 0 stands for 2; a chain may run backwards through the
// code; an id word of -6 binds the name as a built-in variable whatever the
// kind word says.
TEST_F(Package, VariCountsChainsAndBuiltinIds) {
  Build();
  p.Patch(variCountsAt + 4, 0);
  // The chain starts at the push and steps back to the pop.
  const uint32_t popRef = codeStart + static_cast<uint32_t>(popAt) + 4;
  const uint32_t pushRef = codeStart + static_cast<uint32_t>(pushAt) + 4;
  uint32_t word = 0;
  std::memcpy(&word, &p.bytes[popRef], 4);
  p.Patch(popRef, word & 0xF0000000u);
  std::memcpy(&word, &p.bytes[pushRef], 4);
  p.Patch(pushRef, (word & 0xF0000000u) | (static_cast<uint32_t>(popAt - pushAt) & 0x0FFFFFFFu));
  const uint32_t record = variCountsAt + 12;
  p.Patch(record + 16, pushRef - 4);
  BytecodeProgram program;
  std::string error;
  ASSERT_TRUE(Bytecode_Load(p.bytes, p.chunks, Limits(), &program, &error)) << error;
  EXPECT_EQ(program.instanceCount, 2);
  RValue result = MakeUnset();
  VM::Exec(program.codes[0].get(), self.AsInstance(), other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(OnlyError(), "");
  EXPECT_EQ(result.real, 5);
  EXPECT_EQ(self.slots[0].real, 2);
  Code_Variable_FreeNames();

  // The same record with the id word -6 and the instance kind: a built-in
  // variable, which "hp" is not, so the name cannot be bound.
  p = PackageBuilder{};
  Build();
  p.Patch(variCountsAt + 12 + 8, static_cast<uint32_t>(kVariKindBuiltin));
  BytecodeProgram refused;
  EXPECT_FALSE(Bytecode_Load(p.bytes, p.chunks, Limits(), &refused, &error));
  EXPECT_EQ(error, "Error on load\nUnable to find variable hp\n");
  Code_Variable_FreeNames();
}

// The loader's limits check argument counts: a package that gives a
// fixed-count built-in fewer arguments than it takes never loads; more load.
TEST_F(Package, RefusesTooFewArgumentsForAFixedCountBuiltin) {
  Function_Add(
      "t_two",
      [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
        *result = MakeReal(args[0].real + args[1].real);
      },
      2, false);
  struct Case {
    uint16_t callArgs;
    const char* error;  // null: loads
  };
  const Case cases[] = {{1, "call of t_two with 1 arguments, which takes 2"}, {2, nullptr}, {3, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callArgs);
    p = PackageBuilder{};
    Build("t_two", 0, c.callArgs);
    VMVerifyLimits limits = Limits();
    limits.builtinArgCounts = true;
    BytecodeProgram program;
    std::string error;
    EXPECT_EQ(Bytecode_Load(p.bytes, p.chunks, limits, &program, &error), c.error == nullptr) << error;
    if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_TRUE(program.codes.empty());
    } else {
      ASSERT_EQ(program.codes.size(), 1u);
      RValue result = MakeUnset();
      VM::Exec(program.codes[0].get(), self.AsInstance(), other.AsInstance(), &result, nullptr, 0, nullptr, 0, nullptr);
      EXPECT_EQ(result.real, 5);
    }
    Code_Variable_FreeNames();
  }
}

TEST_F(Package, RefusesWhatCannotBeBound) {
  {
    SCOPED_TRACE("unknown function");
    Build("no_such_function");
    BytecodeProgram program;
    std::string error;
    EXPECT_FALSE(Bytecode_Load(p.bytes, p.chunks, Limits(), &program, &error));
    EXPECT_EQ(error, "Error on load\nUnable to find function no_such_function\n");
    EXPECT_TRUE(program.codes.empty());
  }
  {
    SCOPED_TRACE("chain outside the code");
    p = PackageBuilder{};
    Build("t_sum", 2);  // misaligned first occurrence
    BytecodeProgram program;
    std::string error;
    EXPECT_FALSE(Bytecode_Load(p.bytes, p.chunks, Limits(), &program, &error));
    EXPECT_NE(error.find("reference chain of hp"), std::string::npos) << error;
  }
  {
    SCOPED_TRACE("entry outside the chunk");
    p = PackageBuilder{};
    Build();
    p.Patch(p.chunks.codeOffset + 4, 0xFFFFFF00u);
    BytecodeProgram program;
    std::string error;
    EXPECT_FALSE(Bytecode_Load(p.bytes, p.chunks, Limits(), &program, &error));
    EXPECT_NE(error.find("lies outside the chunk"), std::string::npos) << error;
  }
  {
    SCOPED_TRACE("chunk past the package");
    p = PackageBuilder{};
    Build();
    p.chunks.funcLength = 4096;
    BytecodeProgram program;
    std::string error;
    EXPECT_FALSE(Bytecode_Load(p.bytes, p.chunks, Limits(), &program, &error));
    EXPECT_NE(error.find("outside the package"), std::string::npos) << error;
  }
  Code_Variable_FreeNames();
}

// The local-name table after FUNC's records names the locals of the code
// entries; every word of it is checked against the chunk and the package.
TEST_F(Package, LocalNamesAreLoadedAndChecked) {
  struct Case {
    const char* shape;
    // The table's words; N stands for the text "counter", B for "scr_main".
    std::vector<int64_t> words;
    const char* error;  // null: loads
  };
  constexpr int64_t N = -1, B = -2;
  const Case cases[] = {
      {"two locals, the second unnamed", {1, 2, B, 0, N, 1, 0}, nullptr},
      {"no entries", {0}, nullptr},
      {"a count past the chunk", {1, 3, B, 0, N}, "FUNC: local-name entry 0 names more locals than the chunk holds"},
      {"an entry cut short", {2, 1, B, 0, N, 1}, "FUNC: local-name entry 1 runs past the chunk"},
      {"a code name past the package", {1, 1, 0x7FFFFFF0, 0, N}, "the code name lies outside the package"},
      {"a local name past the package", {1, 1, B, 0, 0x7FFFFFF0}, "a local name lies outside the package"},
      // The k-th pair names local k, whatever its slot word holds.
      {"a slot word past the count", {1, 1, B, 5, N}, nullptr},
      {"slot words in another order", {1, 2, B, 1, N, 0, 0}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    p = PackageBuilder{};
    p.Text("-");  // a name offset of 0 names nothing
    const uint32_t counter = p.Text("counter");
    const uint32_t block = p.Text("scr_main");
    p.Align();
    Build();
    for (int64_t w : c.words) p.U32(w == N ? counter : w == B ? block : static_cast<uint32_t>(w));
    p.chunks.funcLength = static_cast<uint32_t>(p.bytes.size()) - p.chunks.funcOffset;
    BytecodeProgram program;
    std::string error;
    EXPECT_EQ(Bytecode_Load(p.bytes, p.chunks, Limits(), &program, &error), c.error == nullptr) << error;
    if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_TRUE(program.codes.empty());
    } else if (c.words.size() > 1) {
      EXPECT_STREQ(Code_Variable_GetName("scr_main", kVariKindLocal, kGameVariableIdBase), "counter");
      EXPECT_STREQ(Code_Variable_GetName("scr_main", kVariKindOuterLocal, kGameVariableIdBase), "counter");
      EXPECT_STREQ(Code_Variable_GetName("scr_main", kVariKindLocal, kGameVariableIdBase + 1), "<unknown variable>");
      EXPECT_STREQ(Code_Variable_GetName("scr_other", kVariKindLocal, kGameVariableIdBase), "<unknown variable>");
    }
    Code_Variable_FreeNames();
  }
}

TEST(OldFormat, OpcodesAreRenumbered) {
  Asm a;
  a.Emit32(0x14000000);                      // old compare, kind 4
  a.Emit32(0x41000000 | 0x20000).Emit32(7);  // old pop (1) with an .i operand
  a.Emit32(0x1F000000);                      // old 31 stays break
  Code_ConvertOldOpcodes(a.bytes.data(), static_cast<uint32_t>(a.bytes.size()));
  uint32_t w[4];
  std::memcpy(w, a.bytes.data(), sizeof w);
  EXPECT_EQ(w[0], 0x15000400u);
  EXPECT_EQ(w[1], 0x45020000u);
  EXPECT_EQ(w[2], 7u);
  EXPECT_EQ(w[3], 0x1F000000u);
}

// Every old opcode (and the same with bits 5-7 of its byte set, which the
// renumbering ignores) against the new opcode the old layout stands for.
TEST(OldFormat, EveryOldOpcodeHasItsNewNumber) {
  static constexpr uint8_t kNew[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                       20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
  for (uint32_t high : {0u, 0x20u, 0xE0u}) {
    for (uint32_t old = 0; old < 32; ++old) {
      SCOPED_TRACE(testing::Message() << "opcode byte " << (high | old));
      const uint32_t b = high | old;
      uint32_t word = (b << 24) | 0x00050000u | 0x1234u;  // a .v first type and an immediate
      uint8_t bytes[4];
      std::memcpy(bytes, &word, 4);
      Code_ConvertOldOpcodes(bytes, 4);
      std::memcpy(&word, bytes, 4);
      EXPECT_EQ((word >> 24) & 0x1F, kNew[old]);
      EXPECT_EQ(word >> 29, b >> 5);  // bits 29-31 kept
      EXPECT_EQ((word >> 16) & 0xFF, 0x05u);
      // A compare takes its kind from the old opcode: 17 to 22 give 1 to 6.
      const uint32_t middle = kNew[old] == 21 ? ((b - 16) & 0xFF) : 0x12u;
      EXPECT_EQ((word >> 8) & 0xFF, middle);
      EXPECT_EQ(word & 0xFF, 0x34u);
    }
  }
}

}  // namespace
}  // namespace vmtest
