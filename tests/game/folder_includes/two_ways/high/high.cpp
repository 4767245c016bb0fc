#include "game/low/low.h"
