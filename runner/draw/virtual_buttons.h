// On-screen virtual buttons: the shown ones are drawn as white rectangles in
// back-buffer pixels over the finished frame.
#pragma once

// Draws every shown virtual button; draws nothing when none is shown.
void IO_DrawVirtualButtons();
