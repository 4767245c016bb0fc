#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/shell/builtin_call.h"
#include "tests/files/files_fixture.h"
#include "tests/support/console_files.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "platform/process.h"
#include "runner/files/file_group.h"
#include "runner/core/core_host.h"

namespace {

std::vector<std::string> g_errors;
void RecordError(const char* text, bool) { g_errors.emplace_back(text); }

class FileGroupTest : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    if (Function_Count() == 0) Function_File_Init();
    Core_InstallHost({.reportError = RecordError});
    g_errors.clear();
  }
  void TearDown() override {
    File_Shutdown();
    Core_InstallHost({});
    FilesFixture::TearDown();
  }
};

}  // namespace

TEST_F(FileGroupTest, BinaryFileIdsRunOutAndAreReused) {
  std::vector<double> ids;
  for (int i = 0; i < 31; ++i)
    ids.push_back(Call("file_bin_open", {S(("b" + std::to_string(i)).c_str()), N(1)}).Real());
  EXPECT_EQ(ids.front(), 1);
  EXPECT_EQ(ids.back(), 31);
  EXPECT_EQ(Call("file_bin_open", {S("extra"), N(1)}).Real(), -1);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], "Cannot open another file (maximum exceeded).");
  Call("file_bin_close", {N(5)});
  EXPECT_EQ(Call("file_bin_open", {S("again"), N(1)}).Real(), 5);
}

TEST_F(FileGroupTest, BinaryWriteLandsInSaveAreaAndSizeFollowsWrites) {
  WriteRaw(game + "data.bin", "game copy");
  double id = Call("file_bin_open", {S("data.bin"), N(1)}).Real();
  ASSERT_GT(id, 0);
  for (int b : {1, 2, 300}) Call("file_bin_write_byte", {N(id), N(b)});
  EXPECT_EQ(Call("file_bin_size", {N(id)}).Real(), 3);
  EXPECT_EQ(Call("file_bin_position", {N(id)}).Real(), 3);
  Call("file_bin_close", {N(id)});
  EXPECT_EQ(ReadRaw(save + "data.bin"), std::string("\x01\x02\x2C", 3));
  EXPECT_EQ(ReadRaw(game + "data.bin"), "game copy");

  double r = Call("file_bin_open", {S("data.bin"), N(0)}).Real();
  EXPECT_EQ(Call("file_bin_read_byte", {N(r)}).Real(), 1);
  Call("file_bin_seek", {N(r), N(2)});
  EXPECT_EQ(Call("file_bin_read_byte", {N(r)}).Real(), 0x2C);
  EXPECT_EQ(Call("file_bin_read_byte", {N(r)}).Real(), 0);
  EXPECT_EQ(g_errors.back(), "Error reading byte.");
  Call("file_bin_write_byte", {N(r), N(9)});  // read-only: silently nothing
  Call("file_bin_close", {N(r)});
  EXPECT_EQ(ReadRaw(save + "data.bin").size(), 3u);

  EXPECT_EQ(Call("file_bin_open", {S("missing.bin"), N(0)}).Real(), -1);
  Call("file_bin_close", {N(12)});
  EXPECT_EQ(g_errors.back(), "Trying to close unopened file.");
}

TEST_F(FileGroupTest, TextReadingLineByLine) {
  WriteRaw(game + "two.txt", "first\r\nsecond");
  double id = Call("file_text_open_read", {S("two.txt")}).Real();
  ASSERT_GT(id, 0);
  EXPECT_EQ(Call("file_text_read_string", {N(id)}).Text(), "first");
  EXPECT_EQ(Call("file_text_eoln", {N(id)}).Real(), 1);
  EXPECT_EQ(Call("file_text_readln", {N(id)}).Text(), "\r\n");
  EXPECT_EQ(Call("file_text_read_string", {N(id)}).Text(), "second");
  EXPECT_EQ(Call("file_text_eof", {N(id)}).Real(), 1);
  EXPECT_EQ(Call("file_text_readln", {N(id)}).Text(), "");
  Call("file_text_write_string", {N(id), S("x")});
  EXPECT_EQ(g_errors.back(), "File not opened for writing.");
  Call("file_text_close", {N(id)});

  double last = Call("file_text_open_read", {S("two.txt")}).Real();
  Call("file_text_readln", {N(last)});
  EXPECT_EQ(Call("file_text_readln", {N(last)}).Text(), "second");
  EXPECT_EQ(Call("file_text_open_read", {S("nothing.txt")}).Real(), -1);

  // A leading byte-order mark is passed over and the byte 255 never read
  // into a text.
  WriteRaw(save + "marked.txt",
           "\xEF\xBB\xBF"
           "a\xFF"
           "b\r\n");
  double marked = Call("file_text_open_read", {S("marked.txt")}).Real();
  EXPECT_EQ(Call("file_text_read_string", {N(marked)}).Text(), "ab");
}

TEST_F(FileGroupTest, TextWritingAndAppending) {
  double id = Call("file_text_open_write", {S("out/w.txt")}).Real();
  Call("file_text_write_real", {N(id), N(2.5)});
  Call("file_text_writeln", {N(id)});
  Call("file_text_write_string", {N(id), S("a\nb")});
  EXPECT_FALSE(File_ExistsA(save + "out/w.txt"));  // nothing reaches the disk before close
  Call("file_text_close", {N(id)});
  EXPECT_EQ(ReadRaw(save + "out/w.txt"), "2.5 \r\na\r\nb");

  WriteRaw(game + "log.txt", "start\r\n");
  double ap = Call("file_text_open_append", {S("log.txt")}).Real();
  Call("file_text_write_string", {N(ap), S("more")});
  Call("file_text_close", {N(ap)});
  EXPECT_EQ(ReadRaw(save + "log.txt"), "start\r\nmore");

  g_errors.clear();
  Call("file_text_close", {N(7)});
  EXPECT_TRUE(g_errors.empty());
  Call("file_text_close", {N(40)});
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], "Trying to close text file that has not been opened.");
}

// With every text id taken, an open is refused before it touches the save
// area: no folder is made and no game-folder file is copied in for appending.
TEST_F(FileGroupTest, ATextOpenRefusedForWantOfAnIdMakesNothing) {
  for (int i = 0; i < 31; ++i) Call("file_text_open_from_string", {S("x")});
  WriteRaw(game + "log.txt", "start\r\n");
  g_errors.clear();
  EXPECT_EQ(Call("file_text_open_write", {S("made/w.txt")}).Real(), -1);
  EXPECT_EQ(Call("file_text_open_append", {S("log.txt")}).Real(), -1);
  EXPECT_EQ(Call("file_text_open_append", {S("more/a.txt")}).Real(), -1);
  EXPECT_EQ(g_errors, std::vector<std::string>(3, "Cannot open another file (maximum exceeded)."));
  EXPECT_FALSE(std::filesystem::exists(save + "made"));
  EXPECT_FALSE(std::filesystem::exists(save + "more"));
  EXPECT_FALSE(File_ExistsA(save + "log.txt"));
}

TEST_F(FileGroupTest, FromStringIsNeverWritten) {
  double id = Call("file_text_open_from_string", {S("x\ny")}).Real();
  EXPECT_EQ(Call("file_text_read_string", {N(id)}).Text(), "x");
  Call("file_text_close", {N(id)});
  EXPECT_FALSE(File_ExistsA(save + "FileFromString"));
  testfiles::ConsoleFiles consoles(root);
  EXPECT_EQ(Call("file_text_open_from_string", {N(3)}).Real(), -1);
  EXPECT_EQ(consoles.Debug(), "ERROR!!! :: wrong type for filename\n");
  EXPECT_TRUE(g_errors.empty());

  // With every id taken the id is what fails: the argument is not looked at.
  for (int i = 0; i < 31; ++i) ASSERT_GT(Call("file_text_open_from_string", {S("t")}).Real(), 0);
  EXPECT_EQ(Call("file_text_open_from_string", {N(3)}).Real(), -1);
  EXPECT_EQ(g_errors, std::vector<std::string>{"Cannot open another file (maximum exceeded)."});
  EXPECT_EQ(consoles.Debug(), "ERROR!!! :: wrong type for filename\n");
}

TEST_F(FileGroupTest, OpenFilesAreWrittenAtShutdown) {
  double t = Call("file_text_open_write", {S("unclosed.txt")}).Real();
  Call("file_text_write_string", {N(t), S("kept")});
  double b = Call("file_bin_open", {S("unclosed.bin"), N(1)}).Real();
  Call("file_bin_write_byte", {N(b), N(65)});
  Call("ini_open", {S("unclosed.ini")});
  Call("ini_write_string", {S("s"), S("k"), S("v")});
  File_Shutdown();
  EXPECT_EQ(ReadRaw(save + "unclosed.txt"), "kept");
  EXPECT_EQ(ReadRaw(save + "unclosed.bin"), "A");
  EXPECT_EQ(ReadRaw(save + "unclosed.ini"), "[s]\r\nk=\"v\"\r\n");
}

TEST_F(FileGroupTest, LegacyFileStaysInsideTheAllowedFolders) {
  Call("file_open_write", {S("legacy.txt")});
  Call("file_write_real", {N(1.5)});
  Call("file_writeln");
  Call("file_write_string", {S("line")});
  Call("file_close");
  EXPECT_EQ(ReadRaw(save + "legacy.txt"), "    1.5000\r\nline");

  Call("file_open_read", {S("legacy.txt")});
  EXPECT_EQ(Call("file_read_real").Real(), 1.5);
  EXPECT_EQ(Call("file_readln").Text(), "\n");
  EXPECT_EQ(Call("file_read_string").Text(), "line");
  EXPECT_EQ(Call("file_eof").Real(), 1);
  Call("file_close");

  // Only LF ends a line for file_readln, which keeps a lone CR as it is;
  // file_read_string stops after a CR as after an LF.
  WriteRaw(save + "cr.txt", "a\rb\r\nc\rd");
  Call("file_open_read", {S("cr.txt")});
  EXPECT_EQ(Call("file_readln").Text(), "a\rb\n");
  EXPECT_EQ(Call("file_read_string").Text(), "c");
  EXPECT_EQ(Call("file_read_string").Text(), "d");
  Call("file_close");

  // A text stream: a byte-order mark is read as text, and every LF is
  // written as CR LF, also one that follows a CR.
  WriteRaw(save + "bom.txt",
           "\xEF\xBB\xBF"
           "ab\r\n");
  Call("file_open_read", {S("bom.txt")});
  EXPECT_EQ(Call("file_read_string").Text(),
            "\xEF\xBB\xBF"
            "ab");
  Call("file_open_write", {S("ends.txt")});
  Call("file_write_string", {S("a\r\nb\nc")});
  Call("file_close");
  EXPECT_EQ(ReadRaw(save + "ends.txt"), "a\r\r\nb\r\nc");

  // Every open closes the current file first, also one with no name: the
  // file written so far is kept and the next write finds nothing open.
  Call("file_open_write", {S("first.txt")});
  Call("file_write_string", {S("one")});
  for (const char* open : {"file_open_write", "file_open_append"}) {
    g_errors.clear();
    RValue null = MakeUndefined();
    RValue_SetString(&null, nullptr);
    Call(open, {null});
    EXPECT_EQ(g_errors.back(), std::string(open) == "file_open_write" ? "Error opening file for writing."
                                                                      : "Error opening file for appending.");
    Call("file_write_string", {S("two")});
    EXPECT_EQ(g_errors.back(), "File not opened for writing.");
    EXPECT_EQ(ReadRaw(save + "first.txt"), "one");
  }

  Call("file_open_write", {S("/tmp/../etc/velmorant_legacy_escape")});
  Call("file_write_string", {S("x")});
  Call("file_close");
  EXPECT_FALSE(File_ExistsA("/etc/velmorant_legacy_escape"));
  Call("file_read_string");
  EXPECT_EQ(g_errors.back(), "File not opened for reading.");
}

TEST_F(FileGroupTest, DeleteRenameCopyAndFolders) {
  WriteRaw(game + "g.txt", "game");
  EXPECT_EQ(Call("file_exists", {S("g.txt")}).Real(), 1);
  EXPECT_EQ(Call("file_delete", {S("g.txt")}).Real(), 0);
  EXPECT_TRUE(File_ExistsA(game + "g.txt"));

  EXPECT_EQ(Call("file_copy", {S("g.txt"), S("copies/c.txt")}).Real(), 0);
  EXPECT_EQ(ReadRaw(save + "copies/c.txt"), "game");
  EXPECT_EQ(Call("file_copy", {S("none.txt"), S("x.txt")}).Real(), -1);
  // The destination is resolved and its folders made before the source is
  // looked for: a missing source leaves the folders and no file.
  EXPECT_EQ(Call("file_copy", {S("none.txt"), S("made/x.txt")}).Real(), -1);
  EXPECT_TRUE(Directory_Exists(save + "made"));
  EXPECT_FALSE(File_ExistsA(save + "made/x.txt"));

  EXPECT_EQ(Call("file_rename", {S("copies/c.txt"), S("r.txt")}).Real(), 1);
  EXPECT_TRUE(File_ExistsA(save + "r.txt"));
  EXPECT_EQ(Call("file_rename", {S("g.txt"), S("r2.txt")}).Real(), 0);  // only in the game folder
  EXPECT_EQ(Call("file_delete", {S("r.txt")}).Real(), 1);

  EXPECT_EQ(Call("directory_create", {S("a/b")}).Real(), 1);
  EXPECT_EQ(Call("directory_exists", {S("a/b")}).Real(), 1);
  Call("directory_destroy", {S("a")});
  EXPECT_EQ(Call("directory_exists", {S("a")}).Real(), 0);
  EXPECT_EQ(Call("directory_create", {S("/etc/velmorant_dir")}).Real(), 0);
}

// A name that the save-area rules refuse for writing (outside the game
// folder and the save area) still opens for text, with an id, and nothing
// is written at close.
TEST_F(FileGroupTest, ARefusedTextNameOpensAndWritesNothing) {
  const std::string refused = root + "/outside/refused.txt";
  for (const char* open : {"file_text_open_write", "file_text_open_append"}) {
    SCOPED_TRACE(open);
    const double id = Call(open, {S(refused.c_str())}).Real();
    EXPECT_GE(id, 1);
    Call("file_text_write_string", {N(id), S("x")});
    Call("file_text_close", {N(id)});
    EXPECT_TRUE(g_errors.empty());
    EXPECT_FALSE(File_ExistsA(refused));
  }
}

// file_rename moves a save-area file to a name in the save area and makes no
// folders on the way: a name in a folder that does not exist is not moved.
TEST_F(FileGroupTest, RenameMakesNoFolders) {
  WriteRaw(save + "old.txt", "kept");
  EXPECT_EQ(Call("file_rename", {S("old.txt"), S("newdir/new.txt")}).Real(), 0);
  EXPECT_EQ(ReadRaw(save + "old.txt"), "kept");
  EXPECT_FALSE(Directory_Exists(save + "newdir"));
  ASSERT_TRUE(Directory_CreatePath(save + "newdir"));
  EXPECT_EQ(Call("file_rename", {S("old.txt"), S("newdir/new.txt")}).Real(), 1);
  EXPECT_EQ(ReadRaw(save + "newdir/new.txt"), "kept");
  EXPECT_FALSE(File_ExistsA(save + "old.txt"));
}

// file_delete removes the name it is given, also a link's name (a hard link
// or a symbolic link leading out of the save area, which are never read):
// the name goes, the file it leads to stays as it was, and nothing is
// reported as refused.
TEST_F(FileGroupTest, DeletingALinksNameRemovesTheNameOnly) {
  const std::string secret = root + "/outside/secret.txt";
  WriteRaw(secret, "secret");
  ASSERT_TRUE(Directory_CreatePath(save));
  ASSERT_EQ(link(secret.c_str(), (save + "hard.txt").c_str()), 0);
  ASSERT_EQ(symlink(secret.c_str(), (save + "soft.txt").c_str()), 0);
  testfiles::ConsoleFiles consoles(root);
  for (const char* name : {"hard.txt", "soft.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Call("file_delete", {S(name)}).Real(), 1);
    struct stat st {};
    EXPECT_NE(lstat((save + name).c_str(), &st), 0);
    EXPECT_EQ(Call("file_delete", {S(name)}).Real(), 0) << "gone";
  }
  EXPECT_EQ(ReadRaw(secret), "secret");
  EXPECT_EQ(consoles.Output().find("refused"), std::string::npos) << consoles.Output();
  ASSERT_TRUE(Directory_CreatePath(save + "folder"));
  EXPECT_EQ(Call("file_delete", {S("folder")}).Real(), 0);
  EXPECT_TRUE(Directory_Exists(save + "folder"));
}

// directory_create of a chain that cannot be made answers 0: one longer than
// a name may be leaves nothing, one with a component longer than a folder's
// name may be leaves the folders made before it.
TEST_F(FileGroupTest, AFolderChainThatCannotBeMadeAnswersZero) {
  ASSERT_TRUE(Directory_CreatePath(save));
  std::string chain;
  while (chain.size() < 4200) chain += "d/";
  EXPECT_EQ(Call("directory_create", {S(chain.c_str())}).Real(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(save));
  const std::string broken = "n1/n2/" + std::string(300, 'x') + "/n4";
  EXPECT_EQ(Call("directory_create", {S(broken.c_str())}).Real(), 0);
  EXPECT_TRUE(Directory_Exists(save + "n1/n2"));
}

TEST_F(FileGroupTest, FindFirstFiltersFolders) {
  WriteRaw(save + "find/one.sav", "1");
  WriteRaw(game + "find/two.SAV", "2");
  WriteRaw(game + "find/one.sav", "dup");
  WriteRaw(save + "find/.hidden.sav", "h");
  ASSERT_TRUE(Directory_CreatePath(save + "find/sub.sav"));

  std::vector<std::string> plain;
  for (std::string n = Call("file_find_first", {S("find/*.sav"), N(0)}).Text(); !n.empty();
       n = Call("file_find_next").Text())
    plain.push_back(n);
  Call("file_find_close");
  std::sort(plain.begin(), plain.end());
  EXPECT_EQ(plain, (std::vector<std::string>{".hidden.sav", "one.sav", "two.SAV"}));

  std::vector<std::string> all;
  for (std::string n = Call("file_find_first", {S("find/*.sav"), N(16)}).Text(); !n.empty();
       n = Call("file_find_next").Text())
    all.push_back(n);
  EXPECT_EQ(all.size(), 4u);
  // The attributes lose their fraction: 15.6 asks for the hidden, read-only
  // and system files only (15), not for folders and every file (16); 2.4
  // for hidden files (2).
  std::vector<std::string> cut;
  for (std::string n = Call("file_find_first", {S("find/*.sav"), N(15.6)}).Text(); !n.empty();
       n = Call("file_find_next").Text())
    cut.push_back(n);
  EXPECT_EQ(cut, (std::vector<std::string>{".hidden.sav"}));
  EXPECT_EQ(Call("file_find_first", {S("find/*.sav"), N(2.4)}).Text(), ".hidden.sav");
  EXPECT_EQ(Call("file_find_next").Text(), "");
  // A name that begins with a dot is a hidden file: the hidden bit finds it
  // alone.
  EXPECT_EQ(Call("file_find_first", {S("find/*.sav"), N(2)}).Text(), ".hidden.sav");
  EXPECT_EQ(Call("file_find_next").Text(), "");
  EXPECT_EQ(Call("file_find_first", {S("/etc/*"), N(0)}).Text(), "");
}

TEST_F(FileGroupTest, FileNameParts) {
  struct Case {
    const char* fn;
    std::vector<const char*> args;
    const char* expected;
  } cases[] = {
      {"filename_change_ext", {"dir/a.txt", ".png"}, "dir/a.png"},
      {"filename_change_ext", {"dir/a", "png"}, "dir/a.png"},
      {"filename_change_ext", {"dir/a.txt", "png"}, "dir/apng"},
      {"filename_change_ext", {"dir/a", ".png"}, "dir/a.png"},
      {"filename_name", {"x\\y\\z.dat"}, "z.dat"},
      {"filename_ext", {"x/y/z.tar.gz"}, ".gz"},
      {"filename_ext", {"x\\y.z/w"}, ""},  // the last separator of either kind ends the folders
      {"filename_ext", {"x/y.z\\w.q"}, ".q"},
      {"filename_dir", {"x/y/z.dat"}, "x/y"},
      {"filename_dir", {"x//z.dat"}, "x"},  // the folder part's own trailing separator goes
      {"filename_dir", {"x/\\z.dat"}, "x"},
      {"filename_path", {"x/y/z.dat"}, "x/y/"},
      {"filename_drive", {"C:\\x"}, "C:"},
      {"filename_drive", {"/x"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (const char* a : c.args) args.push_back(S(a));
    EXPECT_EQ(Call(c.fn, args).Text(), c.expected) << c.fn << " " << c.args[0];
  }
  // A null name gives empty text, whatever the new extension.
  for (const char* ext : {"png", ".png"}) {
    RValue null = MakeUndefined();
    RValue_SetString(&null, nullptr);
    EXPECT_EQ(Call("filename_change_ext", {null, S(ext)}).Text(), "") << ext;
  }
}

TEST_F(FileGroupTest, IniBuiltins) {
  Call("ini_open", {S("settings.ini")});
  Call("ini_write_string", {S("player"), S("name"), S("Holly")});
  Call("ini_write_real", {S("player"), S("speed"), N(2.5)});
  EXPECT_EQ(Call("ini_close").Text(), "[player]\r\nspeed=\"2.500000\"\r\nname=\"Holly\"\r\n");
  EXPECT_EQ(ReadRaw(save + "settings.ini"), "[player]\r\nspeed=\"2.500000\"\r\nname=\"Holly\"\r\n");

  WriteRaw(save + "settings.ini", "[player]\nname=Ivy\n");
  Call("ini_open", {S("settings.ini")});
  EXPECT_EQ(Call("ini_read_string", {S("player"), S("name"), S("?")}).Text(), "Ivy");
  EXPECT_EQ(Call("ini_read_string", {S("player"), S("none"), N(5)}).Text(), "5");
  EXPECT_EQ(Call("ini_read_string", {S("player"), S("none"), N(2.5)}).Text(), "2.50");
  EXPECT_EQ(Call("ini_read_real", {S("player"), S("none"), N(7)}).Real(), 7);
  EXPECT_EQ(Call("ini_key_exists", {S("player"), S("name")}).Real(), 1);
  EXPECT_EQ(Call("ini_section_exists", {S("nobody")}).Real(), 0);
  Call("ini_close");
  EXPECT_EQ(ReadRaw(save + "settings.ini"), "[player]\nname=Ivy\n");  // read only: not rewritten

  g_errors.clear();
  EXPECT_EQ(Call("ini_read_real", {S("a"), S("b"), N(3)}).Real(), 3);
  Call("ini_key_delete", {S("a"), S("b")});
  ASSERT_EQ(g_errors.size(), 2u);
  EXPECT_EQ(g_errors[0], "Trying to read from undefined INI file");
  EXPECT_EQ(g_errors[1], "Trying to change undefined INI file");
}

// An archive with an entry that would land outside the destination writes
// nothing at all, not even its sound entries.
TEST_F(FileGroupTest, UnzipRefusesAnArchiveWithEscapingEntries) {
  ASSERT_TRUE(Directory_CreatePath(save));
  auto makeZip = [](const std::string& path, std::vector<std::pair<const char*, const char*>> entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, data] : entries) {
      zip_source_t* src = zip_source_buffer(z, data, std::strlen(data), 0);
      ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
  };
  for (const char* bad : {"../escape.txt", "/tmp/abs_escape.txt"}) {
    makeZip(save + "pack.zip", {{"ok/inside.txt", "fine"}, {bad, "bad"}, {"empty.txt", ""}});
    EXPECT_EQ(Call("zip_unzip", {S("pack.zip"), S("out")}).Real(), 0) << bad;
    EXPECT_FALSE(Directory_Exists(save + "out")) << bad;
    EXPECT_FALSE(File_ExistsA(save + "escape.txt"));
    EXPECT_FALSE(File_ExistsA("/tmp/abs_escape.txt"));
  }
  makeZip(save + "pack.zip", {{"ok/inside.txt", "fine"}, {"empty.txt", ""}});
  EXPECT_EQ(Call("zip_unzip", {S("pack.zip"), S("out")}).Real(), 2);
  EXPECT_EQ(ReadRaw(save + "out/ok/inside.txt"), "fine");
  EXPECT_FALSE(File_ExistsA(save + "out/empty.txt"));
  EXPECT_EQ(Call("zip_unzip", {S("missing.zip"), S("out")}).Real(), 0);
}

namespace {

struct ZipEntry {
  std::string name;
  std::string data;
};

// A deflated archive made by libzip, as bytes.
std::string MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  File_CreateDirectoryFor(path);
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return {};
  for (const auto& e : entries) {
    zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
    const zip_int64_t at = zip_file_add(z, e.name.c_str(), src, ZIP_FL_OVERWRITE);
    if (at >= 0) zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE, 9);
  }
  if (zip_close(z) != 0) return {};
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<char>(v >> (8 * i));
}

// Sets a field of the one entry in both its local and its central header
// (offsets of the field in each), so the archive stays consistent.
std::string PatchBoth(std::string b, size_t localField, size_t centralField, uint32_t v) {
  Put32(b, b.find("PK\x03\x04") + localField, v);
  Put32(b, b.find("PK\x01\x02") + centralField, v);
  return b;
}

// A stored archive whose central directory lists `names`, every one at the
// offset of one local entry holding `data` under the first name.
std::string OverlappingZip(const std::vector<std::string>& names, const std::string& data) {
  auto u16 = [](std::string& b, uint32_t v) { b.append({char(v), char(v >> 8)}); };
  auto u32 = [&](std::string& b, uint32_t v) {
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
  };
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  std::string b = "PK\x03\x04";
  u16(b, 20), u16(b, 0), u16(b, 0), u16(b, 0), u16(b, 0x21);
  u32(b, crc), u32(b, data.size()), u32(b, data.size());
  u16(b, names[0].size()), u16(b, 0);
  b += names[0] + data;
  const size_t central = b.size();
  for (const std::string& n : names) {
    b += "PK\x01\x02";
    u16(b, 20), u16(b, 20), u16(b, 0), u16(b, 0), u16(b, 0), u16(b, 0x21);
    u32(b, crc), u32(b, data.size()), u32(b, data.size());
    u16(b, n.size()), u16(b, 0), u16(b, 0), u16(b, 0), u16(b, 0);
    u32(b, 0), u32(b, 0);
    b += n;
  }
  const size_t centralSize = b.size() - central;
  b += "PK\x05\x06";
  u16(b, 0), u16(b, 0), u16(b, names.size()), u16(b, names.size());
  u32(b, centralSize), u32(b, central), u16(b, 0);
  return b;
}

class UnzipTest : public FileGroupTest {
 protected:
  void TearDown() override {
    File_SetUnzipLimits({});
    FileGroupTest::TearDown();
  }
  double Unzip(const std::string& bytes) {
    WriteRaw(save + "in.zip", bytes);
    return Call("zip_unzip", {S("in.zip"), S("out")}).Real();
  }
  std::vector<std::string> Listing() {
    std::vector<std::string> names;
    if (!File_ExistsA(save + "out") && !Directory_Exists(save + "out")) return names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(save + "out"))
      names.push_back(e.path().string().substr(save.size() + 4));
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

// Archives that lie about their contents write nothing and report 0: data
// longer or shorter than declared, a wrong CRC, entries sharing one stream,
// more in all than the total limit.
TEST_F(UnzipTest, HostileArchivesWriteNothing) {
  const std::string text(20000, 'z');
  const std::string good = MakeZip(save + "good.zip", {{"a/one.txt", text}});
  ASSERT_FALSE(good.empty());
  // Local header: CRC at 14, uncompressed size at 22; central: 16 and 24.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"longer than declared", PatchBoth(good, 22, 24, 1000)},
      {"shorter than declared", PatchBoth(good, 22, 24, 30000)},
      {"wrong crc", PatchBoth(good, 14, 16, 0x12345678)},
      {"entries share one stream", OverlappingZip({"x.txt", "y.txt"}, "shared")},
      {"same entry listed twice", OverlappingZip({"x.txt", "x.txt"}, "shared")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Unzip(c.bytes), 0) << c.what;
    EXPECT_EQ(Listing(), std::vector<std::string>{}) << c.what;
  }

  // The hand-made archive is sound with one name.
  EXPECT_EQ(Unzip(OverlappingZip({"x.txt"}, "shared")), 1);
  EXPECT_EQ(ReadRaw(save + "out/x.txt"), "shared");
  std::filesystem::remove_all(save + "out");

  // The total limit counts every entry; under it, the same archive unpacks.
  const std::string three = MakeZip(save + "three.zip", {{"1", text}, {"2", text}, {"3", text}});
  File_SetUnzipLimits({1 << 20, 50000});
  EXPECT_EQ(Unzip(three), 0);
  EXPECT_EQ(Listing(), std::vector<std::string>{});
  File_SetUnzipLimits({1 << 20, 60000});
  EXPECT_EQ(Unzip(three), 3);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(ReadRaw(save + "out/2"), text);
  // An entry over the entry limit refuses the whole archive.
  File_SetUnzipLimits({10000, 1 << 20});
  std::filesystem::remove_all(save + "out");
  EXPECT_EQ(Unzip(MakeZip(save + "mixed.zip", {{"small", "s"}, {"big", text}})), 0);
  EXPECT_EQ(Listing(), std::vector<std::string>{});
}

// Each entry's compressed data begins with a stored block that quotes the
// next entry's local header, so every entry is consistent on its own while
// the entries share their bytes: the archive expands to far more than its
// entries' data. It is refused whole.
TEST_F(UnzipTest, EntriesQuotingTheNextEntrysHeaderAreRefused) {
  auto u16 = [](std::string& b, uint32_t v) { b.append({char(v), char(v >> 8)}); };
  auto u32 = [&](std::string& b, uint32_t v) {
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
  };
  auto crcOf = [](const std::string& d) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(d.data()), static_cast<uInt>(d.size())));
  };
  // The shared kernel: 100,000 bytes deflated (raw deflate).
  const std::string kernelText(100000, 'k');
  std::string kernel(compressBound(kernelText.size()) + 64, '\0');
  z_stream zs{};
  ASSERT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(kernelText.data()));
  zs.avail_in = static_cast<uInt>(kernelText.size());
  zs.next_out = reinterpret_cast<Bytef*>(kernel.data());
  zs.avail_out = static_cast<uInt>(kernel.size());
  ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  kernel.resize(zs.total_out);
  deflateEnd(&zs);

  const std::vector<std::string> names = {"f0", "f1", "f2", "f3"};
  auto localHeader = [&](const std::string& name, const std::string& out, size_t compressed) {
    std::string h = "PK\x03\x04";
    u16(h, 20), u16(h, 0), u16(h, 8), u16(h, 0), u16(h, 0x21);
    u32(h, crcOf(out)), u32(h, static_cast<uint32_t>(compressed)), u32(h, static_cast<uint32_t>(out.size()));
    u16(h, static_cast<uint32_t>(name.size())), u16(h, 0);
    return h + name;
  };
  // From the last entry back: entry i's data is a stored block holding entry
  // i+1's header, then entry i+1's data.
  std::vector<std::string> headers(names.size()), outs(names.size()), datas(names.size());
  for (size_t k = names.size(); k-- > 0;) {
    if (k + 1 == names.size()) {
      datas[k] = kernel;
      outs[k] = kernelText;
    } else {
      const std::string& next = headers[k + 1];
      std::string stored(1, '\0');  // not the final block, stored
      u16(stored, static_cast<uint32_t>(next.size()));
      u16(stored, ~static_cast<uint32_t>(next.size()) & 0xFFFF);
      datas[k] = stored + next + datas[k + 1];
      outs[k] = next + outs[k + 1];
    }
    headers[k] = localHeader(names[k], outs[k], datas[k].size());
  }
  std::string b = headers[0] + datas[0];
  const size_t central = b.size();
  size_t offset = 0;
  for (size_t k = 0; k < names.size(); ++k) {
    b += "PK\x01\x02";
    u16(b, 20), u16(b, 20), u16(b, 0), u16(b, 8), u16(b, 0), u16(b, 0x21);
    u32(b, crcOf(outs[k])), u32(b, static_cast<uint32_t>(datas[k].size())),
        u32(b, static_cast<uint32_t>(outs[k].size()));
    u16(b, static_cast<uint32_t>(names[k].size())), u16(b, 0), u16(b, 0), u16(b, 0), u16(b, 0);
    u32(b, 0), u32(b, static_cast<uint32_t>(offset));
    b += names[k];
    offset += headers[k].size() + 5;  // the next header follows this one's stored-block header
  }
  const size_t centralSize = b.size() - central;
  b += "PK\x05\x06";
  u16(b, 0), u16(b, 0), u16(b, static_cast<uint32_t>(names.size())), u16(b, static_cast<uint32_t>(names.size()));
  u32(b, static_cast<uint32_t>(centralSize)), u32(b, static_cast<uint32_t>(central)), u16(b, 0);

  EXPECT_EQ(Unzip(b), 0);
  EXPECT_EQ(Listing(), std::vector<std::string>{});
}

// The total limit comes from VELMORANT_UNZIP_LIMIT_MB when the group is
// registered (once a run); a value that is not a number of megabytes from 1 up
// is said once on each console and the default is kept.
TEST_F(UnzipTest, ALimitSettingThatIsNoNumberIsReportedAndTheDefaultKept) {
  const UnzipLimits defaults;
  for (const char* bad : {"12MB", "-5", "0", "", " 7", "lots", "99999999999999999999"}) {
    SCOPED_TRACE(std::string("'") + bad + "'");
    setenv("VELMORANT_UNZIP_LIMIT_MB", bad, 1);
    testfiles::ConsoleFiles consoles(root);
    EXPECT_EQ(File_UnzipLimitsFromSetting().totalBytes, defaults.totalBytes);
    const std::string line = std::string("VELMORANT_UNZIP_LIMIT_MB is '") + bad + "', not a number of megabytes";
    for (const std::string& text : {consoles.Output(), consoles.Debug()}) {
      const size_t at = text.find(line);
      EXPECT_NE(at, std::string::npos) << text;
      EXPECT_EQ(text.find(line, at + 1), std::string::npos) << text;
    }
  }
  setenv("VELMORANT_UNZIP_LIMIT_MB", "64", 1);
  {
    testfiles::ConsoleFiles consoles(root);
    EXPECT_EQ(File_UnzipLimitsFromSetting().totalBytes, 64ull << 20);
    EXPECT_EQ(consoles.Output(), "");
  }
  unsetenv("VELMORANT_UNZIP_LIMIT_MB");
  EXPECT_EQ(File_UnzipLimitsFromSetting().totalBytes, defaults.totalBytes);
}

// "." and names ending in "/." would be the destination folder itself: the
// archive is refused.
TEST_F(UnzipTest, DotEntriesAreRefused) {
  for (const char* dot : {".", "sub/."}) {
    EXPECT_EQ(Unzip(MakeZip(save + "dots.zip", {{"ok.txt", "fine"}, {dot, "x"}})), 0) << dot;
    EXPECT_EQ(Listing(), std::vector<std::string>{}) << dot;
  }
}

// When an entry cannot be written, what this unzip made goes again; what was
// there before stays.
TEST_F(UnzipTest, FailedWriteRemovesWhatItMade) {
  WriteRaw(save + "out/keep.txt", "before");
  std::filesystem::create_directories(save + "out/blocked/inner");
  const std::string zip = MakeZip(
      save + "w.zip",
      {{"new/deep/a.txt", "a"}, {"back\\slash\\b.txt", "b"}, {"keep.txt", "after"}, {"blocked", "cannot"}});
  EXPECT_EQ(Unzip(zip), 0);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"blocked", "blocked/inner", "keep.txt"}));
  EXPECT_EQ(ReadRaw(save + "out/keep.txt"), "after");  // replaced whole, never half-written
}

TEST_F(FileGroupTest, ProgramsAndEnvironment) {
  EXPECT_EQ(Call("execute_program", {S("true"), S(""), N(1)}).Real(), 0);
  EXPECT_EQ(Call("execute_program", {S("velmorant-no-such-program"), S("a b"), N(1)}).Real(), -1);
  setenv("VELMORANT_TEST_VAR", "value", 1);
  EXPECT_EQ(Call("environment_get_variable", {S("VELMORANT_TEST_VAR")}).Text(), "value");
  EXPECT_EQ(Call("environment_get_variable", {S("VELMORANT_UNSET_VAR")}).Text(), "");
  File_SetParameters({"prog", "-game", "x.win"});
  EXPECT_EQ(Call("parameter_count").Real(), 3);
  EXPECT_EQ(Call("parameter_string", {N(2)}).Text(), "x.win");
  EXPECT_EQ(Call("parameter_string", {N(3)}).Text(), "");
}

// A failure the player is not shown: one debug line naming what the script
// passed (or, for a file to write, its save-area path) and -1; no runtime
// error.
TEST_F(FileGroupTest, FailuresLogOneDebugLineAndGiveMinusOne) {
  WriteRaw(game + "g.txt", "game");
  WriteRaw(save + "plain", "a file, not a folder");
  struct Case {
    const char* fn;
    std::vector<RValue> args;
    std::string line;
  };
  std::vector<Case> cases = {
      {"file_bin_open", {S("missing.bin"), N(0)}, "Error opening binary file missing.bin\n"},
      {"file_text_open_read", {S("sub/nothing.txt")}, "ERROR!!! :: Failed to open file: sub/nothing.txt\n"},
      {"file_copy", {S("none.txt"), S("x.txt")}, "Unable to open source file none.txt\n"},
      {"file_copy", {S("g.txt"), S("plain/x.txt")}, "Unable to open destination file plain/x.txt\n"},
      {"execute_program", {S("velmorant-no-such-program"), S(""), N(0)}, "Cannot execute velmorant-no-such-program\n"},
      {"execute_shell", {S("velmorant-no-such-program"), S("a")}, "Cannot execute velmorant-no-such-program\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fn + (" " + c.line));
    testfiles::ConsoleFiles consoles(root);
    std::vector<RValue> args;
    for (const RValue& a : c.args) {
      RValue copy = MakeUndefined();
      RValue_Copy(&copy, &a);
      args.push_back(copy);
    }
    EXPECT_EQ(Call(c.fn, args).Real(), -1);
    EXPECT_EQ(consoles.Debug(), c.line);
  }
  for (Case& c : cases) {
    for (RValue& a : c.args) RValue_Release(&a);
  }
  EXPECT_TRUE(g_errors.empty());
  EXPECT_FALSE(File_ExistsA(save + "x.txt"));
}

// A null name is a fatal runtime error for filename_path and filename_dir,
// and empty text for the other name parts.
TEST_F(FileGroupTest, ANullNameIsFatalOnlyForTheFolderParts) {
  static std::vector<std::pair<std::string, bool>> reported;
  reported.clear();
  Core_InstallHost({.reportError = [](const char* text, bool fatal) { reported.emplace_back(text, fatal); },
                    .exitProcess = [](int) {}});
  auto null = [] {
    RValue v = MakeUndefined();
    RValue_SetString(&v, nullptr);
    return v;
  };
  for (const char* fn : {"filename_name", "filename_drive", "filename_ext"}) {
    EXPECT_EQ(Call(fn, {null()}).Text(), "") << fn;
  }
  EXPECT_TRUE(reported.empty());
  for (const char* fn : {"filename_path", "filename_dir"}) {
    SCOPED_TRACE(fn);
    reported.clear();
    Call(fn, {null()});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].first.find(std::string("null string passed to ") + fn), std::string::npos)
        << reported[0].first;
    EXPECT_TRUE(reported[0].second) << "fatal";
  }
}

// A program waited for runs while the window's events are pumped: this one
// ends only once the pump has run (the pump makes the file it waits for),
// and a quit asked for meanwhile is posted again afterwards. A program that
// started is 0 whatever its exit code.
std::string g_pumpMarker;
int g_pumps = 0;
int g_quitsPosted = 0;
bool PumpMakesTheMarker() {
  ++g_pumps;
  std::FILE* f = std::fopen(g_pumpMarker.c_str(), "w");
  if (f) std::fclose(f);
  return true;  // a quit request arrived
}

TEST_F(FileGroupTest, WaitingForAProgramPumpsTheWindowsEvents) {
  g_pumpMarker = root + "/pumped";
  g_pumps = g_quitsPosted = 0;
  Core_InstallHost({.reportError = RecordError, .pumpEvents = PumpMakesTheMarker, .postQuit = [] { ++g_quitsPosted; }});
  // Bounded, so that a wait that never pumps fails instead of hanging.
  const std::string script = "i=0; while [ ! -e '" + g_pumpMarker +
                             "' ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done";
  EXPECT_EQ(Call("execute_program", {S("sh"), S(("-c \"" + script + "\"").c_str()), N(1)}).Real(), 0);
  EXPECT_TRUE(std::filesystem::exists(g_pumpMarker));
  EXPECT_GE(g_pumps, 1);
  EXPECT_EQ(g_quitsPosted, 1);

  EXPECT_EQ(Call("execute_program", {S("sh"), S("-c \"exit 127\""), N(1)}).Real(), 0);
  EXPECT_TRUE(g_errors.empty());
}

TEST(ProcessArguments, SplitLikeACommandLine) {
  EXPECT_EQ(platform::SplitArguments(R"(a "b c" d\"e)"), (std::vector<std::string>{"a", "b c", "d\"e"}));
  EXPECT_EQ(platform::SplitArguments("  "), std::vector<std::string>{});
  EXPECT_EQ(platform::SplitArguments(R"("")"), std::vector<std::string>{""});
}

// An archive found nowhere is looked for in the save area, and the log line
// names that path.
TEST_F(UnzipTest, AMissingArchiveIsNamedByItsSaveAreaPath) {
  testfiles::ConsoleFiles consoles(root);
  EXPECT_EQ(Call("zip_unzip", {S("absent.zip"), S("out")}).Real(), 0);
  const std::string line = "Unable to open " + save + "absent.zip for decompression\n";
  EXPECT_NE(consoles.Debug().find(line), std::string::npos) << consoles.Debug();
  EXPECT_EQ(Listing(), std::vector<std::string>{});
}
