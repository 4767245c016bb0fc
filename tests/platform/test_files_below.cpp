// Names resolved below a folder: links that stay below it are followed, links
// and ".." that lead out are refused (EXDEV), by the kernel's resolution and
// by the component walk it falls back to; leftovers of killed runs are
// removed unless a live process holds them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files_below.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

using testfiles::Get;
using testfiles::Put;

std::string ReadFd(int fd) {
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

void Age(const fs::path& path, int seconds) {
  timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class FilesBelow : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("velmorant_below_" + std::to_string(getpid()));
    fs::remove_all(base_);
    root_ = base_ / "root";
    Put(base_ / "outside" / "secret.txt", "secret");
    Put(root_ / "real" / "inner.txt", "inner");
    fs::create_directory_symlink(base_ / "outside", root_ / "outabs");
    fs::create_directory_symlink("../outside", root_ / "outrel");
    fs::create_symlink("/nonexistent/x", root_ / "dangling_out");
    fs::create_directory_symlink("real", root_ / "inrel");
    fs::create_directory_symlink(root_ / "real", root_ / "inabs");
    fs::create_symlink("inrel", root_ / "chain");
    fs::create_symlink("../real/inner.txt", root_ / "real" / "up_and_back");
    fs::create_symlink("loop", root_ / "loop");
    fd_ = open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    close(fd_);
    fs::remove_all(base_);
  }
  fs::path base_, root_;
  int fd_ = -1;
};

TEST_F(FilesBelow, LinksStayingBelowAreFollowedAndLinksLeavingAreRefused) {
  struct Case {
    const char* name;
    int error;  // 0: opens and reads "inner"
  } cases[] = {
      {"real/inner.txt", 0},
      {"inrel/inner.txt", 0},
      {"inabs/inner.txt", 0},
      {"chain/inner.txt", 0},
      {"real/up_and_back", 0},
      {"real/../real/inner.txt", 0},
      {"outabs/secret.txt", EXDEV},
      {"outrel/secret.txt", EXDEV},
      {"../outside/secret.txt", EXDEV},
      {"real/../../outside/secret.txt", EXDEV},
      {"dangling_out", EXDEV},
      {"loop", ELOOP},
      {"real/missing.txt", ENOENT},
  };
  for (const auto& c : cases) {
    for (auto open : {platform::OpenBelow, platform::OpenBelowByWalk}) {
      errno = 0;
      const int fd = open(fd_, c.name, O_RDONLY, 0);
      if (c.error == 0) {
        ASSERT_GE(fd, 0) << c.name << ": " << std::strerror(errno);
        EXPECT_EQ(ReadFd(fd), "inner") << c.name;
      } else {
        EXPECT_LT(fd, 0) << c.name;
        EXPECT_EQ(errno, c.error) << c.name << ": " << std::strerror(errno);
        if (fd >= 0) close(fd);
      }
    }
  }
}

TEST_F(FilesBelow, WritesFollowInwardLinksAndLeaveNothingOutside) {
  fs::create_symlink("real/inner.txt", root_ / "infile");
  fs::create_symlink(base_ / "outside" / "secret.txt", root_ / "outfile");
  EXPECT_TRUE(platform::ReplaceFileBelow(fd_, "infile", "new", 3));
  EXPECT_TRUE(fs::is_symlink(root_ / "infile"));
  EXPECT_EQ(Get(root_ / "real" / "inner.txt"), "new");
  EXPECT_FALSE(platform::ReplaceFileBelow(fd_, "outfile", "x", 1));
  EXPECT_EQ(errno, EXDEV);
  EXPECT_FALSE(platform::ReplaceFileBelow(fd_, "outabs/made.txt", "x", 1));
  EXPECT_FALSE(platform::MakeFoldersBelow(fd_, "outrel/made"));
  EXPECT_TRUE(platform::MakeFoldersBelow(fd_, "inabs/made/deeper"));
  EXPECT_TRUE(fs::is_directory(root_ / "real" / "made" / "deeper"));
  EXPECT_FALSE(platform::RemoveTreeBelow(fd_, "outabs"));  // a link, not a folder
  EXPECT_FALSE(platform::RemoveFileBelow(fd_, "outabs/secret.txt"));
  EXPECT_FALSE(platform::RenameBelow(fd_, "outrel/secret.txt", fd_, "stolen"));
  EXPECT_EQ(Get(base_ / "outside" / "secret.txt"), "secret");
  EXPECT_EQ(std::distance(fs::directory_iterator(base_ / "outside"), fs::directory_iterator()), 1);
}

// A guarded write marks its file with what it holds, so the file is read
// (and replaced) with any number of names as long as it still holds those
// bytes: a hard-link backup elsewhere shares nothing new. A file with other
// names that does not hold them is refused with EMLINK, and is not replaced
// either: a link planted to a file elsewhere, one given the mark of another
// file, and a file of the program's changed through another name.
TEST_F(FilesBelow, GuardedFilesOfSeveralNamesAreTakenOnlyWhileTheyHoldWhatWasWritten) {
  ASSERT_TRUE(platform::ReplaceFileBelow(fd_, "own.txt", "own bytes", 9, true));
  ASSERT_EQ(link((root_ / "own.txt").c_str(), (base_ / "backup.txt").c_str()), 0);
  int fd = platform::OpenRegularBelow(fd_, "own.txt", true);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_EQ(ReadFd(fd), "own bytes");
  ASSERT_TRUE(platform::ReplaceFileBelow(fd_, "own.txt", "newer", 5, true));
  EXPECT_EQ(Get(root_ / "own.txt"), "newer");
  EXPECT_EQ(Get(base_ / "backup.txt"), "own bytes") << "the rename leaves the other name as it was";

  // A file the program never wrote, with a name outside.
  ASSERT_EQ(link((base_ / "outside" / "secret.txt").c_str(), (root_ / "planted.txt").c_str()), 0);
  // The same, carrying the mark of a file the program wrote.
  Put(base_ / "outside" / "other.txt", "other secret");
  ASSERT_TRUE(platform::ReplaceFileBelow(fd_, "marked.txt", "marked", 6, true));
  char mark[64];
  const ssize_t markSize = getxattr((root_ / "marked.txt").c_str(), "user.velmorant.written", mark, sizeof mark);
  ASSERT_EQ(markSize, 32) << std::strerror(errno);
  ASSERT_EQ(setxattr((base_ / "outside" / "other.txt").c_str(), "user.velmorant.written", mark, 32, 0), 0);
  ASSERT_EQ(link((base_ / "outside" / "other.txt").c_str(), (root_ / "forged.txt").c_str()), 0);
  // A file of the program's, changed through its other name.
  ASSERT_TRUE(platform::ReplaceFileBelow(fd_, "changed.txt", "as written", 10, true));
  ASSERT_EQ(link((root_ / "changed.txt").c_str(), (base_ / "changed_backup.txt").c_str()), 0);
  Put(base_ / "changed_backup.txt", "edited elsewhere");

  for (const char* name : {"planted.txt", "forged.txt", "changed.txt"}) {
    SCOPED_TRACE(name);
    const std::string before = Get(root_ / name);
    errno = 0;
    EXPECT_LT(platform::OpenRegularBelow(fd_, name, true), 0);
    EXPECT_EQ(errno, EMLINK);
    EXPECT_FALSE(platform::ReplaceFileBelow(fd_, name, "x", 1, true));
    EXPECT_EQ(errno, EMLINK);
    EXPECT_EQ(Get(root_ / name), before);
    EXPECT_EQ(fs::hard_link_count(root_ / name), 2u);
    // Unguarded, a name is just a name.
    fd = platform::OpenRegularBelow(fd_, name, false);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  EXPECT_EQ(Get(base_ / "outside" / "secret.txt"), "secret");

  // One name: read whatever it holds, marked or not.
  Put(root_ / "plain.txt", "plain");
  fd = platform::OpenRegularBelow(fd_, "plain.txt", true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadFd(fd), "plain");
}

// A chain of folders too long for a name is refused before anything is
// made; one that fails on its way (a component longer than a name allows)
// answers false and leaves the folders it made before the failure.
TEST_F(FilesBelow, FoldersThatCannotBeMadeKeepWhatWasMadeOnTheWay) {
  std::string chain;
  while (chain.size() < 4200) chain += "d/";
  errno = 0;
  EXPECT_FALSE(platform::MakeFoldersBelow(fd_, chain));
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_FALSE(fs::exists(root_ / "d"));

  errno = 0;
  EXPECT_FALSE(platform::MakeFoldersBelow(fd_, "real/new1/new2/" + std::string(300, 'n') + "/x"));
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_TRUE(fs::is_directory(root_ / "real" / "new1" / "new2"));
  EXPECT_TRUE(fs::exists(root_ / "real" / "inner.txt"));
  EXPECT_TRUE(platform::MakeFoldersBelow(fd_, "real/new1/new2"));
}

TEST_F(FilesBelow, SpecialFilesAreRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo((root_ / "fifo").c_str(), 0600), 0);
  EXPECT_LT(platform::OpenRegularBelow(fd_, "fifo"), 0);  // would block a plain open for reading
  EXPECT_EQ(errno, EINVAL);
  EXPECT_LT(platform::OpenRegularBelow(fd_, "real"), 0);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(platform::ReplaceFileBelow(fd_, "fifo", "x", 1));  // would block a plain open for writing
  struct stat st {};
  ASSERT_EQ(lstat((root_ / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it was";
}

TEST_F(FilesBelow, StaleReplacementsGoAndHeldOrRecentOnesStay) {
  const fs::path stale = root_ / "real" / "player.ini.tmpAb12Cd";
  const fs::path held = root_ / "real" / "scores.tmpZZ99zz";
  const fs::path recent = root_ / "real" / "taunt1.tnt.tmpQwErTy";
  const fs::path notOurs = root_ / "real" / "notes.tmp";
  const fs::path linkOut = root_ / "real" / "link.tmpLinkXX";
  for (const auto& p : {stale, held, recent, notOurs}) Put(p, "partial");
  Put(base_ / "outside" / "victim.tmpVictim", "outside");
  fs::create_symlink(base_ / "outside", root_ / "real" / "deep");
  fs::create_symlink(base_ / "outside" / "victim.tmpVictim", linkOut);
  for (const auto& p : {stale, held, notOurs, linkOut}) Age(p, 3600);
  Age(base_ / "outside" / "victim.tmpVictim", 3600);
  // Another copy writing: it holds its file locked.
  const int writer = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  EXPECT_EQ(platform::RemoveStaleReplacements(fd_, 4, 60), 1);
  close(writer);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(recent));
  EXPECT_TRUE(fs::exists(notOurs));
  EXPECT_TRUE(fs::is_symlink(linkOut));
  EXPECT_TRUE(fs::exists(base_ / "outside" / "victim.tmpVictim"));
}

TEST_F(FilesBelow, UnheldTemporaryFoldersGoAndHeldOnesStay) {
  const fs::path temp = base_ / "tmp";
  fs::create_directories(temp);
  std::string live = (temp / "kw_ttt_XXXXXX").string();
  int lock = -1;
  ASSERT_TRUE(platform::MakeHeldFolder(&live, &lock));
  Put(fs::path(live) / "intro.png", "png");
  Put(temp / "kw_ttt_Dead01" / "seq" / "intro.png", "png");
  Put(temp / "kw_ttt_Young1" / "x", "x");
  Put(temp / "other_folder" / "x", "x");
  Put(temp / "kw_ttt_Short" / "x", "x");  // five characters: not a name mkdtemp makes
  fs::create_directory_symlink(base_ / "outside", temp / "kw_ttt_LinkOu");
  for (const char* name : {"kw_ttt_Dead01", "other_folder", "kw_ttt_Short", "kw_ttt_LinkOu"}) Age(temp / name, 3600);
  Age(live, 3600);
  EXPECT_EQ(platform::RemoveUnheldFolders(temp.string(), "kw_ttt_", 60), 1);
  EXPECT_FALSE(fs::exists(temp / "kw_ttt_Dead01"));
  EXPECT_TRUE(fs::exists(fs::path(live) / "intro.png")) << "a running copy's folder stays";
  EXPECT_TRUE(fs::exists(temp / "kw_ttt_Young1"));
  EXPECT_TRUE(fs::exists(temp / "other_folder"));
  EXPECT_TRUE(fs::exists(temp / "kw_ttt_Short"));
  EXPECT_EQ(Get(base_ / "outside" / "secret.txt"), "secret");
  close(lock);
  EXPECT_EQ(platform::RemoveUnheldFolders(temp.string(), "kw_ttt_", 60), 1) << "once its copy has ended";
  EXPECT_FALSE(fs::exists(live));
}

}  // namespace
