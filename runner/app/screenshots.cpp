#include "runner/app/screenshots.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "runner/app/app_lifetime.h"
#include "runner/core/memory.h"
#include "runner/draw/graphic_group.h"
#include "runner/draw/text.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/readback.h"
#include "runner/input/io.h"
#include "runner/input/playback_holds.h"
#include "runner/shell/command_line.h"

namespace {

ScreenshotState& State() { return g_AppProcess.screenshots; }

// The file is written beside its final name and renamed over it, so a
// reader never sees half a picture.
bool WriteWhole(const std::string& file, const std::string& bytes) {
  const std::string part = file + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(part, file, error);
  if (error) std::filesystem::remove(part, error);
  return !error;
}

bool WritePng(const std::string& file, uint8_t* pixels, int32_t width, int32_t height) {
  Bitmap_SwapRedBlue(pixels, width, height);
  Bitmap_SetOpaque(pixels, width, height);
  std::vector<uint8_t> png;
  if (!PNG_Encode(pixels, width, height, png)) return false;
  return WriteWhole(file, std::string(png.begin(), png.end()));
}

// The back buffer as the window shows it, whole; false when the device gives
// no pixels (the recording device of -headless has none worth saving).
bool SaveWindowPicture(const std::string& file) {
  GraphicsFlush();
  int32_t width = g_GfxProcess.deviceWidth, height = g_GfxProcess.deviceHeight;
  uint8_t* pixels = GR_Surface_ReadRegion(width, height, 0, 0, &width, &height);
  if (!pixels) return false;
  const bool written = WritePng(file, pixels, width, height);
  KW_FREE(pixels);
  return written;
}

// ---- the pictures on a hold's line ----

// A hold met by a line: the first picture on that hold not met yet counts
// the line's frame.
void HoldMet(int64_t hold) {
  ScreenshotState& s = State();
  const std::lock_guard<std::mutex> guard(s.lock);
  for (size_t i = 0; i < s.lineFrames.size(); ++i) {
    if (g_Options.lineScreenshots[i].hold != hold || s.lineFrames[i] >= 0) continue;
    s.lineFrames[i] = s.frame + (s.drawing ? 2 : 1);
    return;
  }
}

// The pictures due at the end of the frame being made: the indices of
// -screenshot's, and those of -screenshoton's (after them). `frame` and
// `held` are the playback's (read before the lock is taken: the holds call
// HoldMet with their own lock held).
std::vector<size_t> DuePictures(int64_t frame, bool held) {
  ScreenshotState& s = State();
  std::vector<size_t> due;
  const int64_t made = s.frame + 1;
  if (!g_Options.playback) frame = made;
  s.taken.resize(g_Options.screenshots.size());
  for (size_t i = 0; i < g_Options.screenshots.size(); ++i) {
    const RunnerOptions::Screenshot& shot = g_Options.screenshots[i];
    if (s.taken[i] || shot.frame > frame || (held && shot.frame == frame)) continue;
    due.push_back(i);
  }
  for (size_t i = 0; i < s.lineFrames.size(); ++i) {
    if (s.lineTaken[i] || s.lineFrames[i] < 0 || s.lineFrames[i] + g_Options.lineScreenshots[i].delay > made) continue;
    due.push_back(g_Options.screenshots.size() + i);
  }
  return due;
}

// A playback's pictures are positions in its recording: frame N is the frame
// that has played N records, once no hold keeps the playback there.
std::vector<size_t> DueNow() {
  const int64_t frame = g_Options.playback ? IO_PlaybackFrame() : 0;
  const bool held = g_Options.playback && IO_PlaybackHeld();
  const std::lock_guard<std::mutex> guard(State().lock);
  return DuePictures(frame, held);
}

const std::string& PictureFile(size_t due) {
  const size_t frames = g_Options.screenshots.size();
  return due < frames ? g_Options.screenshots[due].file : g_Options.lineScreenshots[due - frames].file;
}

void MarkTaken(size_t due) {
  ScreenshotState& s = State();
  const size_t frames = g_Options.screenshots.size();
  if (due < frames) s.taken[due] = true;
  else s.lineTaken[due - frames] = true;
}

// ---- the text-less copy ----

std::string HexColour(uint32_t bgr) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  return text;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// The list of the texts that reached the window (see screenshots.h).
std::string TextList(const std::vector<platform::gfx::TextBox>& boxes) {
  std::string list = "left\ttop\twidth\theight\tcolour\talpha\tfont\tsize\tweight\tscale\tover\ttext\n";
  const std::vector<DrawnText>& drawn = Text_Drawn();
  for (const platform::gfx::TextBox& b : boxes) {
    if (b.text < 0 || static_cast<size_t>(b.text) >= drawn.size()) continue;
    const DrawnText& t = drawn[static_cast<size_t>(b.text)];
    std::string colours = HexColour(t.colours[0]);
    if (t.colours[1] != t.colours[0] || t.colours[2] != t.colours[0] || t.colours[3] != t.colours[0])
      for (int k = 1; k < 4; ++k) colours.append(",").append(HexColour(t.colours[k]));
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%d\t%d\t%d\t%d\t%s\t%.3f\t", b.left, b.top, b.right - b.left,
                  b.bottom - b.top, colours.c_str(), static_cast<double>(t.alpha));
    char font[32];
    std::snprintf(font, sizeof font, "\t%d\t%s\t%.3f\t%s\t", t.size, t.bold ? "bold" : "regular",
                  static_cast<double>(t.scale), b.drawnOver ? "over" : "top");
    list += numbers + Escaped(t.font.empty() ? "(default)" : t.font) + font + Escaped(t.text) + "\n";
  }
  return list;
}

void StopTextless() {
  ScreenshotState& s = State();
  if (!s.textless) return;
  GraphicsFlush();
  if (g_GfxProcess.device) g_GfxProcess.device->StopTextlessCopy();
  Text_RecordDrawn(false);
  g_GfxGame.vertexBufferMethod = s.keptVertexMethod;
  s.textless = false;
}

// The frame's text-less picture and its texts, beside the picture `file`.
void SaveTextless(const std::string& file) {
  const std::filesystem::path name = std::filesystem::path(file).filename();
  const std::filesystem::path folder(g_Options.screenshotTextsFolder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const int32_t width = g_GfxProcess.deviceWidth, height = g_GfxProcess.deviceHeight;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  const std::string picture = (folder / name).string();
  const std::string texts = (folder / name).replace_extension(".texts").string();
  if (!platform::gfx::Succeeded(g_GfxProcess.device->ReadTextlessPixels(0, 0, width, height, pixels.data())) ||
      !WritePng(picture, pixels.data(), width, height) ||
      !WriteWhole(texts, TextList(g_GfxProcess.device->TextBoxes())))
    std::fprintf(stderr, "-screenshottexts: cannot write the picture without texts %s or its list %s\n",
                 picture.c_str(), texts.c_str());
}

}  // namespace

void Screenshots_Start() {
  ScreenshotState& s = State();
  {
    const std::lock_guard<std::mutex> guard(s.lock);
    s.lineFrames.assign(g_Options.lineScreenshots.size(), -1);
    s.lineTaken.assign(g_Options.lineScreenshots.size(), false);
  }
  if (!g_Options.lineScreenshots.empty()) Playback_ObserveHolds(HoldMet);
}

void Screenshots_Stop() {
  Playback_ObserveHolds(nullptr);
  StopTextless();
}

void Screenshots_BeforeDraw() {
  ScreenshotState& s = State();
  const bool due = !DueNow().empty();
  {
    const std::lock_guard<std::mutex> guard(s.lock);
    s.drawing = true;
  }
  if (!due || s.textless || g_Options.screenshotTextsFolder.empty() || !g_GfxProcess.device) return;
  // The batch is drawn first, so that nothing drawn before the copy starts
  // is drawn into it; the frame's vertices then stay in memory, where the
  // device finds the boxes the texts' draws reach.
  GraphicsFlush();
  if (!g_GfxProcess.device->StartTextlessCopy()) return;
  s.textless = true;
  s.keptVertexMethod = g_GfxGame.vertexBufferMethod;
  g_GfxGame.vertexBufferMethod = 2;
  Text_RecordDrawn(true);
}

void Screenshots_EndOfFrame(bool drawn) {
  ScreenshotState& s = State();
  const std::vector<size_t> due = drawn ? DueNow() : std::vector<size_t>{};
  {
    const std::lock_guard<std::mutex> guard(s.lock);
    ++s.frame;
    s.drawing = false;
  }
  for (size_t picture : due) {
    const std::string& file = PictureFile(picture);
    if (!SaveWindowPicture(file))
      std::fprintf(stderr, "-screenshot: cannot write the picture of frame %lld to %s\n",
                   static_cast<long long>(s.frame), file.c_str());
    if (s.textless) SaveTextless(file);
    const std::lock_guard<std::mutex> guard(s.lock);
    MarkTaken(picture);
  }
  StopTextless();
}
