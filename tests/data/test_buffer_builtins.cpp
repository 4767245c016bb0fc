// The buffer built-ins as scripts call them, and the asynchronous groups.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/data/buffer.h"
#include "runner/data/buffer_builtins.h"
#include "runner/data/data.h"
#include "runner/data/data_files.h"
#include "runner/data/data_hooks.h"
#include "runner/data/ds.h"
#include "runner/files/paths.h"
#include "runner/core/core_host.h"

namespace {

// Gathers the data layer's error texts in order. Several tests compare the whole list, so one
// extra or missing report fails them. It sits at namespace scope because the reporter lambda
// captures nothing.
std::vector<std::string> g_errors;
// Holds only the latest text, since each report overwrites the one before. Nothing clears it
// between the steps of a test, so a step that expects a fatal report must expect a text different
// from the previous step's.
std::string g_fatal;
std::vector<std::pair<std::string, double>> g_eventMap;  // the last event's pairs
int32_t g_subtype = 0;

RValue R(double d) { return MakeReal(d); }
// The returned value holds a string that must be released. When it is passed as an argument, Call
// does that.
RValue S(const char* t) {
  RValue v = MakeUndefined();
  RValue_SetString(&v, t);
  return v;
}

class BufferBuiltins : public ::testing::Test {
 protected:
  // Runs once for the suite. The function table is emptied first, so the names that Call looks up
  // are the ones InitBufferFunctions registers.
  static void SetUpTestSuite() {
    Function_Free();
    InitBufferFunctions();
  }
  // Puts the shared state back to a known start before each test: no messages, no buffers, no open
  // group and an empty folder. Tests rely on this when they expect the first buffer or map to get
  // index 0.
  void SetUp() override {
    g_errors.clear();
    g_fatal.clear();
    Data_SetErrorReporter([](const char* text) { g_errors.emplace_back(text); });
    // With an exitProcess that does nothing, a fatal report comes back to the test, which can then
    // read g_fatal and carry on.
    Core_InstallHost({.reportError = [](const char* text, bool) { g_fatal = text; }, .exitProcess = [](int) {}});
    Buffer_DeleteAll();
    Buffer_ResetAsyncGroups();
    root = UniqueTempFolder();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    UseFolders(root, root / "game");
  }
  // Undoes SetUp, as the reporter, host, buffers, maps and folders outlive the fixture object. The
  // folder settings are reset before the folder itself is removed.
  void TearDown() override {
    Data_SetErrorReporter(nullptr);
    Core_InstallHost({});
    Buffer_DeleteAll();
    Buffer_ResetAsyncGroups();
    Ds_DestroyAll();
    files::SetFolders(files::Folders{});
    std::filesystem::remove_all(root);
  }

  // Finds the routine by name and calls it directly with however many arguments are given, so a
  // test can pass too few and see the built-in's own count check. The arguments are released here;
  // the result belongs to the caller.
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
  // Checks the kind before the number is used, so an undefined or text result fails the test. A
  // real owns nothing, so the result needs no release.
  double Real(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL)) << name;
    return r.real;
  }
  std::string Text(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    std::string t = RValue_GetText(&r) ? RValue_GetText(&r) : "<none>";
    RValue_Release(&r);
    return t;
  }
  // Runs the waiting requests and copies each event's pairs out during the callback, because the
  // map no longer exists once the event is over. Each event replaces the one before, so after
  // several requests only the last can be read; if none runs, the old pairs stay.
  static void RunAsync() {
    Data_RunAsyncRequests([](int32_t map, int32_t subtype) {
      g_subtype = subtype;
      g_eventMap.clear();
      CDS_Map* m = DsGetMap(map);
      // The pairs are already cleared at this point, so an event without a map leaves nothing
      // behind and EventValue answers -999.
      if (!m) return;
      m->ForEach([](const RValue& k, const RValue& v) { g_eventMap.emplace_back(RValue_GetText(&k), v.real); });
    });
  }
  // The value for a missing key, -999, differs from the statuses 0 and 1 and from the ids tested,
  // so an absent key cannot pass for a real answer.
  static double EventValue(const std::string& key) {
    for (auto& [k, v] : g_eventMap)
      if (k == key) return v;
    return -999;
  }
  std::filesystem::path root;
};

}  // namespace

// The arguments are size, type and alignment. Each refusal must return -1, and the six ordinary
// ones must leave one message each, in call order.
TEST_F(BufferBuiltins, CreateChecks) {
  EXPECT_EQ(Real("buffer_create", {R(0), R(0), R(1)}), -1.0);
  EXPECT_EQ(Real("buffer_create", {R(16), R(0), R(0)}), -1.0);
  EXPECT_EQ(Real("buffer_create", {R(16), R(0), R(2000)}), -1.0);
  EXPECT_EQ(Real("buffer_create", {R(16), R(0)}), -1.0);
  EXPECT_EQ(Real("buffer_create", {R(16), S("0"), R(1)}), -1.0);
  // 3e9 is above 2147483647, the largest signed 32-bit value, and gets the same message as size 0.
  EXPECT_EQ(Real("buffer_create", {R(3e9), R(0), R(1)}), -1.0);  // no block that large
  EXPECT_EQ(g_errors,
            (std::vector<std::string>{"buffer_create: Illegal size", "buffer_create: Illegal alignment size",
                                      "buffer_create: Illegal alignment size", "buffer_create: Illegal argument count",
                                      "buffer_create: Illegal argument type", "buffer_create: Illegal size"}));
  // An unknown type takes the other route: its text reaches the host's reportError and not the
  // data error reporter, which is why g_fatal is searched here.
  EXPECT_EQ(Real("buffer_create", {R(16), R(7), R(1)}), -1.0);
  EXPECT_NE(g_fatal.find("Unknown buffer type"), std::string::npos);
  // Index 0 shows that none of the seven refused calls used up an index.
  EXPECT_EQ(Real("buffer_create", {R(16), R(0), R(1)}), 0.0);
}

// The arguments are buffer, value type and value. A refused write returns -1 and an accepted one
// 0; the refusals come with or without a message depending on the type.
TEST_F(BufferBuiltins, WriteKindRulesAndMessages) {
  double b = Real("buffer_create", {R(8), R(1), R(1)});
  EXPECT_EQ(Real("buffer_write", {R(b), R(11), R(5)}), -1.0);
  EXPECT_EQ(Real("buffer_write", {R(b), R(1), S("a")}), -1.0);
  EXPECT_EQ(g_errors, (std::vector<std::string>{"Wrong ksc type for buffer type", "Wrong ksc type for buffer type"}));
  g_errors.clear();
  EXPECT_EQ(Real("buffer_write", {R(b), R(13), R(5)}), -1.0);  // a real as text: refused quietly
  EXPECT_EQ(Real("buffer_write", {R(b), R(1), MakeBool(true)}), 0.0);
  EXPECT_EQ(Real("buffer_write", {R(b), R(11), S("hi")}), 0.0);
  EXPECT_TRUE(g_errors.empty());
  // The cursor counts the accepted writes only: one byte for the true value, then three for "hi"
  // with its closing zero byte, 1 + 3 = 4. The refused writes before them moved nothing.
  EXPECT_EQ(Real("buffer_tell", {R(b)}), 4.0);
  EXPECT_EQ(Real("buffer_write", {R(9), R(1), R(1)}), -1.0);
  EXPECT_EQ(Real("buffer_write", {R(b), MakeInt32(1), R(1)}), -1.0);  // only reals count as numbers here
  EXPECT_EQ(g_errors, (std::vector<std::string>{"Illegal Buffer Index", "Illegal argument type"}));
}

TEST_F(BufferBuiltins, ReadOutsideMessage) {
  double fixed = Real("buffer_create", {R(1), R(0), R(1)});
  double fast = Real("buffer_create", {R(1), R(3), R(1)});
  // Seeking to offset 1 from the start of a one-byte buffer puts the cursor just past the last
  // byte, so the next one-byte read has nothing to take.
  Call("buffer_seek", {R(fixed), R(0), R(1)});
  Call("buffer_seek", {R(fast), R(0), R(1)});
  EXPECT_EQ(Real("buffer_read", {R(fixed), R(1)}), 0.0);
  EXPECT_EQ(g_errors, std::vector<std::string>{"Attempting to read from outside the buffer, returning 0"});
  EXPECT_EQ(Real("buffer_read", {R(fast), R(1)}), 0.0);
  EXPECT_EQ(g_errors.size(), 1u);  // a fast buffer never yields the outside value
}

TEST_F(BufferBuiltins, DeleteCopyAndSizes) {
  double b = Real("buffer_create", {R(16), R(0), R(1)});
  // A buffer with a use count cannot be deleted. The matching ReleaseUse below is needed for the
  // last delete of this test to succeed.
  Buffer_Lookup(static_cast<int32_t>(b))->AddUse();
  Call("buffer_delete", {R(b)});
  EXPECT_EQ(g_errors, std::vector<std::string>{"Cannot delete buffer, it's in use"});
  Buffer_Lookup(static_cast<int32_t>(b))->ReleaseUse();
  Call("buffer_delete", {R(999)});  // silent
  EXPECT_EQ(g_errors.size(), 1u);
  // The arguments are source, source offset, size, destination and destination offset. Copying
  // within one buffer is refused even though the ranges 0..3 and 8..11 do not overlap.
  Call("buffer_copy", {R(b), R(0), R(4), R(b), R(8)});
  Call("buffer_copy", {R(b), R(0), R(4), R(5), R(8)});
  EXPECT_EQ(g_errors[1], "Source and Destination buffers can't be the same");
  EXPECT_EQ(g_errors[2], "Illegal Source Buffer Index");
  EXPECT_EQ(Real("buffer_sizeof", {R(9)}), 8.0);
  // A negative size is ignored, and the buffer stays at 16 bytes.
  Call("buffer_resize", {R(b), R(-4)});
  EXPECT_EQ(Real("buffer_get_size", {R(b)}), 16.0);
  Call("buffer_delete", {R(b)});
  EXPECT_EQ(Buffer_Lookup(static_cast<int32_t>(b)), nullptr);
}

TEST_F(BufferBuiltins, DigestsAndBase64) {
  double b = Real("buffer_create", {R(3), R(0), R(1)});
  // Each write moves the cursor on by one byte, so the three calls fill the buffer with "abc",
  // whose digests are well known.
  for (char c : std::string("abc")) Call("buffer_write", {R(b), R(1), R(c)});
  EXPECT_EQ(Text("buffer_md5", {R(b), R(0), R(3)}), "900150983cd24fb0d6963f7d28e17f72");
  // A size of -1 takes everything from the offset to the end: the digest is that of all three
  // bytes.
  EXPECT_EQ(Text("buffer_sha1", {R(b), R(0), R(-1)}), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Text("buffer_md5", {R(7), R(0), R(3)}), "<none>");  // a string with no text
  EXPECT_EQ(Text("buffer_base64_encode", {R(b), R(0), R(3)}), "YWJj");
  double decoded = Real("buffer_base64_decode", {S("YWJj")});
  ASSERT_GE(decoded, 0.0);
  // "YWJj" encodes three bytes, yet the new buffer is 7 bytes long, so its size cannot be read as
  // the length of the decoded data.
  EXPECT_EQ(Real("buffer_get_size", {R(decoded)}), 7.0);
  EXPECT_EQ(Real("buffer_base64_decode", {MakeReal(1)}), -1.0);
}

// Loading makes a new buffer that does not take over the saved one's type: a type 0 buffer goes
// out and a grow buffer comes back, with the file's exact size and the cursor at the start.
TEST_F(BufferBuiltins, SaveAndLoadFiles) {
  double b = Real("buffer_create", {R(10), R(0), R(1)});
  Call("buffer_fill", {R(b), R(0), R(1), R(0x41), R(10)});
  Call("buffer_save", {R(b), S("ten.bin")});
  double loaded = Real("buffer_load", {S("ten.bin")});
  // Stops here on failure, because the lookup that follows is dereferenced without a null check.
  ASSERT_GE(loaded, 0.0);
  IBuffer* l = Buffer_Lookup(static_cast<int32_t>(loaded));
  EXPECT_EQ(l->GetType(), BUFFER_GROW);
  EXPECT_EQ(l->GetSize(), 10);
  EXPECT_EQ(l->GetCursor(), 0);
  EXPECT_EQ(l->GetData()[9], 0x41);
  EXPECT_EQ(Real("buffer_load", {S("missing.bin")}), -1.0);
  // A path that climbs out of the folder gets the same answer and message as a missing file.
  EXPECT_EQ(Real("buffer_load", {S("../ten.bin")}), -1.0);
  EXPECT_EQ(g_errors, (std::vector<std::string>{"Cannot load buffer file", "Cannot load buffer file"}));
}

TEST_F(BufferBuiltins, AsyncSaveOutsideAGroup) {
  double b = Real("buffer_create", {R(4), R(0), R(1)});
  Call("buffer_fill", {R(b), R(0), R(1), R(7), R(4)});
  // The request takes its copy of the bytes now, while the file is written only when RunAsync
  // runs. The returned id comes back in the event, which lets a script match the two.
  double id = Real("buffer_save_async", {R(b), S("a.bin"), R(0), R(4)});
  ASSERT_GE(id, 0.0);
  Call("buffer_fill", {R(b), R(0), R(1), R(9), R(4)});  // later changes are not saved
  RunAsync();
  EXPECT_EQ(g_subtype, 72);
  EXPECT_EQ(EventValue("id"), id);
  EXPECT_EQ(EventValue("status"), 1.0);
  EXPECT_EQ(EventValue("error"), 0.0);
  // Without a group, the file lands in a folder named "default".
  std::ifstream in(root / "default/a.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4, '\x07'));
  EXPECT_EQ(Ds_Exists(0, DS_KIND_MAP), false);  // the event's map is gone afterwards
}

// Both saves aim at the same file, so its final byte shows the order of writing: the second call's
// 2 goes out first, and the first call's 1 then replaces it.
TEST_F(BufferBuiltins, AsyncGroupWritesNewestFirst) {
  double one = Real("buffer_create", {R(1), R(0), R(1)});
  double two = Real("buffer_create", {R(1), R(0), R(1)});
  Call("buffer_poke", {R(one), R(0), R(1), R(1)});
  Call("buffer_poke", {R(two), R(0), R(1), R(2)});
  Call("buffer_async_group_begin", {S("slot")});
  // Inside a group a save only joins it and answers -1. The one id for the whole group comes from
  // buffer_async_group_end.
  EXPECT_EQ(Real("buffer_save_async", {R(one), S("x.bin"), R(0), R(1)}), -1.0);
  EXPECT_EQ(Real("buffer_save_async", {R(two), S("x.bin"), R(0), R(1)}), -1.0);
  double id = Real("buffer_async_group_end", {});
  ASSERT_GE(id, 0.0);
  RunAsync();
  std::ifstream in(root / "slot/x.bin", std::ios::binary);
  EXPECT_EQ(in.get(), 1);  // the first call's bytes win
  EXPECT_EQ(EventValue("status"), 1.0);
}

TEST_F(BufferBuiltins, AsyncLoadGrowsAndSurvivesDeletion) {
  std::filesystem::create_directories(root / "default");
  std::ofstream(root / "default/eight.bin", std::ios::binary) << "12345678";
  double b = Real("buffer_create", {R(4), R(0), R(1)});
  // Size -1 asks for the whole file. Its eight bytes do not fit in four, and the buffer grows to 8
  // although it was created as type 0, not as a grow buffer.
  Real("buffer_load_async", {R(b), S("eight.bin"), R(0), R(-1)});
  RunAsync();
  EXPECT_EQ(Real("buffer_get_size", {R(b)}), 8.0);
  EXPECT_EQ(EventValue("status"), 1.0);

  Real("buffer_load_async", {R(b), S("eight.bin"), R(0), R(-1)});
  Call("buffer_delete", {R(b)});  // deleted before the load runs, its index taken again
  // The same index now names another buffer, so the pending load cannot rely on the index alone to
  // find its target. This check makes sure the reuse really happens.
  EXPECT_EQ(Real("buffer_create", {R(2), R(0), R(1)}), b);
  RunAsync();
  EXPECT_EQ(EventValue("status"), 0.0);
  EXPECT_EQ(Real("buffer_get_size", {R(b)}), 2.0);  // the newer buffer is left alone

  Real("buffer_load_async", {R(Real("buffer_create", {R(4), R(0), R(1)})), S("nothing.bin"), R(0), R(-1)});
  RunAsync();
  EXPECT_EQ(EventValue("status"), 0.0);
}

TEST_F(BufferBuiltins, AsyncRefusals) {
  double b = Real("buffer_create", {R(4), R(0), R(1)});
  EXPECT_EQ(Real("buffer_save_async", {R(9), S("x"), R(0), R(4)}), -1.0);
  // Offset 2 plus 4 bytes ends at 6, beyond the 4-byte buffer, so the call is refused at once and
  // no request is made.
  EXPECT_EQ(Real("buffer_save_async", {R(b), S("x"), R(2), R(4)}), -1.0);
  EXPECT_EQ(g_errors.size(), 2u);
  Call("buffer_async_group_begin", {S("has space")});
  EXPECT_EQ(g_fatal, "Group name should not contain whitespace or slash characters.");
  Call("buffer_async_group_begin", {S("g")});
  // Group "g" is still open, so a second begin is fatal.
  Call("buffer_async_group_begin", {S("h")});
  EXPECT_EQ(g_fatal, "only one buffer group at a time");
  Call("buffer_save_async", {R(b), S("x"), R(0), R(4)});
  // The save before this line made "g" a saving group; a load in it is refused.
  Call("buffer_load_async", {R(b), S("x"), R(0), R(4)});
  EXPECT_EQ(g_fatal, "mixing async save and loads in the same group");
  Call("buffer_async_group_end", {});
  // The first end closed the group, which leaves this one without a begin.
  Call("buffer_async_group_end", {});
  EXPECT_EQ(g_fatal, "no matching buffer_group_begin");
  Call("buffer_async_group_begin", {S("g")});
  Call("buffer_async_group_end", {});
  EXPECT_EQ(g_fatal, "no content in group to save");

  // a file name cannot leave the group folder through the save area
  Call("buffer_save_async", {R(b), S("../../escape.bin"), R(0), R(4)});
  RunAsync();
  EXPECT_EQ(EventValue("status"), 0.0);
  EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "escape.bin"));
}

// Only a name with whitespace or a slash is refused; an empty name or ".."
// opens the group, and the files then resolve (or fail) by their own paths.
TEST_F(BufferBuiltins, AsyncGroupNamesWithoutRefusedCharactersOpen) {
  // The file lies directly in root and in no group folder, so the loads below succeed only by
  // falling back to the plain name.
  std::ofstream(root / "plain.bin", std::ios::binary) << "abc";
  double b = Real("buffer_create", {R(1), R(0), R(1)});
  for (const char* name : {"", ".."}) {
    SCOPED_TRACE(name);
    Call("buffer_async_group_begin", {S(name)});
    EXPECT_EQ(g_fatal, "");
    Call("buffer_save_async", {R(b), S("out.bin"), R(0), R(1)});
    double id = Real("buffer_async_group_end", {});
    EXPECT_EQ(g_fatal, "");
    ASSERT_GE(id, 0.0);
    RunAsync();
    EXPECT_EQ(EventValue("id"), id);
    EXPECT_EQ(EventValue("status"), 0.0);  // the group folder is not a place files go
    // With the name "..", joining group and file would give this very path, one level above root.
    EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "out.bin"));
    // a load falls back to the file name alone
    Call("buffer_async_group_begin", {S(name)});
    Call("buffer_load_async", {R(b), S("plain.bin"), R(0), R(-1)});
    Call("buffer_async_group_end", {});
    RunAsync();
    EXPECT_EQ(EventValue("status"), 1.0);
    // The one-byte buffer has grown to the three bytes of "abc".
    EXPECT_EQ(Real("buffer_get_size", {R(b)}), 3.0);
  }
}

// The options "subtitle" and "showdialog" answer 1 and the others tried here answer 0. That number
// does not tell whether the value was stored: padIndex and slotSize are kept as well.
TEST_F(BufferBuiltins, GroupOptions) {
  EXPECT_EQ(Real("buffer_async_group_option", {S("subtitle"), S("x")}), 1.0);
  EXPECT_EQ(Real("buffer_async_group_option", {S("saveslotsize"), R(3)}), 0.0);
  // Numbers of any kind count, truncated where an integer is kept.
  EXPECT_EQ(Real("buffer_async_group_option", {S("showdialog"), MakeInt32(1)}), 1.0);
  EXPECT_EQ(Real("buffer_async_group_option", {S("savepadindex"), MakeInt64(2)}), 0.0);
  // Replaces the 3 stored above. Cutting toward zero turns -4.9 into -4, where rounding down would
  // give -5.
  Call("buffer_async_group_option", {S("saveslotsize"), R(-4.9)});
  // The settings last for the process, beyond the game that stored them.
  Data_ResetGame();
  EXPECT_EQ(Buffer_GroupOptions().subtitle, "x");
  EXPECT_TRUE(Buffer_GroupOptions().showDialog);
  EXPECT_EQ(Buffer_GroupOptions().padIndex, 2);
  EXPECT_EQ(Buffer_GroupOptions().slotSize, -4);
  // "temprloc" opens no folder to the file functions.
  const std::string outside = (root.parent_path() / "elsewhere").string();
  // The path is a sibling of root, outside the folders in use. Setting the option must not put it
  // on the save whitelist.
  EXPECT_EQ(Real("buffer_async_group_option", {S("temprloc"), S(outside.c_str())}), 0.0);
  EXPECT_FALSE(LoadSave_WhitelistFind(Whitelist::Save, outside + "/f.bin"));
  ::testing::internal::CaptureStdout();
  Call("buffer_async_group_option", {S("colour"), R(1)});
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("unknown option colour passed to F_BUFFER_Async_Group_Option"), std::string::npos);
}

// Stands in for the graphics layer with one surface, number 1, of 2 x 2 pixels at 4 bytes each: 16
// bytes numbered 0 to 15, in rows of 8. The numbering shows where each copied byte came from.
TEST_F(BufferBuiltins, SurfacesThroughTheHook) {
  // Static, so that the hook lambdas can reach it without a capture.
  static std::vector<uint8_t> pixels;
  pixels.assign(2 * 2 * 4, 0);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  // The graphics table is shared by the process. This copy is installed again at the end, so later
  // tests do not meet the hooks below.
  const GraphicsInterface saved = Graphics();
  GraphicsInterface graphics = saved;
  GraphicsData& access = graphics.data;
  access = {};
  access.exists = [](int32_t s) { return s == 1; };
  access.width = [](int32_t) { return 2; };
  access.height = [](int32_t) { return 2; };
  // Each call hands out a fresh block and keeps no pointer to it, so releasing it falls to the
  // code that asked for the pixels.
  access.readPixels = [](int32_t) {
    auto* block = static_cast<uint8_t*>(KW_ALLOC(16));
    std::memcpy(block, pixels.data(), 16);
    return block;
  };
  access.writePixels = [](int32_t, const uint8_t* p) { std::memcpy(pixels.data(), p, 16); };
  Graphics_Install(graphics);

  double b = Real("buffer_create", {R(20), R(0), R(1)});
  // The last two arguments are the offset and the gap between rows. Row 0 fills bytes 0..7, the
  // gap covers 8..11 and row 1 fills 12..19, exactly the buffer's 20 bytes.
  Call("buffer_get_surface", {R(b), R(1), R(0), R(0), R(4)});  // one row gap of 4 bytes
  IBuffer* buf = Buffer_Lookup(static_cast<int32_t>(b));
  EXPECT_EQ(buf->GetData()[7], 7);
  EXPECT_EQ(buf->GetData()[12], 8);  // second row after the gap
  // A negative gap steps each row back over the one before it; a row that
  // would start before the block is left out.
  std::fill(buf->GetData(), buf->GetData() + 20, 0xAB);
  // Row 0 goes to 4..11. Row 1 starts at 4 + 8 - 4 = 8 and overwrites the second half of row 0, so
  // the bytes 4 to 7 of the surface are lost.
  Call("buffer_get_surface", {R(b), R(1), R(0), R(4), R(-4)});
  EXPECT_EQ(
      std::vector<uint8_t>(buf->GetData(), buf->GetData() + 20),
      (std::vector<uint8_t>{0xAB, 0xAB, 0xAB, 0xAB, 0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 0xAB, 0xAB, 0xAB, 0xAB}));
  std::fill(buf->GetData(), buf->GetData() + 20, 0xAB);
  Call("buffer_get_surface", {R(b), R(1), R(0), R(-8), R(0)});  // the first row would start at -8
  EXPECT_EQ(std::vector<uint8_t>(buf->GetData(), buf->GetData() + 12),
            (std::vector<uint8_t>{8, 9, 10, 11, 12, 13, 14, 15, 0xAB, 0xAB, 0xAB, 0xAB}));
  std::fill(buf->GetData(), buf->GetData() + 20, 0xAB);
  // Row 0 fits at 0..7, but row 1 would start at 0 + 8 - 16 = -8 and is skipped.
  Call("buffer_get_surface", {R(b), R(1), R(0), R(0), R(-16)});
  EXPECT_EQ(std::vector<uint8_t>(buf->GetData(), buf->GetData() + 12),
            (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 0xAB, 0xAB, 0xAB, 0xAB}));
  // A 2 x 2 surface needs 16 bytes from the offset: one byte short copies
  // nothing, for reading and writing alike.
  std::fill(buf->GetData(), buf->GetData() + 20, 0xAB);
  // 5 + 16 = 21 is more than the 20 bytes there are.
  Call("buffer_get_surface", {R(b), R(1), R(0), R(5), R(0)});
  EXPECT_EQ(std::vector<uint8_t>(buf->GetData(), buf->GetData() + 20), std::vector<uint8_t>(20, 0xAB));
  Call("buffer_set_surface", {R(b), R(1), R(0), R(5), R(0)});
  EXPECT_EQ(pixels[0], 0);
  Call("buffer_get_surface", {R(b), R(2), R(0), R(0), R(0)});
  // One message in the whole list also proves that the skipped rows and the copies that did not
  // fit were silent.
  EXPECT_EQ(g_errors, std::vector<std::string>{"Error in buffer_get_surface(): surface does not exist"});
  std::fill(buf->GetData(), buf->GetData() + 20, 0xAB);
  // 4 + 16 = 20 just fits, so all 16 bytes reach the surface.
  Call("buffer_set_surface", {R(b), R(1), R(0), R(4), R(0)});
  EXPECT_EQ(pixels, std::vector<uint8_t>(16, 0xAB));
  // An offset before the block would read from outside it: nothing is written.
  std::fill(buf->GetData(), buf->GetData() + 20, 0x11);
  // Unlike the read at offset -8, which still copied the row that fitted, a write to the surface
  // is dropped as a whole.
  Call("buffer_set_surface", {R(b), R(1), R(0), R(-4), R(0)});
  EXPECT_EQ(pixels, std::vector<uint8_t>(16, 0xAB));
  // The pixels land in the block without counting as written: a grown
  // buffer keeps its used size.
  double grown = Real("buffer_create", {R(4), R(1), R(1)});
  // The block grows to 32 bytes while the used size stays at 4, which gives the next copy room
  // beyond the used part.
  Call("buffer_resize", {R(grown), R(32)});
  IBuffer* g = Buffer_Lookup(static_cast<int32_t>(grown));
  ASSERT_EQ(g->GetUsedSize(), 4);
  Call("buffer_get_surface", {R(grown), R(1), R(0), R(8), R(0)});
  EXPECT_EQ(g->GetData()[8], 0xAB);
  EXPECT_EQ(g->GetUsedSize(), 4);
  Graphics_Install(saved);
}

// Vertex buffer 1 holds four 4-byte vertices (bytes 0..15), 2 is frozen and
// 3 is empty; no other exists.
TEST_F(BufferBuiltins, VertexBufferCopies) {
  static const std::vector<uint8_t> vertices = [] {
    std::vector<uint8_t> v(16);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i);
    return v;
  }();
  const GraphicsInterface saved = Graphics();
  GraphicsInterface graphics = saved;
  graphics.data = {};
  // Fills in the data, the vertex count, the vertex size and the frozen flag; returning false
  // means that no such buffer exists. Buffer 2 has the same four vertices as buffer 1, so only the
  // flag can be the reason for refusing it.
  graphics.data.vertexBuffer = [](int32_t index, DataVertexBufferInfo* info) {
    if (index < 1 || index > 3) return false;
    *info = {vertices.data(), index == 3 ? 0 : 4, 4, index == 2};
    return true;
  };
  Graphics_Install(graphics);
  // A failed creation (-1) finds no buffer and gives an empty vector, so the comparison fails
  // without a null pointer being used.
  auto bytesOf = [](double index) {
    IBuffer* b = Buffer_Lookup(static_cast<int32_t>(index));
    return b ? std::vector<uint8_t>(b->GetData(), b->GetData() + b->GetSize()) : std::vector<uint8_t>{};
  };
  const std::string base = "buffer_create_from_vertex_buffer: ", ext = "buffer_create_from_vertex_buffer_ext: ";
  // The plain form takes vertex buffer, type and alignment; the _ext form adds a start vertex and
  // a count. Valid starts are 0 to 3, so 4 and -1 are the nearest values outside.
  struct Refusal {
    const char* name;
    std::vector<double> args;
    std::string message;
  } refusals[] = {
      {"buffer_create_from_vertex_buffer", {1, 0}, base + "Illegal argument count"},
      {"buffer_create_from_vertex_buffer", {9, 0, 1}, base + "Specified vertex buffer doesn't exist."},
      {"buffer_create_from_vertex_buffer", {2, 0, 1}, base + "Can't create buffer from frozen vertex buffer."},
      {"buffer_create_from_vertex_buffer", {3, 0, 1}, base + "Can't create buffer from empty vertex buffer."},
      {"buffer_create_from_vertex_buffer", {1, 0, 0}, base + "Illegal alignment size"},
      {"buffer_create_from_vertex_buffer_ext", {2, 0, 1, 0, 1}, ext + "Can't create buffer from frozen vertex buffer."},
      {"buffer_create_from_vertex_buffer_ext", {1, 0, 1025, 0, 1}, ext + "Illegal alignment size"},
      {"buffer_create_from_vertex_buffer_ext", {1, 0, 1, 0, 0}, ext + "Specified number of verts invalid."},
      {"buffer_create_from_vertex_buffer_ext", {1, 0, 1, 4, 1}, ext + "Specified start vertex out of range."},
      {"buffer_create_from_vertex_buffer_ext", {1, 0, 1, -1, 1}, ext + "Specified start vertex out of range."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.message);
    g_errors.clear();
    std::vector<RValue> args;
    for (double d : r.args) args.push_back(R(d));
    EXPECT_EQ(Real(r.name, args), -1.0);
    EXPECT_EQ(g_errors, std::vector<std::string>{r.message});
  }
  g_errors.clear();
  // Kept apart from the table, whose rows hold numbers only.
  EXPECT_EQ(Real("buffer_create_from_vertex_buffer", {R(1), S("0"), R(1)}), -1.0);
  EXPECT_EQ(g_errors, std::vector<std::string>{base + "Illegal argument type"});

  g_errors.clear();
  EXPECT_EQ(bytesOf(Real("buffer_create_from_vertex_buffer", {R(1), R(0), R(1)})), vertices);
  // from vertex 2, asking for five: cut to the two that are there
  EXPECT_EQ(bytesOf(Real("buffer_create_from_vertex_buffer_ext", {R(1), R(0), R(1), R(2), R(5)})),
            std::vector<uint8_t>(vertices.begin() + 8, vertices.end()));

  // Copies: a fixed destination keeps its size, a grow one grows.
  double fixed = Real("buffer_create", {R(6), R(0), R(1)});
  double grow = Real("buffer_create", {R(2), R(1), R(1)});
  // The arguments are vertex buffer, start vertex, count, destination and offset. Vertex 1 is
  // bytes 4..7 and lands at 2..5, filling the 6-byte buffer to its end.
  Call("buffer_copy_from_vertex_buffer", {R(1), R(1), R(1), R(fixed), R(2)});
  EXPECT_EQ(bytesOf(fixed), (std::vector<uint8_t>{0, 0, 4, 5, 6, 7}));
  // Nine vertices are asked for from vertex 3, but only one is left. Its four bytes at offset 1
  // need 5 bytes, so the 2-byte buffer grows to 5.
  Call("buffer_copy_from_vertex_buffer", {R(1), R(3), R(9), R(grow), R(1)});
  EXPECT_EQ(bytesOf(grow), (std::vector<uint8_t>{0, 12, 13, 14, 15}));
  // Cutting the count to what is there is not reported as an error.
  EXPECT_TRUE(g_errors.empty());
  const std::string copy = "buffer_copy_from_vertex_buffer: ";
  for (auto [args, message] : std::vector<std::pair<std::vector<double>, std::string>>{
           {{9, 0, 1, fixed, 0}, "Illegal Vertex Buffer Index"},
           {{2, 0, 1, fixed, 0}, "Can't copy from frozen vertex buffer."},
           {{3, 0, 1, fixed, 0}, "Can't copy from empty vertex buffer."},
           {{1, 0, 0, fixed, 0}, "Specified number of verts invalid."},
           {{1, 4, 1, fixed, 0}, "Specified start vertex out of range."},
           {{1, 0, 1, 99, 0}, "Illegal Destination Buffer Index"},
       }) {
    g_errors.clear();
    std::vector<RValue> rv;
    for (double d : args) rv.push_back(R(d));
    Call("buffer_copy_from_vertex_buffer", rv);
    EXPECT_EQ(g_errors, std::vector<std::string>{copy + message});
  }
  // The refused copies have left the destination as the first copy made it.
  EXPECT_EQ(bytesOf(fixed), (std::vector<uint8_t>{0, 0, 4, 5, 6, 7}));
  Graphics_Install(saved);
}
