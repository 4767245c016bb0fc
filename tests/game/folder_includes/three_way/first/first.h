#pragma once
#include "game/second/second.h"
