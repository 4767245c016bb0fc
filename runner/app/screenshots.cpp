#include "runner/app/screenshots.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "runner/app/app_lifetime.h"
#include "runner/core/memory.h"
#include "runner/draw/graphic_group.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/readback.h"
#include "runner/input/io.h"
#include "runner/shell/command_line.h"

namespace {


// The file is written beside its final name and renamed over it, so a
// reader never sees half a picture.
bool WriteWhole(const std::string& file, const std::vector<uint8_t>& bytes) {
  const std::string part = file + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(part, file, error);
  if (error) std::filesystem::remove(part, error);
  return !error;
}

// The back buffer as the window shows it, whole; false when the device gives
// no pixels (the recording device of -headless has none worth saving).
bool SaveWindowPicture(const std::string& file) {
  GraphicsFlush();
  int32_t width = g_GfxProcess.deviceWidth, height = g_GfxProcess.deviceHeight;
  uint8_t* pixels = GR_Surface_ReadRegion(width, height, 0, 0, &width, &height);
  if (!pixels) return false;
  Bitmap_SwapRedBlue(pixels, width, height);
  Bitmap_SetOpaque(pixels, width, height);
  std::vector<uint8_t> png;
  const bool encoded = PNG_Encode(pixels, width, height, png);
  KW_FREE(pixels);
  return encoded && WriteWhole(file, png);
}

}  // namespace

void Screenshots_EndOfFrame(bool drawn) {
  ++g_AppProcess.screenshotFrame;
  if (!drawn) return;
  // A playback's pictures are positions in its recording: frame N is the
  // frame that has played N records, once no hold keeps the playback there.
  const bool playing = g_Options.playback;
  const int64_t frame = playing ? IO_PlaybackFrame() : g_AppProcess.screenshotFrame;
  const bool held = playing && IO_PlaybackHeld();
  for (size_t i = 0; i < g_Options.screenshots.size(); ++i) {
    const RunnerOptions::Screenshot& shot = g_Options.screenshots[i];
    if (shot.frame > frame || (held && shot.frame == frame)) continue;
    if (!g_AppProcess.screenshotsTaken.insert(i).second) continue;
    if (!SaveWindowPicture(shot.file))
      std::fprintf(stderr, "-screenshot: cannot write the picture of frame %lld to %s\n",
                   static_cast<long long>(g_AppProcess.screenshotFrame), shot.file.c_str());
  }
}
