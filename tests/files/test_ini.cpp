#include <filesystem>

#include "tests/files/files_fixture.h"
#include "runner/files/ini_file.h"
#include "tests/support/console_files.h"

TEST(FilesIni, ReaderRulesTable) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    const char* expected;  // nullptr: the key is absent
  } cases[] = {
      {"[s]\nx=1", "s", "x", "1"},
      {"[s]\r\nx = word   ; comment", "s", "x", "word"},
      {"[s]\nx='quoted' trailing", "s", "x", "quoted"},
      {"[s]\nx=\"a;b\"", "s", "x", "a;b"},
      {"[s]\nx=a;b", "s", "x", "a"},
      {"[s]\nx=\"\"", "s", "x", ""},
      {"[s]\nx=\n", "s", "x", nullptr},
      {"[s]\r\nx=\r\ny=2", "s", "x", nullptr},
      {"[s]\rx=\rv", "s", "x", "v"},  // a lone CR is a blank, not a line end
      {"[s]\nx=   # only a comment\ny=2", "s", "y", "2"},
      {"[s]\nx=1\nx=2", "s", "x", "2"},
      {"junk before\n[s]\nx=1", "s", "x", "1"},
      {"\xEF\xBB\xBF[s]\nx=1", "s", "x", "1"},
      {"[s]\n; comment\n[t]\ny=3", "t", "y", "3"},
      {"[s]\r\n; comment\r\n[t]\r\ny=3", "t", "y", "3"},
      {"[s]\nstray line\ny=4", "s", "stray line\ny", "4"},
      {"[s", "s", "x", nullptr},
      {"[ spaced ]\nk=v", " spaced ", "k", "v"},
      {"[s]\nx=\"unterminated\n", "s", "x", "unterminated"},
  };
  for (const auto& c : cases) {
    IniFile ini = IniFile::FromString(c.text);
    const IniFile::Key* k = ini.FindKey(c.section, c.key);
    if (!c.expected) {
      EXPECT_EQ(k, nullptr) << c.text;
    } else {
      ASSERT_NE(k, nullptr) << c.text;
      EXPECT_EQ(k->value, c.expected) << c.text;
    }
  }
}

TEST(FilesIni, WrittenBackInReverseOrderWithQuotedValues) {
  IniFile ini = IniFile::FromString("[a]\nx=1\ny=2\n[b]\nz=3\n");
  ini.WriteString("a", "y", "changed");
  EXPECT_EQ(ini.ToText(), "[b]\r\nz=\"3\"\r\n[a]\r\ny=\"changed\"\r\nx=\"1\"\r\n");
  ini.WriteString("new", "k", nullptr);
  EXPECT_EQ(ini.ToText().substr(0, 14), "[new]\r\nk=\"\"\r\n[");
}

TEST(FilesIni, HostileValueCannotInjectSectionsOrKeys) {
  IniFile ini = IniFile::FromString("");
  ini.WriteString("s", "name", "evil\"\r\n[admin]\r\nrole=root");
  IniFile back = IniFile::FromString(ini.ToText());
  EXPECT_EQ(back.FindSection("admin"), nullptr);
  EXPECT_EQ(back.FindKey("s", "role"), nullptr);
  EXPECT_EQ(back.ReadString("s", "name", "?"), "evil");
  EXPECT_EQ(back.Sections().size(), 1u);
}

// Only what would end a line or open a section changes in a written name: a
// '[' inside a key ("item[1]") reads back as written; one that would start the
// line opens no section.
TEST(FilesIni, KeyNamesRoundTripUnlessTheyWouldOpenASection) {
  struct Case {
    const char* key;
    const char* readBack;  // the name the written key reads back under
  } cases[] = {
      {"item[1]", "item[1]"}, {"grid[2][3]", "grid[2][3]"}, {"a]b", "a]b"}, {"[admin]", "admin]"}, {" \t[x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    IniFile ini = IniFile::FromString("");
    ini.WriteString("s", c.key, "v");
    IniFile back = IniFile::FromString(ini.ToText());
    EXPECT_EQ(back.Sections().size(), 1u);
    EXPECT_EQ(back.ReadString("s", c.readBack, "?"), "v");
  }
}

TEST(FilesIni, ReadIntAndDefaults) {
  IniFile ini = IniFile::FromString("[s]\nn=42abc\nm=x");
  EXPECT_EQ(ini.ReadInt("s", "n", 7), 42);
  EXPECT_EQ(ini.ReadInt("s", "m", 7), 0);
  EXPECT_EQ(ini.ReadInt("s", "none", 7), 7);
  EXPECT_EQ(ini.ReadString("t", "n", "dflt"), "dflt");
  EXPECT_TRUE(ini.DeleteKey("s", "n"));
  EXPECT_FALSE(ini.DeleteKey("s", "n"));
  EXPECT_TRUE(ini.DeleteSection("s"));
  EXPECT_FALSE(ini.WriteString(nullptr, "k", "v"));
}

TEST_F(FilesFixture, IniIsWrittenOnlyWhenChangedAndFlushCommand) {
  WriteRaw(game + "cfg.ini", "[s]\nx=1\n");
  IniFile ini = IniFile::Load("cfg.ini");
  EXPECT_EQ(ini.ReadString("s", "x", ""), "1");
  ini.ToText();
  EXPECT_FALSE(File_ExistsA(save + "cfg.ini"));  // unchanged: never written back

  ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "LATER");
  EXPECT_FALSE(File_ExistsA(save + "cfg.ini"));
  EXPECT_TRUE(ini.IsDirty());
  ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
  EXPECT_EQ(ReadRaw(save + "cfg.ini"), "[s]\r\nx=\"1\"\r\n");
  EXPECT_FALSE(ini.IsDirty());
  EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);

  // The save area's copy now wins over the game folder's.
  ini.WriteString("s", "x", "2");
  bool written = false;
  ini.ToText(&written);
  EXPECT_TRUE(written);
  EXPECT_EQ(IniFile::Load("cfg.ini").ReadString("s", "x", ""), "2");
}

TEST(FilesIni, OptionsWindowsSection) {
  IniFile ini = IniFile::FromString(
      "[Windows]\nCreateTexturesOnDemand=1\nVertexBufferMethod=2\nAlternateSyncMethod=1\nSleepMargin=-4\n");
  WindowsOptions o;
  OptionsIni_ApplyWindows(ini, {}, o);
  EXPECT_TRUE(o.createTexturesOnDemand);
  EXPECT_EQ(o.vertexBufferMethod, 2);
  EXPECT_TRUE(o.alternateSyncMethod);
  EXPECT_EQ(o.sleepMarginMs, 0);

  WindowsOptions multi;
  multi.vertexBufferMethod = 1;  // -multivb
  OptionsIni_ApplyWindows(ini, {true, false, true}, multi);
  EXPECT_EQ(multi.vertexBufferMethod, 1);
  EXPECT_EQ(multi.sleepMarginMs, 10);

  WindowsOptions odd;
  OptionsIni_ApplyWindows(IniFile::FromString("[Windows]\nVertexBufferMethod=7"), {}, odd);
  EXPECT_EQ(odd.vertexBufferMethod, 0);
}

// [DEFAULT]: an absent orientation key allows its orientation, a present one
// allows it when non-zero; Debug and Trace change their flags only when given.
TEST(FilesIni, OptionsDefaultSection) {
  const DefaultOptions none = OptionsIni_ReadDefault(IniFile::FromString("[DEFAULT]\n"));
  EXPECT_TRUE(none.landscape && none.portrait && none.landscapeFlipped && none.portraitFlipped);
  EXPECT_FALSE(none.debug.has_value());
  EXPECT_FALSE(none.trace.has_value());

  const DefaultOptions given = OptionsIni_ReadDefault(IniFile::FromString(
      "[DEFAULT]\nOrientLandscape=0\nOrientPortrait=2\nOrientPortraitFlipped=0\nDebug=0\nTrace=1\n"));
  EXPECT_FALSE(given.landscape);
  EXPECT_TRUE(given.portrait);
  EXPECT_TRUE(given.landscapeFlipped) << "absent";
  EXPECT_FALSE(given.portraitFlipped);
  EXPECT_EQ(given.debug, std::optional<bool>(false)) << "present and zero clears the flag";
  EXPECT_EQ(given.trace, std::optional<bool>(true));
}

// An INI file is read up to its cap: one larger is not read at all, said on
// the consoles, and never written over; one of exactly the cap is read.
TEST_F(FilesFixture, IniOverItsCapIsRefusedAndKept) {
  struct Case {
    size_t size;
    bool read;
  } cases[] = {{kIniFileMaxBytes, true}, {kIniFileMaxBytes + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = save + "player_info.ini";
    WriteRaw(path, "[player]\nname=ann\n");
    std::filesystem::resize_file(path, c.size);  // the rest is a hole of zeros
    testfiles::ConsoleFiles consoles(root);
    IniFile ini = IniFile::Load("player_info.ini");
    EXPECT_EQ(ini.ReadString("player", "name", "none"), c.read ? "ann" : "none");
    const std::string line = "Error! INI file '" + path + "' is larger than 16 MB: not read, and kept as it is";
    EXPECT_EQ(consoles.Output().find(line) != std::string::npos, !c.read) << consoles.Output();
    ini.WriteString("player", "name", "bob");
    ini.ToText();
    EXPECT_EQ(std::filesystem::file_size(path) == c.size, !c.read);
  }
}
