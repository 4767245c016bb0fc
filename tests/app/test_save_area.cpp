// The save area of the running program, through its built-ins: symbolic
// links (each built-in that takes a name is called once through a link that
// leads out of the save area, refused with nothing outside read, written,
// moved or removed (file_delete of a link's own name removes that name
// only), and once through a link that stays inside, which works as the
// folder itself would), FIFOs and devices (refused, never waited on),
// saves that fail (reported, the old file kept) and the leftovers of killed
// runs (removed at start-up unless a running copy holds them).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <ctime>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "runner/files/paths.h"
#include "tests/shell/builtin_call.h"
#include "tests/support/console_files.h"
#include "tests/support/test_files.h"
#include "tests/support/program_test.h"

namespace {

namespace fs = std::filesystem;

// The tests call the built-ins themselves through Call, so the game they start needs a step event
// only to have something linked.
void StepEvent(CInstance*, CInstance*) {}
ScriptLink g_scripts[] = {{"ksc_Object_obj_links_Step_0", nullptr, StepEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

using testfiles::Get;
using testfiles::Put;

// Every entry below a folder (links not followed) with its kind and bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Keyed by relative path in a sorted map, so two snapshots of an unchanged folder are equal
  // whatever order the iterator lists it in. The kind in front of the value keeps a folder, a link
  // and an empty file apart.
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(e.path(), folder).string();
    // Links are asked about first because is_directory follows them: a link to a folder would
    // otherwise be listed as a folder.
    if (e.is_symlink()) entries[name] = "link " + fs::read_symlink(e.path()).string();
    else if (e.is_directory()) entries[name] = "folder";
    else entries[name] = "file " + Get(e.path());
  }
  return entries;
}

// A file of the source tree.
fs::path SourceFile(const char* name) { return fs::path(VELMORANT_SOURCE_DIR) / name; }

// Writes an archive with a single entry. An ASSERT that fails in here ends only this helper; the
// caller goes on with the failure recorded.
void WriteZip(const fs::path& path, const char* entry, const std::string& bytes) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  // The last argument 0 leaves the bytes with the caller. libzip reads them only in zip_close, so
  // they have to live until then.
  zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
  ASSERT_GE(zip_file_add(z, entry, src, ZIP_FL_OVERWRITE), 0);
  ASSERT_EQ(zip_close(z), 0);
}

// Starts the program, then lays out two matching sets of files, one outside the save area and one
// in its folder real/, with links leading to each. A refused call is judged mainly by comparing
// the outside folder with before_, and an allowed one by looking straight into real/, not through
// the link.
class SaveAreaLinks : public ProgramTest {
 protected:
  void SetUp() override {
    StartProgram(programrun::OneStepperGame("links"), &g_descriptor);
    // The folders are known only once the program has started, so nothing can be planted before
    // this point.
    save_ = files::GetFolders().save;
    PlantLinks();
  }
  void PlantLinks() {
    game_ = files::GetFolders().game;
    ASSERT_FALSE(save_.empty());
    // The process id keeps test processes running side by side out of each other's folder, and the
    // removal below clears what an earlier process with the same id may have left.
    outside_ = fs::temp_directory_path() / ("velmorant_outside_" + std::to_string(getpid()));
    fs::remove_all(outside_);
    Put(outside_ / "secret.txt", "secret\n");
    Put(outside_ / "conf.ini", "[a]\nb=outside\n");
    Put(outside_ / "dir" / "keep.txt", "keep\n");
    WriteZip(outside_ / "archive.zip", "from_outside.txt", "zipped outside\n");

    Put(save_ / "real" / "inner.txt", "inner\n");
    Put(save_ / "real" / "moving.txt", "moving\n");
    Put(save_ / "real" / "doomed.txt", "doomed\n");
    Put(save_ / "real" / "conf.ini", "[a]\nb=inside\n");
    Put(save_ / "real" / "sub" / "gone.txt", "gone\n");
    WriteZip(save_ / "real" / "archive.zip", "unzipped.txt", "zipped inside\n");
    // An image and a face, inside and out, for the resource built-ins.
    const std::string image = Get(SourceFile("tests/fixtures/demo/art/player0.png"));
    const std::string face = Get("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    // With empty bytes the loads through a link out would fail anyway, and their refusal would
    // prove nothing.
    ASSERT_FALSE(image.empty());
    ASSERT_FALSE(face.empty());
    // Both sides get the same bytes, so a load that fails through out/ and works through in/ can
    // differ only by where the path leads.
    for (const fs::path& folder : {outside_, save_ / "real"}) {
      Put(folder / "pic.png", image);
      Put(folder / "face.ttf", face);
    }
    // Out: a folder and a file outside. In: relative and absolute links to
    // the folder real/ and a file in it.
    fs::create_directory_symlink(outside_, save_ / "out");
    // Here the name itself is the link, while in out/secret.txt the link is a folder on the way.
    // The two shapes are separate cases for a path check, so many rows try both.
    fs::create_symlink(outside_ / "secret.txt", save_ / "outfile");
    fs::create_symlink(outside_ / "archive.zip", save_ / "outzip");
    // A relative target is resolved from the folder that holds the link, so this leads to real/ in
    // the save area whatever the working directory is.
    fs::create_directory_symlink("real", save_ / "in");
    fs::create_directory_symlink(save_ / "real", save_ / "inabs");
    fs::create_symlink("real/inner.txt", save_ / "infile");
    // The game's own folder: one link out, one in.
    Put(fs::path(game_) / "own" / "data.txt", "game data\n");
    fs::create_symlink(outside_ / "secret.txt", fs::path(game_) / "gameout.txt");
    fs::create_symlink("own/data.txt", fs::path(game_) / "gamein.txt");
    // Taken last, when everything outside is in place; whatever is planted there later would count
    // as a change made by a built-in.
    before_ = Snapshot(outside_);
  }
  void TearDown() override {
    ProgramTest::TearDown();
    fs::remove_all(outside_);
  }

  // A whole text file read through file_text_open_read, or "-1".
  static std::string ReadText(const char* name) {
    // Reads one line only, which is the whole file for the one-line files it is used on. The line
    // end stays in the result, hence "inner\n" in the expectations.
    const double id = Call("file_text_open_read", {S(name)}).Real();
    if (id < 0) return "-1";
    std::string text = Call("file_text_readln", {N(id)}).Text();
    Call("file_text_close", {N(id)});
    return text;
  }
  // The open built-in is a parameter so that appending goes through the same steps. A refused
  // write does not show in the id; only the state of the files tells.
  static void WriteText(const char* name, const char* text, const char* open = "file_text_open_write") {
    const double id = Call(open, {S(name)}).Real();
    ASSERT_GT(id, 0) << name;  // a name the rules refuse still opens; nothing is written
    Call("file_text_write_string", {N(id), S(text)});
    Call("file_text_close", {N(id)});
  }

  fs::path outside_;
  fs::path save_;
  std::string game_;
  // The outside folder as planted, never updated during a test.
  std::map<std::string, std::string> before_;
};

// One built-in or group of them. Both functions run against the same save area as the rows before,
// so what a row changes is still changed for the rows after it.
struct Row {
  const char* builtin;
  std::function<void(SaveAreaLinks&)> outward;  // refused
  std::function<void(SaveAreaLinks&)> inward;   // works
};

TEST_F(SaveAreaLinks, EveryBuiltinRefusesALinkOutAndFollowsALinkIn) {
  const fs::path save = save_, real = save_ / "real";
  const Row rows[] = {
      {"file_text_open_read",
       [](auto&) {
         EXPECT_EQ(ReadText("outfile"), "-1");
         EXPECT_EQ(ReadText("out/secret.txt"), "-1");
       },
       [](auto&) {
         EXPECT_EQ(ReadText("infile"), "inner\n");
         EXPECT_EQ(ReadText("in/inner.txt"), "inner\n");
         EXPECT_EQ(ReadText("inabs/inner.txt"), "inner\n");
       }},
      {"file_text_open_write",
       [](auto&) {
         WriteText("out/made.txt", "x");
         WriteText("outfile", "overwritten");
       },
       [&](auto&) {
         WriteText("in/made.txt", "made");
         EXPECT_EQ(Get(real / "made.txt"), "made");
         WriteText("inabs/made_abs.txt", "abs");
         EXPECT_EQ(Get(real / "made_abs.txt"), "abs");
       }},
      {"file_text_open_append", [](auto&) { WriteText("out/secret.txt", "more", "file_text_open_append"); },
       [&](auto&) {
         WriteText("infile", "more", "file_text_open_append");
         EXPECT_EQ(Get(real / "inner.txt"), "inner\nmore");
         EXPECT_TRUE(fs::is_symlink(save / "infile")) << "a write through a link keeps the link";
       }},
      {"file_bin_open",
       [](auto&) {
         EXPECT_EQ(Call("file_bin_open", {S("out/secret.txt"), N(0)}).Real(), -1);
         // Mode 2 is for reading and writing. The id is not checked, as the refusal is judged by
         // the outside file keeping its bytes after a write is tried.
         const double id = Call("file_bin_open", {S("out/secret.txt"), N(2)}).Real();
         Call("file_bin_write_byte", {N(id), N('X')});
         Call("file_bin_close", {N(id)});
       },
       [&](auto&) {
         const double id = Call("file_bin_open", {S("in/inner.txt"), N(2)}).Real();
         ASSERT_GT(id, 0);
         EXPECT_EQ(Call("file_bin_read_byte", {N(id)}).Real(), 'i');
         // The read moved the position to 1, so without the seek the 'I' would replace the 'n'.
         // From 0 it turns "inner" into "Inner" and leaves the rest.
         Call("file_bin_seek", {N(id), N(0)});
         Call("file_bin_write_byte", {N(id), N('I')});
         Call("file_bin_close", {N(id)});
         EXPECT_EQ(Get(real / "inner.txt").substr(0, 5), "Inner");
       }},
      {"ini_open",
       [](auto&) {
         Call("ini_open", {S("out/conf.ini")});
         // The file outside does hold a value for this key, "outside", so getting the default back
         // shows that it was not read.
         EXPECT_EQ(Call("ini_read_string", {S("a"), S("b"), S("none")}).Text(), "none");
         Call("ini_write_string", {S("a"), S("b"), S("changed")});
         Call("ini_close");
       },
       [&](auto&) {
         Call("ini_open", {S("in/conf.ini")});
         EXPECT_EQ(Call("ini_read_string", {S("a"), S("b"), S("none")}).Text(), "inside");
         Call("ini_write_string", {S("a"), S("c"), S("added")});
         Call("ini_close");
         EXPECT_NE(Get(real / "conf.ini").find("c=\"added\""), std::string::npos);
       }},
      {"buffer_save, buffer_load",
       [](auto&) {
         EXPECT_EQ(Call("buffer_load", {S("outfile")}).Real(), -1);
         const double b = Call("buffer_create", {N(4), N(1), N(1)}).Real();
         Call("buffer_save", {N(b), S("out/buffer.bin")});
         Call("buffer_save", {N(b), S("outfile")});
         Call("buffer_delete", {N(b)});
       },
       [&](auto&) {
         const double b = Call("buffer_create", {N(4), N(1), N(1)}).Real();
         Call("buffer_save", {N(b), S("in/buffer.bin")});
         Call("buffer_delete", {N(b)});
         // The buffer was created with 4 bytes and never written to, and all 4 are saved.
         EXPECT_EQ(fs::file_size(real / "buffer.bin"), 4u);
         const double loaded = Call("buffer_load", {S("infile")}).Real();
         ASSERT_GE(loaded, 0);
         // Compared with the file on disk instead of a fixed number, because earlier rows changed
         // it: "Inner\nmore" is 10 bytes by now, not the 6 it was planted with.
         EXPECT_EQ(Call("buffer_get_size", {N(loaded)}).Real(), static_cast<double>(fs::file_size(real / "inner.txt")));
         Call("buffer_delete", {N(loaded)});
       }},
      {"file_copy",
       [](auto&) {
         // First a refused source, then a refused destination. The good half of each pair is
         // inside the save area, so only the link can be the reason.
         EXPECT_EQ(Call("file_copy", {S("outfile"), S("copied.txt")}).Real(), -1);
         EXPECT_EQ(Call("file_copy", {S("real/inner.txt"), S("out/copied.txt")}).Real(), -1);
       },
       [&](auto&) {
         EXPECT_EQ(Call("file_copy", {S("infile"), S("in/copied.txt")}).Real(), 0);
         EXPECT_EQ(Get(real / "copied.txt"), Get(real / "inner.txt"));
       }},
      {"file_rename",
       [&](auto&) {
         EXPECT_EQ(Call("file_rename", {S("out/secret.txt"), S("stolen.txt")}).Real(), 0);
         EXPECT_EQ(Call("file_rename", {S("real/moving.txt"), S("out/moved.txt")}).Real(), 0);
         // A rename that is refused has to leave its source where it was, which the snapshot of
         // the outside folder would not show.
         EXPECT_TRUE(fs::exists(real / "moving.txt"));
       },
       [&](auto&) {
         // Both links lead to real/, so this is a rename within one folder, reached by a relative
         // and an absolute link.
         EXPECT_EQ(Call("file_rename", {S("in/moving.txt"), S("inabs/moved.txt")}).Real(), 1);
         EXPECT_EQ(Get(real / "moved.txt"), "moving\n");
       }},
      {"file_delete",
       [&](auto&) {
         EXPECT_EQ(Call("file_delete", {S("out/secret.txt")}).Real(), 0);
         // The link's own name goes; the file it leads to stays.
         EXPECT_EQ(Call("file_delete", {S("outfile")}).Real(), 1);
         // is_symlink looks at the name itself and does not follow it, so this is about the link
         // and not about secret.txt.
         EXPECT_FALSE(fs::is_symlink(save / "outfile"));
       },
       [&](auto&) {
         EXPECT_EQ(Call("file_delete", {S("in/doomed.txt")}).Real(), 1);
         EXPECT_FALSE(fs::exists(real / "doomed.txt"));
       }},
      {"file_exists, directory_exists",
       [](auto&) {
         EXPECT_EQ(Call("file_exists", {S("outfile")}).Real(), 0);
         EXPECT_EQ(Call("file_exists", {S("out/secret.txt")}).Real(), 0);
         EXPECT_EQ(Call("directory_exists", {S("out/dir")}).Real(), 0);
       },
       [](auto&) {
         EXPECT_EQ(Call("file_exists", {S("infile")}).Real(), 1);
         EXPECT_EQ(Call("directory_exists", {S("inabs/sub")}).Real(), 1);
       }},
      {"directory_create", [](auto&) { EXPECT_EQ(Call("directory_create", {S("out/newdir/deeper")}).Real(), 0); },
       [&](auto&) {
         EXPECT_EQ(Call("directory_create", {S("in/newdir/deeper")}).Real(), 1);
         EXPECT_TRUE(fs::is_directory(real / "newdir" / "deeper"));
       }},
      {"directory_destroy",
       [](auto&) {
         // The results are not checked. The snapshot after this function shows whether
         // dir/keep.txt and the rest outside are still there.
         Call("directory_destroy", {S("out/dir")});
         Call("directory_destroy", {S("out")});
       },
       [&](auto&) {
         // sub/ still holds gone.txt, so the folder has to go together with its content.
         Call("directory_destroy", {S("in/sub")});
         EXPECT_FALSE(fs::exists(real / "sub"));
       }},
      {"file_find_first",
       [](auto&) {
         // The folder outside is full of files, so an empty name means the search was refused, not
         // that nothing matched.
         EXPECT_EQ(Call("file_find_first", {S("out/*"), N(0)}).Text(), "");
         Call("file_find_close");
       },
       [](auto&) {
         // real/ holds a single .zip file, so the first match does not depend on the order of the
         // listing.
         EXPECT_EQ(Call("file_find_first", {S("in/*.zip"), N(0)}).Text(), "archive.zip");
         Call("file_find_close");
       }},
      {"zip_unzip",
       [](auto&) {
         EXPECT_EQ(Call("zip_unzip", {S("outzip"), S("unpacked")}).Real(), 0);
         // Here the archive is inside and only the destination leads out; the line before has it
         // the other way round.
         EXPECT_EQ(Call("zip_unzip", {S("real/archive.zip"), S("out/unpacked")}).Real(), 0);
       },
       [&](auto&) {
         EXPECT_EQ(Call("zip_unzip", {S("inabs/archive.zip"), S("in/unpacked")}).Real(), 1);
         EXPECT_EQ(Get(real / "unpacked" / "unzipped.txt"), "zipped inside\n");
       }},
      {"sprite_add, font_add",
       [](auto&) {
         const double sprite = Call("sprite_add", {S("out/pic.png"), N(1), N(0), N(0), N(0), N(0)}).Real();
         // The picture is 16 pixels wide, as the inward half shows, so any other width means that
         // it was not loaded.
         EXPECT_NE(Call("sprite_get_width", {N(sprite)}).Real(), 16);
         EXPECT_EQ(Call("font_add", {S("out/face.ttf"), N(12), N(0), N(0), N(32), N(127)}).Real(), -1);
       },
       [](auto&) {
         const double sprite = Call("sprite_add", {S("in/pic.png"), N(1), N(0), N(0), N(0), N(0)}).Real();
         EXPECT_EQ(Call("sprite_get_width", {N(sprite)}).Real(), 16);
         EXPECT_GE(Call("font_add", {S("inabs/face.ttf"), N(12), N(0), N(0), N(32), N(127)}).Real(), 0);
       }},
      {"the game's own files", [](auto&) { EXPECT_EQ(ReadText("gameout.txt"), "-1"); },
       [](auto&) { EXPECT_EQ(ReadText("gamein.txt"), "game data\n"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.builtin);
    row.outward(*this);
    // Compared before the inward half runs, so that a change is reported under the row that made
    // it. As before_ stays as planted, a change also fails each later row; the first failure is
    // the one to look at.
    EXPECT_EQ(Snapshot(outside_), before_) << "a link out of the save area reached outside";
    row.inward(*this);
  }
  EXPECT_FALSE(fs::exists(save / "unpacked")) << "an archive through a link out is refused whole";
  // These names, like unpacked, are the destinations inside the save area of calls whose source
  // led outside. The outside snapshot cannot show them.
  EXPECT_FALSE(fs::exists(save / "copied.txt"));
  EXPECT_FALSE(fs::exists(save / "stolen.txt"));
}

// The program started by each test, once it has laid out what it needs.
class SaveAreaRun : public ProgramTest {
 protected:
  // Called by the test and not from SetUp, so that a test can put files in place for start-up to
  // find.
  void Start() {
    StartProgram(programrun::OneStepperGame("links"), &g_descriptor);
    save_ = files::GetFolders().save;
  }
  // Where the save area will be once the program runs.
  fs::path SaveBeforeStart() const { return folder_.root / "data" / "links"; }
  // Empty until Start has run; SaveBeforeStart gives the place before that.
  fs::path save_;
};

// Sets a path's times to an hour ago, without following a link. For a folder this has to come
// after its content is written, since adding an entry renews the folder's own time.
void Age(const fs::path& path) {
  const std::time_t hourAgo = std::time(nullptr) - 3600;
  const timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(SaveAreaRun, FifosAndDevicesAreRefusedWithoutWaiting) {
  Start();
  // mkfifo does not make missing parent folders, so the save folder has to exist first.
  fs::create_directories(save_);
  // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing does
  // here, so a built-in that waited would hang the test instead of failing an expectation.
  ASSERT_EQ(mkfifo((save_ / "pipe.ini").c_str(), 0600), 0);
  std::vector<std::string> names = {"pipe.ini"};
  // A device (the zero device's numbers) where the system lets us make one.
  if (mknod((save_ / "zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) names.push_back("zero");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const char* n = name.c_str();
    EXPECT_EQ(Call("file_exists", {S(n)}).Real(), 0);
    EXPECT_EQ(Call("file_text_open_read", {S(n)}).Real(), -1);
    EXPECT_EQ(Call("buffer_load", {S(n)}).Real(), -1);
    EXPECT_EQ(Call("font_add", {S(n), N(12), N(0), N(0), N(32), N(127)}).Real(), -1);
    Call("ini_open", {S(n)});
    EXPECT_EQ(Call("ini_read_string", {S("a"), S("b"), S("none")}).Text(), "none");
    Call("ini_write_string", {S("a"), S("b"), S("c")});
    Call("ini_close");
    const double id = Call("file_bin_open", {S(n), N(2)}).Real();
    Call("file_bin_write_byte", {N(id), N(1)});
    Call("file_bin_close", {N(id)});
    // lstat describes the name itself. Had a save put a new file in the place of the FIFO or
    // device, this would be a regular file.
    struct stat st {};
    ASSERT_EQ(lstat((save_ / name).c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "left as it was";
  }
}

TEST_F(SaveAreaRun, ASaveThatFailsIsReportedAndTheOldFileIsKept) {
  Start();
  const std::string old = "[video]\nfull=\"1\"\n";
  Put(save_ / "settings.ini", old);
  testfiles::ConsoleFiles consoles(folder_.root);
  Call("ini_open", {S("settings.ini")});
  // 64 KiB of text is four times the 16 KiB limit set below, so the save cannot fit.
  Call("ini_write_string", {S("video"), S("notes"), S(std::string(64 * 1024, 'n').c_str())});
  {
    // The limit covers ini_close alone, where the file is written, and ends with the block, before
    // the file and the console output are read back.
    testfiles::FullDisk disk(16 * 1024);
    Call("ini_close");
  }
  EXPECT_EQ(Get(save_ / "settings.ini"), old);
  const std::string line = "Error! could not write file '" + (save_ / "settings.ini").string() + "'";
  EXPECT_NE(consoles.Output().find(line), std::string::npos) << consoles.Output();
  EXPECT_NE(consoles.Debug().find(line), std::string::npos);
}

// Copies killed while saving leave "<name>.tmpXXXXXX" files in the save area
// and "kw_ttt_XXXXXX" folders in the temporary folder. Start-up removes those
// no running copy holds; another copy's, a fresh one and anything else stay.
TEST_F(SaveAreaRun, LeftoversOfKilledRunsGoAtStartUp) {
  const fs::path save = SaveBeforeStart(), temp = folder_.root / "tmp";
  const char* oldTemp = std::getenv("TMPDIR");
  const std::string savedTemp = oldTemp ? oldTemp : "";
  // Set before Start, so that start-up looks for leftovers in the test's own folder and not in the
  // machine's real temporary folder. The old value was copied first because setenv may invalidate
  // the pointer from getenv.
  setenv("TMPDIR", temp.c_str(), 1);
  Put(save / "player_info.ini", "[a]\n");
  const fs::path stale = save / "player_info.ini.tmpAb12Cd", staleDeep = save / "taunts" / "taunt1.tnt.tmpXy34Zw";
  // Each of these misses one condition for removal: held is locked, fresh was written just now,
  // and notes.tmp lacks the six characters after ".tmp".
  const fs::path held = save / "scores.dat.tmpHeld01", fresh = save / "fresh.ini.tmpNew123", other = save / "notes.tmp";
  for (const auto& p : {stale, staleDeep, held, fresh, other}) Put(p, "half");
  // fresh is left out on purpose; its recent time is what should save it.
  for (const auto& p : {stale, staleDeep, held, other}) Age(p);
  // A flock lock belongs to the open file, not to the process, so this one also stands against the
  // program's own attempt even though both run in one process. It lasts until the descriptor is
  // closed, so it must stay open past the checks.
  const int writer = open(held.c_str(), O_RDONLY | O_CLOEXEC);  // another copy is writing it
  ASSERT_EQ(flock(writer, LOCK_EX), 0);

  const fs::path dead = temp / "kw_ttt_Dead01", foreign = temp / "kw_ttt_Other1";
  Put(dead / "seq" / "intro.png", "png");
  Put(foreign / "x", "x");
  // Without the privilege to change the owner the folder remains this user's, and the check
  // further down is skipped.
  const bool chowned = lchown(foreign.c_str(), 65534, 65534) == 0;  // another user's, where we may
  std::string live = (temp / "kw_ttt_XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so live holds the real folder name from here
  // on.
  ASSERT_NE(mkdtemp(live.data()), nullptr);
  const int liveLock = open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // a running copy holds it
  ASSERT_EQ(flock(liveLock, LOCK_EX), 0);
  // Aged only now, after the folders were filled. The live one is as old as the dead one, so only
  // its lock can keep it.
  for (const auto& p : {dead, foreign, fs::path(live)}) Age(p);

  Start();
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(staleDeep));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_EQ(Get(save / "player_info.ini"), "[a]\n");
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(live));
  if (chowned) {
    EXPECT_TRUE(fs::exists(foreign));
  }
  // rfind from position 0 is a test for a prefix: the run's folder has to lie below the TMPDIR set
  // above.
  EXPECT_EQ(TempDirectory_Get().rfind(temp.string(), 0), 0u) << "the run's own folder is there too";

  close(writer);
  close(liveLock);
  // Tests that follow in this process see the environment as it was: a variable that was not set
  // is removed again, not left as an empty string.
  if (oldTemp) setenv("TMPDIR", savedTemp.c_str(), 1);
  else unsetenv("TMPDIR");
}

}  // namespace
