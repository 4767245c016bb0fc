// Secure map files: bound to the machine id, refused elsewhere or when edited.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ds_test_util.h"
#include "temp_folder.h"
#include "runner/data/data_files.h"
#include "runner/core/digest.h"
#include "runner/data/ds_secure.h"
#include "runner/data/json.h"

namespace {

// The id source set in SetUp is a lambda without captures that reads this variable at each call,
// so a test changes machine just by assigning to it.
std::string g_machine = "0123456789abcdef0123456789abcdef";

// Gives each test an empty folder of its own and a known machine id, and runs the save and load
// functions through their argument arrays as a script call would.
class DsSecure : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    root = UniqueTempFolder();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    UseFolders(root, root);
    // Tests overwrite the id, so it is put back before each one; otherwise the outcome would
    // depend on the order in which they run.
    g_machine = "0123456789abcdef0123456789abcdef";
    DsSecureMap_SetMachineIdSource([] { return g_machine; });
  }
  // The id source and the folders are global state, so both are reset here, before the folder they
  // refer to is deleted, and the base fixture is torn down last.
  void TearDown() override {
    DsSecureMap_SetMachineIdSource(nullptr);
    files::SetFolders(files::Folders{});
    std::filesystem::remove_all(root);
    DsTest::TearDown();
  }
  // Returns the function's own result: 0 when the file was written, -1 when the save failed.
  double Save(double map, const char* name) {
    RValue args[2] = {MakeReal(map), Str(name)};
    RValue result = MakeUndefined();
    F_DsMapSecureSave(&result, nullptr, nullptr, 2, args);
    RValue_Release(&args[1]);
    return result.real;
  }
  // Returns the index of a newly made map, or -1 when the file is refused. Index 0 is a valid map,
  // so callers test for >= 0.
  double Load(const char* name) {
    RValue args[1] = {Str(name)};
    RValue result = MakeUndefined();
    F_DsMapSecureLoad(&result, nullptr, nullptr, 1, args);
    RValue_Release(&args[0]);
    return result.real;
  }
  std::filesystem::path root;
};

}  // namespace

TEST_F(DsSecure, TagIsEightyLowerCaseHexAndFollowsTheMachine) {
  std::string tag = DsSecureMapTag();
  ASSERT_EQ(tag.size(), 80u);
  EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(DsSecureMapCheckTag(tag.c_str()));
  // The tag text stays the same and only the id changes, so the check must depend on the current
  // machine.
  g_machine = "another machine";
  EXPECT_FALSE(DsSecureMapCheckTag(tag.c_str()));
  // ids that would break the position arithmetic
  for (const std::string& id : {std::string(""), std::string("\xff\xfe\x80"), std::string("x")}) {
    g_machine = id;
    EXPECT_EQ(DsSecureMapTag().size(), 80u);
  }
  g_machine = "";
  EXPECT_EQ(OS_GetMachineId(), "NOT SUPPORTED");
}

TEST_F(DsSecure, RoundTripWithNestedList) {
  int32_t map = DsMaps().Insert(new CDS_Map);
  int32_t list = DsLists().Insert(new CDS_List);
  RValue a = Str("a"), b = Str("b"), l = Str("list"), one = MakeReal(1), text = Str("two");
  DsMaps().Get(map)->Add(&a, &one);
  DsMaps().Get(map)->Add(&b, &text);
  DsLists().Get(list)->Add(&one);
  DsLists().Get(list)->Add(&text);
  // A nested structure is stored as a real holding its index, with the kind word replaced by a
  // mark that tells which sort of structure the index names.
  RValue marked = MakeReal(list);
  marked.kind = DS_MARK_LIST;
  DsMaps().Get(map)->Add(&l, &marked);

  EXPECT_EQ(Save(map, "prefs.dat"), 0.0);
  double loaded = Load("prefs.dat");
  ASSERT_GE(loaded, 0.0);
  // The source map and list are still alive, so loading must build new ones. Equal indexes, here
  // or for the nested list below, would mean that the copy shares the originals.
  EXPECT_NE(loaded, map);
  CDS_Map* back = DsMaps().Get(static_cast<int32_t>(loaded));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Find(&a)->real, 1.0);
  EXPECT_EQ(TextOf(back->Find(&b)), "two");
  RValue* nested = back->Find(&l);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->kind, DS_MARK_LIST);
  CDS_List* nestedList = DsLists().Get(static_cast<int32_t>(nested->real));
  ASSERT_NE(nestedList, nullptr);
  EXPECT_NE(static_cast<int32_t>(nested->real), list);
  EXPECT_EQ(nestedList->Size(), 2);
  EXPECT_EQ(TextOf(nestedList->GetValue(1)), "two");
  for (RValue* r : {&a, &b, &l, &text}) RValue_Release(r);
}

// After the tag the file holds json_encode's text of the map, in base64, and
// the empty object's text for an index that names no map.
TEST_F(DsSecure, TheFileHoldsTheMapsJsonEncodeText) {
  int32_t map = DsMaps().Insert(new CDS_Map);
  RValue key = Str("name"), value = Str("Ada"), level = Str("level"), three = MakeReal(3);
  DsMaps().Get(map)->Add(&key, &value);
  DsMaps().Get(map)->Add(&level, &three);
  // Skips the 80 tag characters and decodes the rest. A file shorter than the tag yields a marker
  // text, so the comparison fails instead of starting past the end of the string.
  auto contentOf = [&](const char* name) {
    std::ifstream in(root / name, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), {});
    if (file.size() < 80) return std::string("(short file)");
    std::vector<uint8_t> decoded(file.size());
    const size_t n = Base64_Decode(file.c_str() + 80, decoded.size(), decoded.data(), false);
    return std::string(reinterpret_cast<const char*>(decoded.data()), n);
  };
  std::string encoded;
  ASSERT_TRUE(JSON_EncodeMapToText(map, &encoded));
  EXPECT_EQ(Save(map, "map.dat"), 0.0);
  EXPECT_EQ(contentOf("map.dat"), encoded);
  EXPECT_EQ(Save(4242, "none.dat"), 0.0);
  EXPECT_EQ(contentOf("none.dat"), "{ }");
  for (RValue* r : {&key, &value, &level}) RValue_Release(r);
}

TEST_F(DsSecure, RefusedFiles) {
  EXPECT_EQ(Save(42, "empty.dat"), 0.0);  // no such map: the empty object
  double empty = Load("empty.dat");
  ASSERT_GE(empty, 0.0);
  EXPECT_EQ(DsMaps().Get(static_cast<int32_t>(empty))->Size(), 0);

  EXPECT_EQ(Load("missing.dat"), -1.0);
  EXPECT_EQ(Load("../escape.dat"), -1.0);
  // The parent folder is looked at as well, since the result alone would not show a file written
  // outside the root.
  EXPECT_EQ(Save(42, "../escape.dat"), -1.0);  // a failed save says so, and writes nothing
  EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "escape.dat"));

  // The valid file saved above is the base for the edited ones, so each differs from a loadable
  // file in one respect only.
  std::string file;
  {
    std::ifstream in(root / "empty.dat", std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string tampered = file;
  // Index 5 lies inside the tag. The replacement is always a different character and still a hex
  // digit ('a' becomes 'b', anything else becomes 'a'), so only the tag's value is wrong, not its
  // form.
  tampered[5] = tampered[5] == 'a' ? 'b' : 'a';
  std::ofstream(root / "tampered.dat", std::ios::binary) << tampered;
  EXPECT_EQ(Load("tampered.dat"), -1.0);
  std::ofstream(root / "short.dat", std::ios::binary) << file.substr(0, 40);
  EXPECT_EQ(Load("short.dat"), -1.0);
  // Here the whole tag is intact and the content is not base64, so the refusal has to come from
  // reading the content.
  std::ofstream(root / "garbage.dat", std::ios::binary) << file.substr(0, 80) << "!!!!";
  EXPECT_EQ(Load("garbage.dat"), -1.0);

  // This file loaded at the start of the test and has not been touched since; only the machine id
  // differs.
  g_machine = "someone else";
  EXPECT_EQ(Load("empty.dat"), -1.0);
}

TEST_F(DsSecure, JsonIntoAnExistingMap) {
  int32_t map = DsMaps().Insert(new CDS_Map);
  const char json[] = R"({"a": 1, "b": [1, "x"], "c": {"d": true}})";
  // The result is -1 both for a map filled in place and for a failure, so only the map's contents
  // show that this call worked. The length leaves out the terminating zero of the array.
  EXPECT_EQ(DsJsonToMap(json, sizeof json - 1, map), -1);  // filled in place
  CDS_Map* m = DsMaps().Get(map);
  ASSERT_EQ(m->Size(), 3);
  RValue b = Str("b"), c = Str("c");
  EXPECT_EQ(m->Find(&b)->kind, DS_MARK_LIST);
  EXPECT_EQ(m->Find(&c)->kind, DS_MARK_MAP);
  EXPECT_EQ(DsJsonToMap("[1, 2]", 6, -1), -1);    // not an object
  EXPECT_EQ(DsJsonToMap("{\"a\": ", 6, -1), -1);  // cut short
  m->Clear();                                     // the nested list and map go with it
  // The outer map took map index 0, so the list under "b" is list 0 and the map under "c" is map
  // 1.
  EXPECT_EQ(DsLists().Get(0), nullptr);
  EXPECT_EQ(DsMaps().Get(1), nullptr);
  RValue_Release(&b);
  RValue_Release(&c);
}

// The file's JSON is read as json_decode reads it: a null member (a saved
// value marked as a map that no longer exists) is left out, a null element of
// a list is the real 0, and a new map takes its index before those it holds.
TEST_F(DsSecure, JsonIsReadAsJsonDecodeReadsIt) {
  const char json[] = R"({"gone": null, "list": [null, 2], "inner": {"x": 1}})";
  const int32_t map = DsJsonToMap(json, sizeof json - 1, -1);
  EXPECT_EQ(map, 0);
  CDS_Map* m = DsMaps().Get(map);
  ASSERT_NE(m, nullptr);
  RValue gone = Str("gone"), list = Str("list"), inner = Str("inner");
  EXPECT_EQ(m->Size(), 2);
  EXPECT_EQ(m->Find(&gone), nullptr);
  const RValue* l = m->Find(&list);
  ASSERT_NE(l, nullptr);
  CDS_List* items = DsLists().Get(static_cast<int32_t>(l->real));
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->Size(), 2);
  // The null keeps its place as a 0, so the 2 stays at index 1; dropping it would shift the later
  // elements.
  EXPECT_EQ(items->GetValue(0)->Kind(), KIND_REAL);
  EXPECT_EQ(items->GetValue(0)->real, 0.0);
  const RValue* i = m->Find(&inner);
  ASSERT_NE(i, nullptr);
  // The outer map took index 0 first, which leaves 1 for the inner map.
  EXPECT_EQ(i->real, 1.0);
  RValue_Release(&gone);
  RValue_Release(&list);
  RValue_Release(&inner);

  // The same through a saved file: the value marked as a missing map is gone.
  auto* saved = new CDS_Map;
  // No map has index 77, so the saved JSON carries a null for "k", and the loaded map ends up with
  // no entries.
  RValue key = Str("k"), marked = MakeReal(77);
  marked.kind |= DS_MARK_MAP;
  saved->Add(&key, &marked);
  const int32_t savedIndex = DsMaps().Insert(saved);
  ASSERT_EQ(Save(savedIndex, "missing.dat"), 0.0);
  CDS_Map* back = DsMaps().Get(static_cast<int32_t>(Load("missing.dat")));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Size(), 0);
  RValue_Release(&key);
}
