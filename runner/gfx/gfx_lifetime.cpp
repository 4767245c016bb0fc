/*
 * Holds the storage for the device layer's state.
 */
#include "runner/gfx/gfx_lifetime.h"

GfxGame g_GfxGame;
// Defined second, so destroyed before g_GfxGame at exit.
GfxProcess g_GfxProcess;
