// Functions of a shared library of our own, bound by name and called with
// script values: every argument shape, the script built-ins, unloading, "-ext",
// the runner routines a library may receive, and the libraries refused.
#include <filesystem>

#include "runner/data/ds.h"
#include "runner/net/async_requests.h"
#include "tests/services/services_fixture.h"

namespace {

namespace fs = std::filesystem;

class External : public ServicesTest {
 protected:
  int32_t Define(const char* name, std::vector<uint32_t> kinds, uint32_t result = kExternalReal,
                 const std::string& dll = "test_extension.so") {
    return External_Define(dll.c_str(), name, 0, static_cast<int32_t>(kinds.size()), kinds.data(), result);
  }
  // Calls and returns the result; texts come back as text, reals as "=<value>".
  std::string Invoke(int32_t index, std::vector<RValue> args) {
    RValue result = MakeUndefined();
    External_Call(index, static_cast<int32_t>(args.size()), args.data(), &result);
    std::string out = result.Kind() == KIND_STRING ? std::string(RValue_GetText(&result))
                                                   : "=" + std::to_string(result.real);
    RValue_Release(&result);
    for (RValue& a : args) RValue_Release(&a);
    return out;
  }
  static std::string R(double d) { return "=" + std::to_string(d); }
};

TEST_F(External, EveryShapeReceivesItsArgumentsInPlace) {
  const uint32_t T = kExternalText, D = kExternalReal;
  struct Case {
    const char* name;
    std::vector<uint32_t> kinds;
    uint32_t result;
    std::vector<RValue> args;
    std::string expected;
  };
  std::vector<Case> cases;
  cases.push_back({"zero_args", {}, D, {}, R(42)});
  cases.push_back({"add", {D, D}, D, {N(2), N(3.5)}, R(5.5)});
  cases.push_back({"text_length", {T}, D, {S("h\xC3\xA9llo")}, R(6)});
  cases.push_back({"mix4", {D, T, D, T}, D, {N(1), S("ab"), N(3), S("xyz")}, R(1233)});
  cases.push_back({"join", {T, T}, T, {S("left"), S("right")}, "left+right"});
  cases.push_back({"describe", {D, T}, T, {N(2.5), S("m")}, "2.5 m"});
  // A text the library returns as a null pointer is the empty string.
  cases.push_back({"null_text", {}, T, {}, ""});
  // A real where a text is expected arrives as a null pointer.
  cases.push_back({"text_length", {T}, D, {N(7)}, R(-1)});
  std::vector<RValue> sixteen;
  for (int i = 1; i <= 16; ++i) sixteen.push_back(N(i));
  cases.push_back({"sum16", Reals(16), D, sixteen, R(1496)});  // the sum of i * i
  cases.push_back({"reals5_text", Reals(5), T, {N(1), N(2), N(3), N(4), N(5)}, "1,2,3,4,5"});
  for (Case& c : cases) {
    const int32_t index = Define(c.name, c.kinds, c.result);
    ASSERT_GE(index, 0) << c.name;
    EXPECT_EQ(Invoke(index, std::move(c.args)), c.expected) << c.name;
  }
}

TEST_F(External, BindingRules) {
  // Too many arguments, or texts among more than four, are refused before
  // anything is loaded.
  EXPECT_EQ(Define("sum16", Reals(17)), -1);
  std::vector<uint32_t> fiveWithText = Reals(5);
  fiveWithText[3] = kExternalText;
  EXPECT_EQ(Define("reals5_text", fiveWithText), -1);
  EXPECT_EQ(External_Count(), 0);
  // Four texts and sixteen reals bind; a name the library lacks does not.
  EXPECT_GE(Define("join", {kExternalText, kExternalText, kExternalText, kExternalText}), 0);
  EXPECT_GE(Define("sum16", Reals(16)), 0);
  EXPECT_EQ(Define("no_such_function", Reals(1)), -1);
  EXPECT_EQ(External_Count(), 2);
}

TEST_F(External, WrongCountUnloadedLibraryAndExtCallNothing) {
  const int32_t counter = Define("count_call", {});
  ASSERT_GE(counter, 0);
  EXPECT_EQ(Invoke(counter, {}), R(1));
  EXPECT_EQ(Invoke(counter, {N(1)}), R(0));  // one argument too many: not called
  EXPECT_EQ(Invoke(99, {}), R(0));
  External_SetCallsOff(true);
  EXPECT_EQ(Invoke(counter, {}), R(0));
  External_SetCallsOff(false);
  EXPECT_EQ(Invoke(counter, {}), R(2));  // the two refused calls never reached the library

  // Two functions of one library share it; freeing it clears both.
  const int32_t add = Define("add", Reals(2));
  External_Free("test_extension.so");
  EXPECT_EQ(Invoke(counter, {}), R(0));
  EXPECT_EQ(Invoke(add, {N(1), N(1)}), R(0));
  // Defining again loads it afresh into a new entry.
  const int32_t again = Define("add", Reals(2));
  EXPECT_GT(again, add);
  EXPECT_EQ(Invoke(again, {N(1), N(1)}), R(2));
}

TEST_F(External, RegisterCallbacksHandsOverTheRunnerRoutines) {
  ASSERT_GE(Define("MyRegisterCallbacks", Reals(4)), 0);
  const int32_t count = Define("registered_count", {});
  EXPECT_EQ(Invoke(count, {}), R(1));  // called once, when bound

  // The library builds a map with the runner's routines and posts it.
  const int32_t raise = Define("raise_event", Reals(1));
  const std::string map = Invoke(raise, {N(70)});
  CDS_Map* m = DsGetMap(static_cast<int32_t>(std::stod(map.substr(1))));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Size(), 4);
  RValue key = MakeUndefined();
  RValue_SetString(&key, "name");
  ASSERT_NE(m->Find(&key), nullptr);
  EXPECT_STREQ(RValue_GetText(m->Find(&key)), "tester");
  RValue_SetString(&key, "score");
  EXPECT_EQ(m->Find(&key)->real, 7.5);
  RValue_Release(&key);
  ASSERT_NE(Async_Head(), nullptr);
  Async_Clear();
  Ds_DestroyAll();
}

TEST_F(External, LibrariesOutsideTheGameFolderAreRefused) {
  fs::copy_file(VELMORANT_TEST_EXTENSION, SavePath("sent.so"));
  fs::create_directories(area.root / "game" / "libs");
  fs::copy_file(VELMORANT_TEST_EXTENSION, area.root / "game" / "libs" / "inner.so");
  fs::create_symlink(SavePath("sent.so"), GamePath("link.so"));
  const struct {
    std::string dll;
    bool binds;
  } cases[] = {
      {"test_extension.so", true},
      {GamePath("test_extension.so"), true},  // absolute, inside the game folder
      {"libs/inner.so", true},
      {"test_extension.dll", true},       // a library named for another system: the .so of the same stem
      {VELMORANT_TEST_EXTENSION, false},  // absolute, outside the game folder
      {"libs/../test_extension.so", false},
      {"../save/sent.so", false},
      {SavePath("sent.so"), false},
      {"sent.so", false},  // only in the save area, which is never searched
      {"link.so", false},  // a link from the game folder into the save area
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Define("add", Reals(2), kExternalReal, c.dll) >= 0, c.binds) << c.dll;
  }
}

TEST_F(External, ScriptBuiltinsDefineAndCall) {
  using Args = std::vector<RValue>;
  // external_define(dll, name, calltype, restype, argnumber, argtypes...)
  CallResult define("external_define", Args{S("test_extension.so"), S("describe"), N(0), N(1), N(2), N(0), N(1)});
  const double id = define.Real();
  ASSERT_GE(id, 0);
  CallResult call("external_call", Args{N(id), N(4), S("kg")});
  EXPECT_EQ(call.Text(), "4 kg");
  CallResult define2("external_define2", Args{S("test_extension.so"), S("add"), N(0), N(0), N(0)});
  CallResult call2("external_call2", Args{N(define2.Real()), N(20), N(22)});
  EXPECT_EQ(call2.Real(), 42);
  CallResult define5("external_define5", Args{S("test_extension.so"), S("reals5_text"), N(1)});
  CallResult call5("external_call5", Args{N(define5.Real()), N(5), N(4), N(3), N(2), N(1)});
  EXPECT_EQ(call5.Text(), "5,4,3,2,1");
  // A refused library reports and gives -1.
  CallResult refused("external_define0", Args{S("../x.so"), S("zero_args"), N(0)});
  EXPECT_EQ(refused.Real(), -1);
  EXPECT_NE(Error_LastText().find("Error defining an external function."), std::string::npos);
  CallResult freed("external_free", Args{S("test_extension.so")});
  CallResult after("external_call2", Args{N(define2.Real()), N(20), N(22)});
  EXPECT_EQ(after.Real(), 0);
}

}  // namespace
