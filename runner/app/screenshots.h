// The -screenshot, -screenshoton and -screenshottexts options: the window's
// picture at chosen frames, or at the frames that logged lines announce, as
// PNG files; and, beside each, the same frame without its texts and the list
// of the texts it drew.
//
// A picture on a hold's line (-screenshoton HOLD:DELAY:FILE) is taken DELAY
// frames of the program after the frame in which the output console wrote
// the line that met the playback's hold at frame HOLD, whatever the
// playback does meanwhile: counted from the line, not from the moment the
// playback reached the hold. A line written once the frame's drawing has
// begun counts for the next frame.
//
// With -screenshottexts FOLDER a frame whose picture is due is drawn twice
// at once by the device (Device::StartTextlessCopy): as it is, and without
// the draws of its texts. FOLDER/NAME is then the text-less picture of the
// picture NAME, and FOLDER/NAME less its extension plus ".texts" lists the
// texts the frame drew that reached the window, one a line, tab-separated:
// left, top, width and height of the pixels the text's draws reached; its
// colours as #rrggbb, the four corners' joined by commas when they differ;
// its alpha; its font's name, size in points and "bold" or "regular"; its
// vertical scale; "over" when something drawn after it spans its box (a
// dimming, a panel), else "top"; and the text, its lines joined by "\n", a
// tab as "\t" and a backslash as "\\". The first line names the columns.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// What the options ask for and how far they are (AppProcess).
struct ScreenshotState {
  int64_t frame = 0;        // the frames ended so far
  std::vector<bool> taken;  // of -screenshot's pictures, taken or failed
  // For each of -screenshoton's pictures, the frame that counts for the line
  // of its hold (-1: not met yet), and whether it was taken.
  std::vector<int64_t> lineFrames;
  std::vector<bool> lineTaken;
  bool drawing = false;   // the frame's drawing has begun
  bool textless = false;  // the frame is drawn without its texts as well
  int32_t keptVertexMethod = 0;
  std::mutex lock;  // the output may be written from any thread
};

// Starts watching the playback's holds for the lines -screenshoton waits for.
void Screenshots_Start();
void Screenshots_Stop();
// Called as a frame's drawing begins: a frame whose picture will be taken at
// its end is then drawn without its texts as well, when asked.
void Screenshots_BeforeDraw();
// Called at the end of every frame, before the picture is shown; `drawn` is
// false for a frame that drew nothing (a room change cut it short). A
// picture due at such a frame is taken at the next frame that draws.
void Screenshots_EndOfFrame(bool drawn);
