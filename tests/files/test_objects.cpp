/*
 * Exercises the buffered file object behind LoadSave_fopen: reading, number parsing, seeking,
 * writing and closing. Most tests plant bytes with WriteRaw, open the file by its bare name and
 * judge the result by return values and by the bytes on disk. Reads come from the game folder and
 * writes land in the save folder. Because the buffer is written out when the file is closed,
 * checks of the stored bytes and of write errors come after LoadSave_fclose or LoadSave_CloseAll.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "runner/files/loadsave_file.h"
#include "tests/files/files_fixture.h"
#include "tests/support/console_files.h"

TEST_F(FilesFixture, TextModeSkipsTheBomOnlyInTextMode) {
  WriteRaw(game + "bom.txt", "\xEF\xBB\xBFhi");
  LoadSaveFile* t = LoadSave_fopen("bom.txt", "rt");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetC(), 'h');
  LoadSave_fclose(t);
  LoadSaveFile* b = LoadSave_fopen("bom.txt", "rb");
  ASSERT_NE(b, nullptr);
  // The byte must come back as 239, not as a negative number from a signed char.
  EXPECT_EQ(b->GetC(), 0xEF);
  LoadSave_fclose(b);
}

TEST_F(FilesFixture, GetCPastTheEndKeepsAdvancing) {
  WriteRaw(game + "one.txt", "A");
  LoadSaveFile* f = LoadSave_fopen("one.txt", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetC(), 'A');
  EXPECT_TRUE(f->Eof());
  // 255 is also what a real 0xFF byte would give, so Eof, not this value, tells the end.
  EXPECT_EQ(f->GetC(), 255);
  EXPECT_EQ(f->GetC(), 255);
  // One step for 'A' and one for each read past it: 1, 2, 3, although the file holds one byte.
  EXPECT_EQ(f->Tell(), 3);
  EXPECT_TRUE(LoadSave_fclose(f));  // read-only: nothing written
  EXPECT_FALSE(File_ExistsA(save + "one.txt"));
}

TEST_F(FilesFixture, AppendReadsFromGameFolderAndWritesIntoSaveArea) {
  WriteRaw(game + "log.txt", "first\r\n");
  LoadSaveFile* f = LoadSave_fopen("log.txt", "a+");
  ASSERT_NE(f, nullptr);
  f->PutS("second\n");
  EXPECT_TRUE(LoadSave_fclose(f));
  // The old text is carried over from the game folder's copy, so the save copy holds both lines
  // while the original stays as it was.
  EXPECT_EQ(ReadRaw(save + "log.txt"), "first\r\nsecond\r\n");
  EXPECT_EQ(ReadRaw(game + "log.txt"), "first\r\n");
}

TEST_F(FilesFixture, MissingFileForReadingIsNull) { EXPECT_EQ(LoadSave_fopen("missing.txt", "r"), nullptr); }

TEST_F(FilesFixture, PutSTurnsLoneLineFeedsIntoCrLf) {
  struct Case {
    const char* in;
    // The second row guards against "\r\r\n"; the third has a line feed with no character before
    // it to look at.
    const char* out;
  } cases[] = {{"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"}, {"\nx", "\r\nx"}, {"", ""}};
  for (const auto& c : cases) {
    LoadSaveFile* f = LoadSave_fopen("put.txt", "w");
    ASSERT_NE(f, nullptr);
    f->PutS(c.in);
    ASSERT_TRUE(LoadSave_fclose(f));
    EXPECT_EQ(ReadRaw(save + "put.txt"), c.out) << c.in;
  }
}

TEST_F(FilesFixture, ReadRealSkipsSpaceAndStopsAtText) {
  WriteRaw(game + "nums.txt", "  12.5e1 x -3");
  LoadSaveFile* f = LoadSave_fopen("nums.txt", "r");
  ASSERT_NE(f, nullptr);
  double v = 0;
  EXPECT_TRUE(f->ReadReal(&v));
  EXPECT_DOUBLE_EQ(v, 125.0);
  // The failed read skips the blank but leaves the 'x' for the next GetC.
  EXPECT_FALSE(f->ReadReal(&v));
  EXPECT_EQ(f->GetC(), 'x');
  EXPECT_TRUE(f->ReadReal(&v));
  EXPECT_DOUBLE_EQ(v, -3.0);
  LoadSave_fclose(f);

  // Whatever the C library's number reader takes is taken whole.
  WriteRaw(game + "forms.txt", "0x1p4 nan(1)x 7,8");
  f = LoadSave_fopen("forms.txt", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->ReadReal(&v));
  // Hexadecimal form: 1 times 2 to the 4th.
  EXPECT_DOUBLE_EQ(v, 16.0);
  EXPECT_TRUE(f->ReadReal(&v));
  EXPECT_TRUE(std::isnan(v));
  EXPECT_EQ(f->GetC(), 'x');
  EXPECT_TRUE(f->ReadReal(&v));
  // A comma is no decimal point here, so 7,8 gives 7 and leaves the comma unread.
  EXPECT_DOUBLE_EQ(v, 7.0);
  EXPECT_EQ(f->GetC(), ',');
  LoadSave_fclose(f);

  // However long the number's text: 1 with 520 zeros and the exponent -520
  // is 1, and the next number follows it.
  WriteRaw(game + "long.txt", "1" + std::string(520, '0') + "e-520 7");
  f = LoadSave_fopen("long.txt", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->ReadReal(&v));
  // The digits alone mean 1e520, beyond a double's range, so a number cut before its exponent
  // could not give 1.
  EXPECT_DOUBLE_EQ(v, 1.0);
  EXPECT_TRUE(f->ReadReal(&v));
  EXPECT_DOUBLE_EQ(v, 7.0);
  EXPECT_FALSE(f->ReadReal(&v));
  LoadSave_fclose(f);

  // Numbers back to back: each read takes what strtod takes.
  WriteRaw(game + "packed.txt", "-1-2.5.5e1e2+0x10p1infinityx");
  f = LoadSave_fopen("packed.txt", "r");
  ASSERT_NE(f, nullptr);
  // The second '-' ends the first number, the second '.' ends -2.5, and .5e1 is 5, ending at the
  // next 'e'.
  for (double want : {-1.0, -2.5, 5.0}) {
    EXPECT_TRUE(f->ReadReal(&v));
    EXPECT_DOUBLE_EQ(v, want);
  }
  EXPECT_FALSE(f->ReadReal(&v)) << "e2 is no number";
  EXPECT_EQ(f->GetC(), 'e');
  EXPECT_EQ(f->GetC(), '2');
  EXPECT_TRUE(f->ReadReal(&v));
  // 0x10 is 16, doubled by p1.
  EXPECT_DOUBLE_EQ(v, 32.0);
  EXPECT_TRUE(f->ReadReal(&v));
  EXPECT_TRUE(std::isinf(v));
  // The whole word is taken; stopping at "inf" would leave an 'i' here.
  EXPECT_EQ(f->GetC(), 'x');
  LoadSave_fclose(f);
}

TEST_F(FilesFixture, SeekRules) {
  LoadSaveFile* f = LoadSave_fopen("seek.bin", "w");
  ASSERT_NE(f, nullptr);
  f->Write("0123456789", 1, 10);
  EXPECT_EQ(f->Seek(-5, LoadSaveFile::kSeekStart), 0);
  // Offsets from the end count backwards: 10 - 4 = 6. Results below 0 are clamped, so 10 - 100
  // gives 0.
  EXPECT_EQ(f->Seek(4, LoadSaveFile::kSeekEnd), 6);
  EXPECT_EQ(f->Seek(-100, LoadSaveFile::kSeekRelative), 0);
  EXPECT_EQ(f->Seek(100, LoadSaveFile::kSeekEnd), 0);
  EXPECT_EQ(f->Seek(3, 7), 0);  // unknown origin leaves the cursor
  LoadSave_fclose(f);
}

TEST_F(FilesFixture, RefusedWriteIsReportedAtClose) {
  LoadSaveFile* f = LoadSave_fopen("/etc/velmorant_should_not_exist", "w");
  // Opening succeeds even for a refused path; the refusal shows only in the result of the close.
  ASSERT_NE(f, nullptr);
  f->PutS("x");
  EXPECT_FALSE(LoadSave_fclose(f));
  EXPECT_FALSE(File_ExistsA("/etc/velmorant_should_not_exist"));
}

TEST_F(FilesFixture, CloseAllWritesFilesStillOpen) {
  LoadSaveFile* f = LoadSave_fopen("open_at_exit.txt", "w");
  ASSERT_NE(f, nullptr);
  f->PutS("kept");
  LoadSave_CloseAll();
  EXPECT_EQ(ReadRaw(save + "open_at_exit.txt"), "kept");
}

// A buffered file that cannot be written when it is closed: the close says so,
// the player's console and the debug output say why, and the file that was
// there is kept whole.
TEST_F(FilesFixture, FailedWriteAtCloseIsReportedAndKeepsTheOldFile) {
  // Four times the 16 KB that FullDisk is given below, so the write fails with EFBIG.
  const std::string big(64 * 1024, 'n');
  WriteRaw(save + "full.txt", "old");
  WriteRaw(save + "blocked", "a file where a folder would go");
  // With ".txt" the name has 304 characters, over Linux's usual limit of 255 for one file name.
  const std::string tooLong(300, 'x');
  struct Case {
    const char* what;
    std::string name;
    std::string reason;
    std::string kept;  // the file's bytes afterwards ("" for none)
  } cases[] = {
      {"a full disk", "full.txt", std::strerror(EFBIG), "old"},
      {"a new file on a full disk", "new.txt", std::strerror(EFBIG), ""},  // the write's errno, not a later one's
      {"a name too long", tooLong + ".txt", std::strerror(ENAMETOOLONG), ""},
      {"a file in the folder's place", "blocked/f.txt", std::strerror(ENOTDIR), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testfiles::ConsoleFiles consoles(root);
    bool closed = true;
    {
      testfiles::FullDisk disk(16 * 1024);
      LoadSaveFile* f = LoadSave_fopen(c.name, "w");
      ASSERT_NE(f, nullptr);
      f->PutS(big);
      // The close must happen while disk is alive, since this is where the buffer is written.
      closed = LoadSave_fclose(f);
    }
    EXPECT_FALSE(closed);
    const std::string line = "Error! could not write file '" + save + c.name + "': " + c.reason;
    EXPECT_NE(consoles.Output().find(line), std::string::npos) << consoles.Output();
    EXPECT_NE(consoles.Debug().find(line), std::string::npos) << consoles.Debug();
    if (!c.kept.empty()) {
      EXPECT_EQ(ReadRaw(save + c.name), c.kept);
    }
  }
  // No leftover of the failed writes.
  for (const auto& e : std::filesystem::directory_iterator(save))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}
