// The options chunk through the whole program run: the switch that makes an
// unset variable an error reaches the named-variable reads, and only a chunk
// of the current layout and version hands its window colour to the window.
// Packages of another layout or version are the builder's package with the
// chunk's words rewritten in place.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/core/variables.h"
#include "runner/package/current_package.h"
#include "runner/shell/window.h"
#include "tests/support/program_run.h"

namespace {

void NoEvent(CInstance*, CInstance*) {}
ScriptLink g_scripts[] = {{"ksc_Object_obj_options_Step_0", nullptr, NoEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

// The words of the package's OPTN chunk body, or null.
uint32_t* OptionWords(std::vector<uint8_t>& bytes, uint32_t* wordCount) {
  for (size_t at = 8; at + 8 <= bytes.size();) {
    uint32_t length = 0;
    std::memcpy(&length, &bytes[at + 4], 4);
    if (std::memcmp(&bytes[at], "OPTN", 4) == 0) {
      *wordCount = length / 4;
      return reinterpret_cast<uint32_t*>(&bytes[at + 8]);
    }
    at += 8 + length;
  }
  return nullptr;
}

class ProgramOptions : public ::testing::Test {
 protected:
  // Writes the game's package, lets `patch` rewrite its option words and
  // starts the program on it, with -inawindow when `inWindow`.
  template <class Patch>
  void Start(const package::Game& game, Patch patch, bool inWindow = false) {
    const std::string path = (folder_.root / "game.win").string();
    const std::string written = programrun::WritePackageFile(game, path);
    ASSERT_TRUE(written.empty()) << written;
    std::vector<uint8_t> bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    uint32_t count = 0;
    uint32_t* words = OptionWords(bytes, &count);
    ASSERT_NE(words, nullptr);
    patch(words, count);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    started_ = true;
    if (!inWindow) {
      ASSERT_TRUE(programrun::Start(game.header.gameName, path, &g_descriptor));
      return;
    }
    programrun::PrepareProcess();
    Runner_SetCodeDescriptor(&g_descriptor);
    g_GfxProcess.platform = {};
    CommandLine_Parse({game.header.gameName, "-game", path, "-headless", "-inawindow"});
    ASSERT_TRUE(programrun::StartParsed());
  }
  void Stop() {
    if (started_) programrun::Stop();
    started_ = false;
  }
  void TearDown() override { Stop(); }

  programrun::RunFolder folder_{"program_options"};
  bool started_ = false;
};

TEST_F(ProgramOptions, TheUnsetVariableSwitchReachesNamedVariableReads) {
  for (const bool isError : {true, false}) {
    SCOPED_TRACE(isError ? "unset variables are errors" : "unset variables read as 0");
    package::Game game = programrun::OneStepperGame("options");
    game.options.SetSwitch(package::kOptUnsetVariableIsError, isError);
    Start(game, [](uint32_t*, uint32_t) {});
    CVariableList list;
    RValue out = MakeUndefined();
    EXPECT_EQ(list.GetValue(kGameVariableIdBase + 7, ARRAY_INDEX_NONE, &out), !isError);
    ASSERT_EQ(out.Kind(), KIND_REAL);
    EXPECT_EQ(out.real, isError ? kUnsetVariableMark : 0.0);
    RValue_Release(&out);
    Stop();
  }
}

TEST_F(ProgramOptions, OnlyTheCurrentLayoutHandsItsWindowColour) {
  constexpr uint32_t kChunkColour = 0x123456, kWindowColour = 0x0000FF;
  struct Case {
    const char* name;
    void (*patch)(uint32_t* words, uint32_t count);
    uint32_t colour;
  };
  const Case cases[] = {
      {"current layout, version 2", [](uint32_t*, uint32_t) {}, kChunkColour},
      {"current layout, version 3", [](uint32_t* w, uint32_t) { w[1] = 3; }, kWindowColour},
      // The old layout: 36 words, the window colour in word 8, no constants.
      {"old layout",
       [](uint32_t* w, uint32_t count) {
         ASSERT_GE(count, 37u);
         std::memset(w, 0, count * 4);
         w[4] = 1;  // show cursor
         w[8] = kChunkColour;
       },
       kWindowColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    package::Game game = programrun::OneStepperGame("options");
    game.options.windowColour = kChunkColour;
    // Room for the old layout's 37 words in the chunk: 16 words and 11 pairs.
    for (int i = 0; i < 11; ++i) game.options.constants.push_back({"opt_" + std::to_string(i), "1"});
    Window_SetColour(kWindowColour);
    Start(game, c.patch);
    EXPECT_EQ(Window_GetColour(), c.colour);
    Stop();
  }
}

// -inawindow wins over a chunk that asks to start full screen, in either
// layout; without it the chunk's switch stands.
TEST_F(ProgramOptions, InAWindowWinsOverAChunkThatAsksForFullScreen) {
  const struct {
    const char* name;
    void (*patch)(uint32_t* words, uint32_t count);
  } layouts[] = {
      {"current layout", [](uint32_t*, uint32_t) {}},
      {"old layout",
       [](uint32_t* w, uint32_t count) {
         ASSERT_GE(count, 37u);
         std::memset(w, 0, count * 4);
         w[0] = 1;  // start full screen
         w[4] = 1;  // show cursor
       }},
  };
  for (const auto& layout : layouts) {
    for (const bool inWindow : {false, true}) {
      SCOPED_TRACE(std::string(layout.name) + (inWindow ? ", -inawindow" : ""));
      package::Game game = programrun::OneStepperGame("options");
      game.options.SetSwitch(package::kOptStartFullScreen, true);
      for (int i = 0; i < 11; ++i) game.options.constants.push_back({"opt_" + std::to_string(i), "1"});
      Start(game, layout.patch, inWindow);
      ASSERT_NE(package::CurrentPackage(), nullptr);
      EXPECT_EQ(package::CurrentPackage()->game().options.Switch(package::kOptStartFullScreen), !inWindow);
      Stop();
    }
  }
}

}  // namespace
