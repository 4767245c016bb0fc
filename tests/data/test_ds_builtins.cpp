// The ds_* built-ins as scripts call them: the shared error, results on
// failure, marks in results, grid checking and the native entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ds_test_util.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/data/data_hooks.h"
#include "runner/data/ds_builtins.h"
#include "runner/core/core_host.h"

namespace {

std::vector<std::string> g_errors;

class DsBuiltins : public DsTest {
 protected:
  static void SetUpTestSuite() {
    Function_Free();
    InitDSFunctions();
  }
  void SetUp() override {
    DsTest::SetUp();
    g_errors.clear();
    Data_SetErrorReporter([](const char* text) { g_errors.emplace_back(text); });
    SetCheckedMode(true);
  }
  void TearDown() override {
    Data_SetErrorReporter(nullptr);
    DsTest::TearDown();
  }

  // Calls a built-in by name; the result is owned by the caller.
  RValue Call(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    BuiltinRoutine routine = nullptr;
    Function_GetInfo(id, nullptr, &routine, nullptr, nullptr);
    RValue result = MakeUndefined();
    routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) RValue_Release(&a);
    return result;
  }
  double Real(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL)) << name;
    return r.real;
  }
};

RValue R(double d) { return MakeReal(d); }

}  // namespace

TEST_F(DsBuiltins, BadIndexReportsAndDoesNothing) {
  const char* oneIndex[] = {"ds_stack_size",         "ds_queue_dequeue",    "ds_list_size",    "ds_map_size",
                            "ds_priority_find_min",  "ds_grid_width",       "ds_list_clear",   "ds_stack_destroy",
                            "ds_queue_destroy",      "ds_priority_destroy", "ds_grid_destroy", "ds_priority_delete_min",
                            "ds_priority_delete_max"};
  // The removals answer 0 for a missing queue as for an empty one.
  const std::set<std::string> zeroWhenMissing = {"ds_grid_width", "ds_priority_delete_min", "ds_priority_delete_max"};
  for (const char* name : oneIndex) {
    g_errors.clear();
    RValue r = Call(name, {R(3)});
    EXPECT_EQ(g_errors, std::vector<std::string>{"Data structure with index does not exist."}) << name;
    if (zeroWhenMissing.contains(name)) {
      EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL)) << name;
      EXPECT_EQ(r.real, 0.0) << name;
    } else {
      EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED)) << name;
    }
  }
  g_errors.clear();
  EXPECT_EQ(Real("ds_map_add", {R(-1), Str("k"), R(1)}), 0.0);
  RValue pre = Call("ds_map_set_pre", {R(9), Str("k"), Str("v")});
  EXPECT_EQ(TextOf(&pre), "v");  // the value is copied before the check
  RValue_Release(&pre);
  EXPECT_EQ(g_errors.size(), 2u);
  EXPECT_EQ(Real("ds_exists", {R(0), R(2)}), 0.0);
  EXPECT_EQ(g_errors.size(), 2u);  // ds_exists never reports
  const double queue = Real("ds_priority_create", {});
  EXPECT_EQ(Real("ds_priority_delete_min", {R(queue)}), 0.0);
  EXPECT_EQ(Real("ds_priority_delete_max", {R(queue)}), 0.0);
  EXPECT_EQ(g_errors.size(), 2u);
}

// ds_priority_write rounds its index, half to even; the other priority
// built-ins cut it toward zero.
TEST_F(DsBuiltins, PriorityWriteRoundsItsIndex) {
  for (int i = 0; i < 3; ++i) {
    const double q = Real("ds_priority_create", {});
    ASSERT_EQ(q, i);
    for (int n = 0; n <= i; ++n) Call("ds_priority_add", {R(q), R(n), R(n)});
  }
  auto written = [&](double index) {
    RValue text = Call("ds_priority_write", {R(index)});
    std::string s = TextOf(&text);
    RValue_Release(&text);
    return s;
  };
  const std::string queue0 = written(0), queue1 = written(1), queue2 = written(2);
  EXPECT_EQ(queue1.substr(0, 16), "F501000002000000");
  EXPECT_EQ(written(1.5), queue2);
  EXPECT_EQ(written(0.5), queue0);
  EXPECT_EQ(written(2.5), queue2);
  EXPECT_EQ(written(1.4), queue1);
  EXPECT_EQ(Real("ds_priority_size", {R(1.5)}), 2.0);
  EXPECT_EQ(Real("ds_priority_size", {R(1.9)}), 2.0);
  EXPECT_TRUE(g_errors.empty());
}

TEST_F(DsBuiltins, CopiesCheckDestinationThenSource) {
  double list = Real("ds_list_create", {});
  g_errors.clear();
  Call("ds_list_copy", {R(list), R(5)});
  Call("ds_list_copy", {R(5), R(list)});
  EXPECT_EQ(g_errors.size(), 2u);
}

// A list copied onto itself keeps its entries and what they mark.
TEST_F(DsBuiltins, ListCopiedOntoItselfStaysWhole) {
  double l = Real("ds_list_create", {});
  double inner = Real("ds_list_create", {});
  Call("ds_list_add", {R(l), R(inner), Str("text")});
  Call("ds_list_mark_as_list", {R(l), R(0)});
  Call("ds_list_copy", {R(l), R(l)});
  EXPECT_TRUE(g_errors.empty());
  ASSERT_EQ(Real("ds_list_size", {R(l)}), 2.0);
  EXPECT_EQ(DsLists().Get(static_cast<int32_t>(l))->GetValue(0)->kind, KIND_REAL | DS_MARK_LIST);
  EXPECT_EQ(Real("ds_list_find_value", {R(l), R(0)}), inner);
  RValue text = Call("ds_list_find_value", {R(l), R(1)});
  EXPECT_EQ(TextOf(&text), "text");
  RValue_Release(&text);
  Call("ds_list_destroy", {R(l)});
  EXPECT_EQ(Real("ds_exists", {R(inner), R(2)}), 0.0);
}

TEST_F(DsBuiltins, DestroyTwice) {
  double list = Real("ds_list_create", {});
  double map = Real("ds_map_create", {});
  double stack = Real("ds_stack_create", {});
  for (const char* name : {"ds_list_destroy", "ds_map_destroy"}) {
    double id = std::strcmp(name, "ds_list_destroy") == 0 ? list : map;
    Call(name, {R(id)});
    Call(name, {R(id)});  // a free slot inside the table: silent
    Call(name, {R(40)});  // beyond the table: reported
  }
  EXPECT_EQ(g_errors.size(), 2u);
  g_errors.clear();
  Call("ds_stack_destroy", {R(stack)});
  Call("ds_stack_destroy", {R(stack)});
  EXPECT_EQ(g_errors.size(), 1u);
}

TEST_F(DsBuiltins, VariadicAddsAndStackOrder) {
  // Every report counts here, an argument-count one included.
  Core_InstallHost({.reportError = [](const char* text, bool) { g_errors.emplace_back(text); }});
  double s = Real("ds_stack_create", {});
  Call("ds_stack_push", {R(s), R(1), R(2), R(3)});
  // The index alone adds nothing and reports nothing.
  Call("ds_stack_push", {R(s)});
  double q = Real("ds_queue_create", {});
  Call("ds_queue_enqueue", {R(q)});
  double l = Real("ds_list_create", {});
  Call("ds_list_add", {R(l)});
  EXPECT_EQ(Real("ds_queue_size", {R(q)}), 0.0);
  EXPECT_EQ(Real("ds_list_size", {R(l)}), 0.0);
  EXPECT_EQ(Real("ds_stack_size", {R(s)}), 3.0);
  EXPECT_EQ(Real("ds_stack_pop", {R(s)}), 3.0);
  EXPECT_EQ(Real("ds_stack_pop", {R(s)}), 2.0);
  EXPECT_EQ(Real("ds_stack_pop", {R(s)}), 1.0);
  EXPECT_EQ(Call("ds_stack_pop", {R(s)}).Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
  EXPECT_TRUE(g_errors.empty()) << g_errors.front();
  Core_InstallHost({});
}

TEST_F(DsBuiltins, ListSetResultsAndFinds) {
  double l = Real("ds_list_create", {});
  Call("ds_list_add", {R(l), R(10)});
  EXPECT_EQ(Real("ds_list_set_post", {R(l), R(0), R(20)}), 10.0);
  EXPECT_EQ(Real("ds_list_set_pre", {R(l), R(0), R(30)}), 30.0);
  EXPECT_EQ(Call("ds_list_find_value", {R(l), R(5)}).Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
  double inner = Real("ds_list_create", {});
  Call("ds_list_add", {R(l), R(inner)});
  RValue marked = Call("ds_list_mark_as_list", {R(l), R(1)});
  EXPECT_EQ(marked.kind, static_cast<uint32_t>(KIND_REAL));
  RValue found = Call("ds_list_find_value", {R(l), R(1)});
  EXPECT_EQ(found.kind, static_cast<uint32_t>(KIND_REAL));  // marks cleared
  EXPECT_EQ(found.real, inner);
  Call("ds_list_destroy", {R(l)});
  EXPECT_EQ(Real("ds_exists", {R(inner), R(2)}), 0.0);
}

// An index is truncated, except in the four built-ins that round it: with
// structures 0 and 1 of a kind, 0.7 names 0 in most and 1 in those four.
TEST_F(DsBuiltins, IndexArgumentsTruncateExceptInTheRoundingFour) {
  for (double k : {10.0, 11.0}) {
    double l = Real("ds_list_create", {});
    Call("ds_list_add", {R(l), R(5)});
    double m = Real("ds_map_create", {});
    Call("ds_map_add", {R(m), Str("k"), R(k)});
  }
  const double at = 0.7;
  EXPECT_EQ(Real("ds_map_find_value", {R(at), Str("k")}), 11.0);  // rounds
  Call("ds_map_read", {R(at), Str("1:6B:4000")});                 // rounds: map 1 now holds k = 2
  EXPECT_EQ(Real("ds_map_find_value", {R(1), Str("k")}), 2.0);
  EXPECT_EQ(Real("ds_map_find_value", {R(0), Str("k")}), 10.0);
  Call("ds_map_replace", {R(at), Str("k"), R(3)});  // truncates: map 0
  EXPECT_EQ(Real("ds_map_find_value", {R(0), Str("k")}), 3.0);

  Call("ds_list_set_pre", {R(at), R(0), R(7)});  // rounds: list 1
  Call("ds_list_set", {R(at), R(1), R(8)});      // truncates: list 0
  EXPECT_EQ(Real("ds_list_find_value", {R(1), R(0)}), 7.0);
  EXPECT_EQ(Real("ds_list_find_value", {R(0), R(1)}), 8.0);
  EXPECT_EQ(Real("ds_list_size", {R(at)}), 2.0);  // list 0
  Call("ds_list_mark_as_list", {R(at), R(0)});    // rounds: list 1
  Call("ds_list_mark_as_map", {R(at), R(0)});     // truncates: list 0
  EXPECT_EQ(DsLists().Get(1)->GetValue(0)->kind, KIND_REAL | DS_MARK_LIST);
  EXPECT_EQ(DsLists().Get(0)->GetValue(0)->kind, KIND_REAL | DS_MARK_MAP);
  EXPECT_TRUE(g_errors.empty()) << g_errors.front();
}

TEST_F(DsBuiltins, MapNestedForms) {
  double m = Real("ds_map_create", {});
  for (int i = 0; i < 4; ++i) Real("ds_list_create", {});
  EXPECT_EQ(Real("ds_map_add_list", {R(m), Str("l"), R(3.7)}), 1.0);  // names list 3
  EXPECT_EQ(Real("ds_map_add_list", {R(m), Str("l"), R(2)}), 0.0);    // present
  EXPECT_EQ(Real("ds_map_add_list", {R(m), Str("s"), Str("3")}), 0.0);
  EXPECT_EQ(Real("ds_map_add_map", {R(m), Str("m"), R(7)}), 0.0);
  EXPECT_EQ(g_errors, (std::vector<std::string>{"Invalid list index for value", "Invalid map index for value"}));
  RValue v = Call("ds_map_find_value", {R(m), Str("l")});
  EXPECT_EQ(v.kind, static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(v.real, 3.7);
  EXPECT_EQ(Real("ds_map_replace", {R(m), Str("l"), R(1)}), 1.0);  // the mark goes with the old value
  Call("ds_map_clear", {R(m)});
  EXPECT_EQ(Real("ds_exists", {R(3), R(2)}), 1.0);
}

TEST_F(DsBuiltins, MapIterationResults) {
  double m = Real("ds_map_create", {});
  EXPECT_EQ(Call("ds_map_find_first", {R(m)}).Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
  Call("ds_map_add", {R(m), R(5), Str("five")});
  EXPECT_EQ(Real("ds_map_find_first", {R(m)}), 5.0);
  EXPECT_EQ(Call("ds_map_find_next", {R(m), R(5)}).Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
  EXPECT_EQ(Real("ds_map_set_post", {R(m), R(6), R(1)}), 1.0);  // absent: the new value
}

TEST_F(DsBuiltins, GridCheckedAndReleaseModes) {
  double g = Real("ds_grid_create", {R(3), R(2)});
  ASSERT_EQ(g, 0.0);
  ::testing::internal::CaptureStdout();
  Call("ds_grid_set", {R(g), R(3), R(0), R(1)});
  RValue got = Call("ds_grid_get", {R(g), R(-1), R(0)});
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Grid 0, index out of bounds writing [3,0] - size is [3,2]\n"
            "Grid 0, index out of bounds writing [-1,0] - size is [3,2]\n");
  EXPECT_EQ(got.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));

  // Outside the grid set_pre still answers the value and set_post has no old
  // cell to give; neither stores anything.
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Real("ds_grid_set_pre", {R(g), R(0), R(2), R(5)}), 5.0);
  EXPECT_EQ(Call("ds_grid_set_post", {R(g), R(0), R(2), R(6)}).Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Grid 0, index out of bounds writing [0,2] - size is [3,2]\n"
            "Grid 0, index out of bounds writing [0,2] - size is [3,2]\n");
  EXPECT_EQ(Real("ds_grid_get_sum", {R(g), R(0), R(0), R(2), R(1)}), 0.0);

  ::testing::internal::CaptureStdout();
  RValue* cell = DsGridGetCell(0, -1, 0);  // the native read falls back to cell (0, 0)
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Grid 0, index out of bounds reading [-1,0] - size is [3,2]\n");
  EXPECT_EQ(cell, DsGetGridTable().Get(0)->Cell(0, 0));
  // A grid of no cells: every position is outside, with no cell to fall back to.
  const double none = Real("ds_grid_create", {R(0), R(0)});
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(DsGridGetCell(static_cast<int32_t>(none), 0, 0), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Grid 1, index out of bounds reading [0,0] - size is [0,0]\n");

  SetCheckedMode(false);
  ::testing::internal::CaptureStdout();
  Call("ds_grid_set", {R(g), R(3), R(0), R(1)});
  Call("ds_grid_set", {R(g), R(2), R(1), R(9)});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Real("ds_grid_get", {R(g), R(2), R(1)}), 9.0);
  EXPECT_EQ(Real("ds_grid_get_sum", {R(g), R(0), R(0), R(2), R(1)}), 9.0);
  SetCheckedMode(true);
}

// The size error asks the error reporter to end the game (after the current
// step); the process itself is not ended here.
TEST_F(DsBuiltins, GridResizeToNothingIsFatal) {
  static std::vector<std::pair<std::string, bool>> reports;
  static int exits = 0;
  reports.clear();
  exits = 0;
  Core_InstallHost({.reportError = [](const char* text, bool abort) { reports.emplace_back(text, abort); },
                    .exitProcess = [](int) { ++exits; }});
  double g = Real("ds_grid_create", {R(2), R(2)});
  Call("ds_grid_resize", {R(g), R(0), R(4)});
  Call("ds_grid_resize", {R(g), R(3), R(-1)});
  using Report = std::pair<std::string, bool>;
  const Report expected{"Error: Can not resize a grid with a dimension of <=0\n", true};
  EXPECT_EQ(reports, (std::vector<Report>{expected, expected}));
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(DsGetGridTable().Get(0)->Width(), 2);
  EXPECT_EQ(DsGetGridTable().Get(0)->Height(), 2);
  Core_InstallHost({});
}

// A size the cell block cannot hold is refused: the grid keeps its cells.
TEST_F(DsBuiltins, GridResizeTooLargeKeepsTheGrid) {
  static std::vector<std::string> errors;
  errors.clear();
  Data_SetErrorReporter([](const char* text) { errors.emplace_back(text); });
  double g = Real("ds_grid_create", {R(2), R(2)});
  Call("ds_grid_set", {R(g), R(1), R(1), R(5)});
  Call("ds_grid_resize", {R(g), R(70000), R(70000)});
  EXPECT_EQ(Real("ds_grid_width", {R(g)}), 2.0);
  EXPECT_EQ(Real("ds_grid_height", {R(g)}), 2.0);
  EXPECT_EQ(Real("ds_grid_get", {R(g), R(1), R(1)}), 5.0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error: Can not resize a grid to 70000 x 70000 cells");
  Data_SetErrorReporter(nullptr);
}

TEST_F(DsBuiltins, NativeEntryPoints) {
  int32_t m = CreateDsMap(3, "id", 4.0, static_cast<const char*>(nullptr), "id", 5.0, static_cast<const char*>(nullptr),
                          "name", 0.0, "file.bin");
  CDS_Map* map = DsGetMap(m);
  ASSERT_NE(map, nullptr);
  RValue id = Str("id"), name = Str("name");
  EXPECT_EQ(map->Find(&id)->real, 4.0);  // the first value stays
  EXPECT_EQ(TextOf(map->Find(&name)), "file.bin");
  int32_t empty = CreateDsMap(0);
  EXPECT_EQ(empty, 1);
  ASSERT_NE(DsGetMap(empty), nullptr);
  EXPECT_EQ(DsGetMap(empty)->Size(), 0);

  DsMapAddInt64(m, "big", 1, 2);
  RValue big = Str("big");
  ASSERT_NE(map->Find(&big), nullptr);
  EXPECT_EQ(map->Find(&big)->Kind(), static_cast<uint32_t>(KIND_INT64));
  EXPECT_EQ(map->Find(&big)->v64, (int64_t{2} << 32) | 1);
  EXPECT_FALSE(DsMapAddReal_Direct(99, "x", 1));
  EXPECT_TRUE(g_errors.empty());
  DsMapAddReal(99, "x", 1);  // routed through the built-in: reported
  EXPECT_EQ(g_errors.size(), 1u);

  int32_t list = DsListCreate();
  for (int i = 0; i < 3; ++i) DsListAddInt64(list, i, 0);
  int32_t child = DsMapCreate();
  DsListAddMap(list, child);
  EXPECT_EQ(DsLists().Get(list)->Size(), 4);
  DsListClear(list);
  EXPECT_EQ(DsGetMap(child), nullptr);

  int32_t q = DsQueueCreate();
  int marker = 0;
  DsQueueEnqueueValues(q, 2, 2.5, static_cast<void*>(nullptr), 0.0, static_cast<void*>(&marker));
  EXPECT_EQ(DsQueueSize(q), 2);
  RValue out = MakeUndefined();
  DsQueueDequeue(q, &out);
  EXPECT_EQ(out.real, 2.5);
  DsQueueDequeue(q, &out);
  EXPECT_EQ(out.Kind(), static_cast<uint32_t>(KIND_PTR));
  EXPECT_EQ(out.ptr, &marker);
  // Empty now: the output becomes undefined, not the last value dequeued.
  out = MakeReal(9);
  DsQueueDequeue(q, &out);
  EXPECT_EQ(out.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
  // A negative index leaves it alone.
  out = MakeReal(9);
  DsQueueDequeue(-1, &out);
  EXPECT_EQ(out.real, 9);
  EXPECT_EQ(DsQueueSize(-1), 0);
  for (RValue* r : {&id, &name, &big}) RValue_Release(r);
}

TEST_F(DsBuiltins, ReadersTakeTheLegacyFlag) {
  double l = Real("ds_list_create", {});
  // one value in the legacy layout: kind, real and text; the value is the text
  const char* legacy = "2D010000010000000000000000000000000000000200000068690000";
  Call("ds_list_read", {R(l), Str(legacy), R(1)});
  RValue v = Call("ds_list_find_value", {R(l), R(0)});
  EXPECT_EQ(TextOf(&v), "hi");
  RValue_Release(&v);
  Call("ds_list_read", {R(l), Str(legacy)});  // the same bytes as the current layout: a real 0
  EXPECT_EQ(Real("ds_list_find_value", {R(l), R(0)}), 0.0);
  Call("ds_list_read", {R(l), Str("6500000000000000")});  // a stack text: unchanged
  EXPECT_EQ(Real("ds_list_size", {R(l)}), 1.0);
  EXPECT_TRUE(g_errors.empty());
}

// The readers are registered with two arguments and ds_map_create with none;
// each also takes one argument more (a legacy flag, which ds_map_read
// ignores, or a bucket count). A call with fewer is refused.
TEST_F(DsBuiltins, ReadersAndMapCreateTakeOneOptionalArgument) {
  const struct {
    const char* name;
    int registered;
  } rows[] = {{"ds_stack_read", 2},    {"ds_queue_read", 2}, {"ds_list_read", 2}, {"ds_map_read", 2},
              {"ds_priority_read", 2}, {"ds_grid_read", 2},  {"ds_map_create", 0}};
  for (const auto& row : rows) {
    int32_t id = -1;
    ASSERT_TRUE(Function_Find(row.name, &id)) << row.name;
    const RFunction* entry = Function_Entry(id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->argCount, row.registered) << row.name;
    for (int argc = 0; argc <= row.registered + 2; ++argc) {
      const bool fits = argc >= row.registered;
      EXPECT_EQ(Function_ArgCountFits(*entry, argc), fits) << row.name << " with " << argc;
    }
  }

  // Through the call bridge, as compiled code calls it: the third argument
  // of ds_map_read changes nothing in the reading.
  double m = Real("ds_map_create", {});
  int32_t readId = -1;
  ASSERT_TRUE(Function_Find("ds_map_read", &readId));
  RValue args[3] = {R(m), Str("1:6B6579:3FF0"), R(1)};
  RValue* argv[3] = {&args[0], &args[1], &args[2]};
  RValue result = MakeUndefined();
  VXCallBuiltin(nullptr, nullptr, &result, 3, readId, argv);
  EXPECT_EQ(Real("ds_map_size", {R(m)}), 1.0);
  EXPECT_EQ(Real("ds_map_find_value", {R(m), Str("key")}), 1.0);
  for (RValue& a : args) RValue_Release(&a);
  RValue_Release(&result);
  EXPECT_TRUE(g_errors.empty());
}

// A reader given no text (an undefined argument) keeps what it holds, also
// when the game goes on after the argument's type error.
TEST_F(DsBuiltins, ReadersGivenNoTextChangeNothing) {
  Core_InstallHost({.reportError = [](const char*, bool) {}, .exitProcess = [](int) {}});
  double m = Real("ds_map_create", {});
  Call("ds_map_add", {R(m), Str("k"), R(5)});
  double l = Real("ds_list_create", {});
  Call("ds_list_add", {R(l), R(7)});
  Call("ds_map_read", {R(m), MakeUndefined()});
  Call("ds_list_read", {R(l), MakeUndefined()});
  EXPECT_EQ(Real("ds_map_size", {R(m)}), 1.0);
  EXPECT_EQ(Real("ds_map_find_value", {R(m), Str("k")}), 5.0);
  EXPECT_EQ(Real("ds_list_size", {R(l)}), 1.0);
  Core_InstallHost({});
}
