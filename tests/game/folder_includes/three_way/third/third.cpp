#include "game/first/first.h"
#include "game/third/third.h"
