// The -screenshot option: the window's picture at chosen frames, as PNG files.
#pragma once

#include <cstdint>

// Called at the end of every frame, before the picture is shown; `drawn` is
// false for a frame that drew nothing (a room change cut it short). A
// picture due at such a frame is taken at the next frame that draws.
void Screenshots_EndOfFrame(bool drawn);
