// Extension package records, and packages read from a package file's EXTN
// chunk: prepared, bound to the test library, called by id, and their
// initialisation functions run at game start.
#include <cstring>

#include "runner/world/script_list.h"
#include "runner/services/extension.h"
#include "tests/services/services_fixture.h"
#include "tools/packer/package_writer.h"
#include "runner/core/core_host.h"

namespace {

TEST(ExtensionRecords, DefaultsAndArgumentTypeBounds) {
  CExtensionPackage p;
  ASSERT_NE(p.GetName(), nullptr);
  ASSERT_EQ(std::strncmp(p.GetName(), "temp", 4), 0);
  const int number = std::atoi(p.GetName() + 4);
  EXPECT_TRUE(number >= 0 && number <= 998) << p.GetName();
  EXPECT_EQ(p.GetFileCount(), 0);
  EXPECT_EQ(p.GetFile(0), nullptr);

  CExtensionFunction f;
  EXPECT_EQ(f.GetArgCount(), -1);
  EXPECT_EQ(f.GetReturnType(), kExtensionTypeReal);
  EXPECT_EQ(f.GetName(), nullptr);
  f.SetArgType(3, kExtensionTypeText);
  f.SetArgType(16, kExtensionTypeText);  // outside: ignored
  f.SetArgType(-1, kExtensionTypeText);
  for (int32_t i : {0, 15}) EXPECT_EQ(f.GetArgType(i), kExtensionTypeReal) << i;
  EXPECT_EQ(f.GetArgType(3), kExtensionTypeText);
  for (int32_t i : {16, -1, 1000}) EXPECT_EQ(f.GetArgType(i), kExtensionTypeReal) << i;
  f.SetName("x");
  f.SetName(nullptr);
  EXPECT_EQ(f.GetName(), nullptr);
}

TEST(ExtensionRecords, ResizingKeepsTheFrontAndDefaultsTheRest) {
  CExtensionFile file;
  file.SetFunctionCount(5);
  for (int32_t i = 0; i < 5; ++i) file.GetFunction(i)->SetName(("f" + std::to_string(i)).c_str());
  file.SetFunctionCount(2);
  EXPECT_EQ(file.GetFunctionCount(), 2);
  EXPECT_STREQ(file.GetFunction(1)->GetName(), "f1");
  EXPECT_EQ(file.GetFunction(2), nullptr);
  file.SetFunctionCount(4);
  EXPECT_STREQ(file.GetFunction(0)->GetName(), "f0");
  EXPECT_EQ(file.GetFunction(3)->GetName(), nullptr);
  EXPECT_EQ(file.GetFunction(3)->GetArgCount(), -1);
  file.SetFunctionCount(-5);
  EXPECT_EQ(file.GetFunctionCount(), 0);
  EXPECT_EQ(file.FunctionCapacity(), 0u);
  EXPECT_EQ(file.GetConstantCount(), 0);
}

TEST(ExtensionRecords, FindFunctionInFileOrder) {
  CExtensionPackage p;
  p.SetFileCount(2);
  p.GetFile(0)->SetFunctionCount(1);
  p.GetFile(0)->GetFunction(0)->SetName("Shared");
  p.GetFile(1)->SetFunctionCount(2);
  p.GetFile(1)->GetFunction(0)->SetName("MyFunc");
  p.GetFile(1)->GetFunction(1)->SetName("Shared");
  EXPECT_EQ(p.FindFunction("MyFunc"), p.GetFile(1)->GetFunction(0));
  EXPECT_EQ(p.FindFunction("Shared"), p.GetFile(0)->GetFunction(0));
  EXPECT_EQ(p.FindFunction("myfunc"), nullptr);
}

// A package file whose EXTN chunk lists the packages, read back as the
// runner reads it.
class ExtensionPackages : public ServicesTest {
 protected:
  static package::ExtensionFunction Fn(const char* name, int32_t id, const char* external, std::vector<uint32_t> args,
                                       uint32_t result = kExtensionTypeReal) {
    package::ExtensionFunction f;
    f.name = name;
    f.id = id;
    f.callKind = 12;
    f.resultType = result;
    f.externalName = external;
    f.argumentTypes = std::move(args);
    return f;
  }
  static package::Extension Package(const char* name, const char* file, uint32_t kind,
                                    std::vector<package::ExtensionFunction> functions, const char* init = "",
                                    const char* final = "") {
    package::ExtensionFile f;
    f.fileName = file;
    f.kind = kind;
    f.initFunction = init;
    f.finalFunction = final;
    for (auto& fn : functions) f.functions.emplace_back(std::move(fn));
    package::Extension e;
    e.name = name;
    e.files.emplace_back(std::move(f));
    return e;
  }
  void Load(std::vector<std::optional<package::Extension>> extensions) {
    package::Game game;
    game.extensions = std::move(extensions);
    packer::WriteResult written = packer::WritePackage(game);
    ASSERT_TRUE(written.ok()) << written.error;
    package::LoadResult read = package::LoadPackage(written.bytes);
    ASSERT_TRUE(read.ok()) << read.error.chunk << ": " << read.error.fault;
    Extension_Load(read.package->game().extensions);
    ASSERT_TRUE(Extension_Prepare());
  }
  void TearDown() override {
    Extension_Free();
    Script_FreeAll();
    ServicesTest::TearDown();
  }
  static double CallReal(int32_t id, std::vector<RValue> args, bool* found = nullptr) {
    RValue result = MakeReal(-999);
    const bool ok = Extension_Call(id, static_cast<int32_t>(args.size()), args.data(), &result);
    if (found) *found = ok;
    const double r = result.Kind() == KIND_REAL ? result.real : -998;
    RValue_Release(&result);
    for (RValue& a : args) RValue_Release(&a);
    return r;
  }
};

TEST_F(ExtensionPackages, LibraryFunctionsBindAndAreCalledById) {
  const uint32_t T = kExtensionTypeText, D = kExtensionTypeReal;
  Load({Package("Maths", "test_extension.so", kExtensionFileLibrary,
                {Fn("ext_add", 0, "add", {D, D}), Fn("ext_length", 2, "text_length", {T}),
                 Fn("ext_join", 3, "join", {T, T}, T)}),
        std::nullopt,
        Package("Second", "test_extension.so", kExtensionFileLibrary, {Fn("ext_add", 4, "zero_args", {})})});
  ASSERT_EQ(Extension_PackageCount(), 3);
  EXPECT_EQ(Extension_FindFunction("ext_add"), 0);  // the lower-numbered package wins
  EXPECT_EQ(Extension_FindFunction("EXT_ADD"), -1);
  EXPECT_EQ(CallReal(0, {N(40), N(2)}), 42);
  EXPECT_EQ(CallReal(2, {S("four")}), 4);
  EXPECT_EQ(CallReal(4, {}), 42);
  RValue joined = MakeUndefined();
  RValue args[] = {S("a"), S("b")};
  EXPECT_TRUE(Extension_Call(3, 2, args, &joined));
  EXPECT_STREQ(RValue_GetText(&joined), "a+b");
  for (RValue& a : args) RValue_Release(&a);
  RValue_Release(&joined);
  // Id 1 is a gap between the ids; 5 lies past the highest.
  bool found = true;
  EXPECT_EQ(CallReal(1, {}, &found), -999);
  EXPECT_FALSE(found);
  EXPECT_EQ(CallReal(5, {}, &found), -999);
  EXPECT_FALSE(found);
  // Through the call bridge's name search.
  Core_InstallHost({.find = {.findExtensionFunction = Extension_FindFunction}});
  int32_t routine = -1;
  EXPECT_TRUE(Function_Find("ext_join", &routine));
  EXPECT_EQ(routine, kExtensionIdBase + 3);
  Core_InstallHost({});
}

TEST_F(ExtensionPackages, TheMakersPackageAndUnsafeFilesContributeNothing) {
  Load({Package("VexoGames", "test_extension.so", kExtensionFileLibrary, {Fn("maker_fn", 0, "zero_args", {})},
                "maker_missing_init", "maker_missing_final"),
        Package("Escape", "../save/evil.so", kExtensionFileLibrary, {Fn("escape_fn", 1, "zero_args", {})}),
        Package("Scripts", "helpers.ksc", kExtensionFileScripts, {Fn("script_fn", 2, "", {})})});
  EXPECT_EQ(Extension_FindFunction("maker_fn"), -1);
  EXPECT_EQ(Extension_Package(0), nullptr);
  bool found = false;
  EXPECT_EQ(CallReal(1, {}, &found), 0);  // bound to nothing: the real 0
  EXPECT_TRUE(found);
  // Script-file functions have no body here: the call runs nothing.
  EXPECT_EQ(CallReal(2, {}, &found), -999);
  EXPECT_TRUE(found);
  // The dropped package's own start and end functions are never looked for.
  EXPECT_TRUE(Extension_CallInitFunctions());
  EXPECT_TRUE(Extension_CallFinalFunctions());
  EXPECT_FALSE(Error_Aborting());
}

// Ids come from the package and need not be dense: a function with a very
// large id is found and called like any other, and costs no table of that
// size (a package naming id 2,000,000,000 made the runner try to hold two
// thousand million entries).
TEST_F(ExtensionPackages, ALargeIdIsCalledWithoutATableOfThatSize) {
  constexpr int32_t kFar = 2000000000;
  Load({Package("Far", "test_extension.so", kExtensionFileLibrary,
                {Fn("near_fn", 1, "zero_args", {}), Fn("far_fn", kFar, "zero_args", {})})});
  EXPECT_EQ(Extension_FindFunction("far_fn"), kFar);
  bool found = false;
  EXPECT_EQ(CallReal(kFar, {}, &found), 42);
  EXPECT_TRUE(found);
  EXPECT_EQ(CallReal(1, {}, &found), 42);
  EXPECT_TRUE(found);
  for (int32_t id : {0, 2, kFar - 1, kFar + 1, -1}) {
    EXPECT_EQ(CallReal(id, {}, &found), -999) << id;
    EXPECT_FALSE(found) << id;
  }
}

bool g_scriptRan = false;
RValue* StartScript(CInstance*, CInstance*, RValue* result, int, RValue**) {
  g_scriptRan = true;
  return result;
}

TEST_F(ExtensionPackages, InitialisationRunsScriptsThenExtensionFunctions) {
  Load({Package("Counter", "test_extension.so", kExtensionFileLibrary,
                {Fn("count_call", 0, "count_call", {}), Fn("start_script", 1, "zero_args", {})}, "count_call"),
        Package("Script", "test_extension.so", kExtensionFileLibrary, {Fn("start_script", 2, "count_call", {})},
                "start_script")});
  g_scriptRan = false;
  Script_Set(0, new CScript("start_script"));
  Script_SetFunction(0, StartScript);
  EXPECT_TRUE(Extension_CallInitFunctions());
  EXPECT_TRUE(g_scriptRan);       // a script of that name wins over the function
  EXPECT_EQ(CallReal(0, {}), 2);  // count_call ran once at start

  // A script with no code to run is no failure: nothing runs and the game starts.
  Extension_Free();
  Script_FreeAll();
  Load({Package("Empty", "test_extension.so", kExtensionFileLibrary, {}, "empty_init")});
  Script_Set(0, new CScript("empty_init"));
  EXPECT_TRUE(Extension_CallInitFunctions());
  EXPECT_FALSE(Error_Aborting());

  Extension_Free();
  Load({Package("Broken", "test_extension.so", kExtensionFileLibrary, {}, "missing_init")});
  EXPECT_FALSE(Extension_CallInitFunctions());
  EXPECT_NE(Error_LastText().find("Could not locate initialization function missing_init"), std::string::npos);
  EXPECT_TRUE(Extension_CallFinalFunctions());  // no finalisation names: nothing to run

  Extension_Free();
  Error_ClearAborting();
  Load({Package("Ending", "test_extension.so", kExtensionFileLibrary, {}, "", "missing_final")});
  EXPECT_TRUE(Extension_CallInitFunctions());  // an empty start name is skipped
  EXPECT_FALSE(Extension_CallFinalFunctions());
  EXPECT_NE(Error_LastText().find("Could not locate finalization function missing_final"), std::string::npos);
}

}  // namespace
