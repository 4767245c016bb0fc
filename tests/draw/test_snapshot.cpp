// Saving the screen as a PNG file in the save area.
#include <png.h>
#include <unistd.h>

#include <filesystem>

#include "draw_fixture.h"
#include "runner/draw/motion_draw.h"
#include "runner/draw/primitives.h"
#include "runner/files/paths.h"
#include "tests/support/temp_save_area.h"

using namespace drawtest;

namespace {

// Clears the back buffer, saves it by a name relative to the save area, then decodes the resulting
// file with libpng to check its size and channel order. An empty name must fail and report an
// error.
class Snapshot : public RecordingTest {
 protected:
  TempSaveArea area{"vm_snapshot"};
  // Bound to a member of area, so area has to stay declared first.
  const std::filesystem::path& root = area.root;
};

// RGBA output fixes the byte order, so 0xFF112233 must decode as 33 22 11 FF; the last byte
// checked is the final pixel's alpha.
TEST_F(Snapshot, WritesTheBackBufferRedFirst) {
  Draw_Clear(0xFF112233u);  // the runner's colour order: alpha, blue 0x11, green 0x22, red 0x33
  ASSERT_TRUE(Command_Snapshot("shots/screen.png"));
  std::vector<uint8_t> file;
  ASSERT_TRUE(LoadSave_ReadWholeFile((root / "save/shots/screen.png").string(), file));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(pixels[0], 0x33) << "red";
  EXPECT_EQ(pixels[1], 0x22) << "green";
  EXPECT_EQ(pixels[2], 0x11) << "blue";
  EXPECT_EQ(pixels[pixels.size() - 1], 0xFF);
}

TEST_F(Snapshot, EmptyNameIsReported) {
  EXPECT_FALSE(Command_Snapshot(""));
  EXPECT_NE(Errors().find("Trying to save screen to empty image file name."), std::string::npos) << Errors();
}

}  // namespace
