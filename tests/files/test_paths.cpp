#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "tests/files/files_fixture.h"
#include "runner/files/highscore.h"
#include "runner/files/ini_file.h"
#include "runner/files/loadsave_file.h"
#include "tests/support/console_files.h"

TEST(FilesPaths, MakeFullPathNormalisesLexically) {
  struct Case {
    const char* name;
    const char* base;
    const char* expected;
  } cases[] = {
      {"data/x.txt", "/g/game", "/g/game/data/x.txt"},
      {"data\\x.txt", "/g/game/", "/g/game/data/x.txt"},
      {"./a/../b//c", "/g", "/g/b/c"},
      {"../../../../etc/passwd", "/g/game", "/etc/passwd"},
      {"/abs/./x", "/g", "/abs/x"},
      {"sub/", "/g", "/g/sub/"},
      {"", "/g", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(files::MakeFullPath(c.name, c.base), c.expected) << c.name;
}

TEST(FilesPaths, SaveFolderFollowsXdgAndRefusesBadNames) {
  const char* oldData = std::getenv("XDG_DATA_HOME");
  std::string saved = oldData ? oldData : "";
  setenv("XDG_DATA_HOME", "/tmp/xdgdata", 1);
  EXPECT_EQ(files::SaveFolderFor("Velmorant", false), "/tmp/xdgdata/Velmorant/");
  EXPECT_EQ(files::SaveFolderFor("", false), "");
  EXPECT_EQ(files::SaveFolderFor("..", false), "");
  EXPECT_EQ(files::SaveFolderFor("a/b", false), "");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/tester", 1);
  EXPECT_EQ(files::SaveFolderFor("G", false), "/home/tester/.local/share/G/");
  EXPECT_EQ(files::SaveFolderFor("G", true).substr(0, 21), "/home/tester/.config/");
  if (oldData) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST_F(FilesFixture, ResolutionTable) {
  // (name, read result, write result); empty = refused.
  struct Case {
    std::string name, read, write;
  } cases[] = {
      {"data/x.txt", game + "data/x.txt", save + "data/x.txt"},
      {"data\\x.txt", game + "data/x.txt", save + "data/x.txt"},
      {"../escape.txt", "", ""},
      {"/etc/passwd", "", ""},
      {save + "ok.ini", "", save + "ok.ini"},
      // A sibling folder sharing the save folder's prefix is not the save folder.
      {root + "/save/mygame2/x", "", ""},
      {game + "sub/../y.txt", game + "y.txt", save + "y.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadSave_BundlePath(c.name), c.read) << c.name;
    EXPECT_EQ(LoadSave_SavePath(c.name), c.write) << c.name;
  }
}

// A name that is one of the folders itself (game_save_id, working_directory)
// begins with that folder's text, so it resolves like the names inside it:
// the save folder is writable as it is, the working folder maps to the save
// folder for writing and to the game folder for reading.
TEST_F(FilesFixture, TheFoldersThemselvesResolveLikeTheirContents) {
  const std::string work = root + "/work/";
  files::SetFolders({game, work, save});
  testfiles::ConsoleFiles consoles(root);
  struct Case {
    std::string name, read, write;
  } cases[] = {
      {save, "", save}, {work, game, save}, {game, game, save},  // the current folder
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadSave_BundlePath(c.name), c.read) << c.name;
    EXPECT_EQ(LoadSave_SavePath(c.name), c.write) << c.name;
  }
  EXPECT_EQ(consoles.Debug(), "");
  // The save area itself resolves, and is still never deleted.
  ASSERT_TRUE(Directory_CreatePath(LoadSave_SavePath(save)));
  EXPECT_FALSE(Directory_Delete(LoadSave_SavePath(save)));
  EXPECT_TRUE(Directory_Exists(save));
}

TEST_F(FilesFixture, SaveAreaInsideTheCurrentFolderIsNotNestedAgain) {
  // The save area lies inside the game's folder (e.g. XDG_DATA_HOME below it).
  const std::string inner = game + "data/mygame/";
  files::SetFolders({game, game, inner});
  EXPECT_EQ(LoadSave_SavePath(inner + "seq/a.png"), inner + "seq/a.png");
  EXPECT_EQ(LoadSave_SavePath("seq/a.png"), inner + "seq/a.png");
  ASSERT_TRUE(LoadSave_WriteFile(LoadSave_SavePath("seq/a.png"), "x", 1));
  EXPECT_EQ(ReadRaw(inner + "seq/a.png"), "x");
}

TEST_F(FilesFixture, WhitelistsAllowOnlyWhatWasPicked) {
  std::string outside = root + "/elsewhere/Picked.TXT";
  EXPECT_EQ(LoadSave_SavePath(outside), "");
  LoadSave_WhitelistAdd(Whitelist::Save, outside, false);
  EXPECT_EQ(LoadSave_SavePath(outside), outside);
  EXPECT_EQ(LoadSave_SavePath(root + "/elsewhere/picked.txt"), root + "/elsewhere/picked.txt");  // ASCII case folded
  EXPECT_EQ(LoadSave_BundlePath(outside), "");  // a save pick is not readable

  LoadSave_WhitelistAdd(Whitelist::Read, root + "/in", false);
  EXPECT_EQ(LoadSave_BundlePath(root + "/in"), root + "/in");
  EXPECT_EQ(LoadSave_SavePath(root + "/in"), "");

  // Prefix entries match whole folder names, with the same case.
  LoadSave_WhitelistAdd(Whitelist::Save, root + "/a/123", true);
  EXPECT_TRUE(LoadSave_WhitelistFind(Whitelist::Save, root + "/a/123/f"));
  EXPECT_FALSE(LoadSave_WhitelistFind(Whitelist::Save, root + "/a/1234"));
  EXPECT_FALSE(LoadSave_WhitelistFind(Whitelist::Save, root + "/A/123/f"));
  EXPECT_TRUE(LoadSave_WhitelistFindPrefix(Whitelist::Save, root + "/a/123/f"));
  EXPECT_FALSE(LoadSave_WhitelistFindPrefix(Whitelist::Save, outside));
}

// Only the save resolution speaks: a refusal names the full path, a pick in
// the current folder is still redirected and the line names where it goes, and
// a pick outside every folder is taken silently.
TEST_F(FilesFixture, SaveResolutionLogLines) {
  testfiles::ConsoleFiles consoles(root);
  const std::string outside = root + "/elsewhere/x.txt";
  EXPECT_EQ(LoadSave_SavePath(outside), "");
  EXPECT_EQ(consoles.Debug(), "Error! not allowing save with filename '" + outside + "'\n");
  LoadSave_WhitelistAdd(Whitelist::Save, outside, false);
  LoadSave_WhitelistAdd(Whitelist::Save, game + "picked.txt", false);
  EXPECT_EQ(LoadSave_SavePath(outside), outside);
  EXPECT_EQ(LoadSave_SavePath("picked.txt"), save + "picked.txt");
  EXPECT_EQ(LoadSave_BundlePath(outside), "");
  EXPECT_EQ(consoles.Debug(), "Error! not allowing save with filename '" + outside + "'\n" +
                                  "Warning! Save location - redirected to: '" + save + "picked.txt'\n");
}

TEST_F(FilesFixture, EmptySaveFolderRefusesEveryWrite) {
  files::SetFolders({game, game, ""});
  EXPECT_EQ(LoadSave_SavePath("x.txt"), "");
  EXPECT_EQ(LoadSave_SavePath("/tmp/x.txt"), "");
  EXPECT_FALSE(LoadSave_WriteFile("x.txt", "a", 1));
}

TEST_F(FilesFixture, WriteFileCreatesFoldersAndReplacesWhole) {
  ASSERT_TRUE(LoadSave_WriteFile("deep/er/f.bin", "abc", 3));
  EXPECT_EQ(ReadRaw(save + "deep/er/f.bin"), "abc");
  ASSERT_TRUE(LoadSave_WriteFile("deep/er/f.bin", "z", 1));
  EXPECT_EQ(ReadRaw(save + "deep/er/f.bin"), "z");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(LoadSave_ReadSaveFile("deep/er/f.bin", bytes));
  EXPECT_EQ(bytes, std::vector<uint8_t>{'z'});
  EXPECT_FALSE(LoadSave_ReadBundleFile("deep/er/f.bin", bytes));
}

// Makes a folder refuse new entries for as long as it lives: by its
// permissions, and where they do not bind (a root user) by the file system's
// immutable flag. `refusal` is what making a folder in it then fails with; 0
// when neither took hold and the folder stays writable.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(std::string folder) : folder_(std::move(folder)) {
    chmod(folder_.c_str(), 0500);
    refusal = Probe();
    if (refusal == 0) {
      const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      int flags = 0;
      if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        immutable_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
      }
      if (fd >= 0) close(fd);
      if (immutable_) refusal = Probe();
    }
  }
  ~UnwritableFolder() {
    if (immutable_) {
      const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      int flags = 0;
      if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) close(fd);
    }
    chmod(folder_.c_str(), 0700);
  }
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;
  int refusal = 0;

 private:
  int Probe() const {
    const std::string probe = folder_ + "/.probe";
    if (mkdir(probe.c_str(), 0700) == 0) {
      rmdir(probe.c_str());
      return 0;
    }
    return errno;
  }
  std::string folder_;
  bool immutable_ = false;
};

TEST_F(FilesFixture, FailedWriteKeepsTheOldFileAndReportsFailure) {
  ASSERT_TRUE(LoadSave_WriteFile("ro/f.txt", "old", 3));
  bool written = true;
  {
    UnwritableFolder readOnly(save + "ro");
    if (readOnly.refusal == 0) GTEST_SKIP() << "the folder cannot be made read-only here";
    written = LoadSave_WriteFile("ro/f.txt", "new", 3);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadRaw(save + "ro/f.txt"), "old");
}

// In a save folder that cannot be written, a file of a folder not yet made
// fails for want of that folder: the reason told is the refused folder's,
// not the "no such file" the write then meets.
TEST_F(FilesFixture, AFolderThatCannotBeMadeIsReportedAsRefused) {
  ASSERT_TRUE(LoadSave_WriteFile("f.txt", "old", 3));
  testfiles::ConsoleFiles consoles(root);
  bool written = true;
  int refusal = 0;
  {
    UnwritableFolder readOnly(save);
    refusal = readOnly.refusal;
    if (refusal == 0) GTEST_SKIP() << "the save folder cannot be made read-only here";
    written = LoadSave_WriteFile("cache/cells.bin", "new", 3);
  }
  EXPECT_FALSE(written);
  const std::string line = "Error! could not write file '" + save + "cache/cells.bin': " + std::strerror(refusal);
  EXPECT_NE(consoles.Output().find(line), std::string::npos) << consoles.Output();
  EXPECT_NE(consoles.Debug().find(line), std::string::npos) << consoles.Debug();
}

// A hard link in the save area to a file kept elsewhere cannot be told from
// a file of the save area by its name: reading it is refused, with the file
// and the reason on the consoles, and it is not written over either (its
// bytes were never read, so nothing the game writes there could keep them).
// Deleting the name removes the link, never the file it shares. What the
// game writes reads back.
TEST_F(FilesFixture, HardLinksInTheSaveAreaAreNotRead) {
  const std::string secret = root + "/secret.txt";
  WriteRaw(secret, "secret");
  WriteRaw(save + "keep.txt", "");
  ASSERT_EQ(link(secret.c_str(), (save + "linked.txt").c_str()), 0);
  testfiles::ConsoleFiles consoles(root);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(LoadSave_ReadSaveFile("linked.txt", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(LoadSave_SaveFileExists("linked.txt"));
  const std::string reason = "file '" + save + "linked.txt': it is a hard link in the save area";
  for (const std::string& text : {consoles.Output(), consoles.Debug()})
    EXPECT_NE(text.find("Error! refused to read " + reason), std::string::npos) << text;

  EXPECT_FALSE(LoadSave_WriteFile("linked.txt", "mine", 4));
  EXPECT_NE(consoles.Output().find("Error! could not write " + reason), std::string::npos) << consoles.Output();
  EXPECT_EQ(ReadRaw(secret), "secret");
  EXPECT_EQ(ReadRaw(save + "linked.txt"), "secret");

  ASSERT_TRUE(File_Remove(save + "linked.txt"));
  EXPECT_EQ(ReadRaw(secret), "secret");
  ASSERT_TRUE(LoadSave_WriteFile("linked.txt", "mine", 4));
  ASSERT_TRUE(LoadSave_ReadSaveFile("linked.txt", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "mine");
  EXPECT_EQ(ReadRaw(secret), "secret");
}

// A hard-link backup of the save area between two runs (what cp -al and
// snapshot tools make) gives every file the game wrote a second name: the
// next run still reads them all, keeps every row and writes on, and the
// backup keeps the rows of its day.
TEST_F(FilesFixture, AHardLinkBackupBetweenRunsLosesNothing) {
  {
    HighscoreTable scores;
    scores.Load();
    scores.Add("first", 500);
    ASSERT_TRUE(scores.Save());
    IniFile ini = IniFile::Load("player_info.ini");
    ini.WriteString("taunts", "title1", "Ho ho ho");
    bool written = false;
    ini.ToText(&written);
    ASSERT_TRUE(written);
  }
  const std::string backup = root + "/save/mygame-backup";
  ASSERT_EQ(std::system(("cp -al '" + save + "' '" + backup + "'").c_str()), 0);
  struct stat st {};
  ASSERT_EQ(stat((save + HighscoreTable::kFileName).c_str(), &st), 0);
  ASSERT_EQ(st.st_nlink, 2u) << "the backup shares the files";

  testfiles::ConsoleFiles consoles(root);
  {
    HighscoreTable scores;
    scores.Load();
    EXPECT_EQ(scores.Name(1), "first");
    scores.Add("second", 300);
    ASSERT_TRUE(scores.Save());
    IniFile ini = IniFile::Load("player_info.ini");
    EXPECT_EQ(ini.ReadString("taunts", "title1", ""), "Ho ho ho");
    ini.WriteString("taunts", "title2", "Jingle");
    bool written = false;
    ini.ToText(&written);
    ASSERT_TRUE(written);
  }
  HighscoreTable scores;
  scores.Load();
  EXPECT_EQ(scores.Name(1), "first");
  EXPECT_EQ(scores.Value(1), 500);
  EXPECT_EQ(scores.Name(2), "second");
  const IniFile ini = IniFile::Load("player_info.ini");
  EXPECT_EQ(ini.ReadString("taunts", "title1", ""), "Ho ho ho");
  EXPECT_EQ(ini.ReadString("taunts", "title2", ""), "Jingle");
  EXPECT_EQ(consoles.Output().find("Error!"), std::string::npos) << consoles.Output();

  // The backup holds the first run's files as they were.
  EXPECT_EQ(IniFile::FromString(ReadRaw(backup + "/player_info.ini")).ReadString("taunts", "title2", "none"), "none");
  HighscoreTable old;
  const std::string oldBytes = ReadRaw(backup + "/" + HighscoreTable::kFileName);
  ASSERT_TRUE(old.Deserialise(std::vector<uint8_t>(oldBytes.begin(), oldBytes.end())));
  EXPECT_EQ(old.Name(2), "<nobody>");
}

// Refusals name the file and say why in words, not the system's text for
// the errno the path rules use.
TEST_F(FilesFixture, RefusalsNameTheFileAndTheReason) {
  const std::string outside = root + "/outside";
  WriteRaw(outside + "/secret.txt", "secret");
  ASSERT_TRUE(Directory_CreatePath(save));
  ASSERT_EQ(symlink(outside.c_str(), (save + "out").c_str()), 0);
  testfiles::ConsoleFiles consoles(root);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(LoadSave_ReadSaveFile("out/secret.txt", bytes));
  EXPECT_FALSE(LoadSave_WriteFile("out/secret.txt", "x", 1));
  EXPECT_EQ(ReadRaw(outside + "/secret.txt"), "secret");
  for (const char* refused : {"Error! refused to read", "Error! could not write"}) {
    const std::string line = std::string(refused) + " file '" + save +
                             "out/secret.txt': it leads outside the save area\n";
    EXPECT_NE(consoles.Output().find(line), std::string::npos) << consoles.Output();
  }
  EXPECT_EQ(consoles.Output().find("cross-device"), std::string::npos) << consoles.Output();
}

TEST_F(FilesFixture, WriteToAFolderNameFailsWithoutDamage) {
  ASSERT_TRUE(Directory_CreatePath(save + "taken"));
  EXPECT_FALSE(LoadSave_WriteFile("taken", "x", 1));
  EXPECT_TRUE(Directory_Exists(save + "taken"));
}

TEST_F(FilesFixture, DirectoryDeleteDoesNotFollowLinks) {
  std::string keep = root + "/keep/";
  WriteRaw(keep + "precious.txt", "data");
  std::string tree = root + "/tree/";
  WriteRaw(tree + "a/b.txt", "x");
  ASSERT_EQ(symlink(keep.c_str(), (tree + "link").c_str()), 0);
  EXPECT_TRUE(Directory_Delete(tree));
  EXPECT_FALSE(Directory_Exists(tree));
  EXPECT_EQ(ReadRaw(keep + "precious.txt"), "data");

  EXPECT_FALSE(Directory_Delete(""));
  EXPECT_FALSE(Directory_Delete("."));
  EXPECT_FALSE(Directory_Delete("/"));
  ASSERT_TRUE(Directory_CreatePath(save));
  EXPECT_FALSE(Directory_Delete(save));
  EXPECT_TRUE(Directory_Exists(save));
}

TEST_F(FilesFixture, CreatePathRules) {
  EXPECT_FALSE(Directory_CreatePath(""));
  EXPECT_FALSE(Directory_CreatePath("noseparator"));
  EXPECT_FALSE(Directory_Exists(game + "noseparator"));
  EXPECT_TRUE(Directory_CreatePath(root + "/x/y/z\\"));
  EXPECT_TRUE(Directory_Exists(root + "/x/y/z"));
}

TEST(FilesPathsPure, PathParts) {
  EXPECT_EQ(Path_GetDirectory("a\\b\\c.txt"), "a\\b");
  EXPECT_EQ(Path_GetDirectory("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(Path_GetDirectory("c.txt"), "");
  EXPECT_EQ(Path_GetDirectory("/c.txt"), "");
  EXPECT_EQ(Path_GetFileName("/a/b/c.tar.gz"), "c.tar.gz");
  EXPECT_EQ(Path_GetExtension("/a/b/c.tar.gz"), ".gz");
  EXPECT_EQ(Path_GetExtension("/a.d/b"), "");
}

TEST(FilesPathsPure, TempDirectoryIsPrivateAndRemoved) {
  ASSERT_TRUE(TempDirectory_Init());
  std::string t = TempDirectory_Get();
  struct stat st {};
  ASSERT_EQ(stat(t.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(t.find("kw_ttt_"), std::string::npos);
  TempDirectory_Remove();
  EXPECT_FALSE(Directory_Exists(t));
  EXPECT_EQ(TempDirectory_Get(), "");
}
