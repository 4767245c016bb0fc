#pragma once
#include "../third/third.h"
