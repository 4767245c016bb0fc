// Writes an input recording for -playback: the space bar pressed and let go
// on alternate frames, for as many frames as asked. A run played back from
// it gets past every screen that waits for "any key".
#include <cstdio>
#include <cstdlib>

#include "runner/input/io.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <recording> <frames>\n", argv[0]);
    return 2;
  }
  const int frames = std::atoi(argv[2]);
  if (frames <= 0) {
    std::fprintf(stderr, "the frame count must be a positive number\n");
    return 2;
  }
  IO_Init({argv[1], ""});
  constexpr int kSpace = 32;
  for (int i = 0; i < frames; ++i) {
    if (i % 2 == 0) {
      IO_OnKeyDown(kSpace, false);
    } else {
      IO_OnKeyUp(kSpace);
    }
    IO_Update();
  }
  IO_End();
  return 0;
}
