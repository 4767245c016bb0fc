// The game's compiled code as the runner binds it: the link tables, the
// script table and the game's start-up in one descriptor.
#pragma once

#include "runner/core/code_link.h"

// The descriptor of the game (the same object on every call). Its package is
// null: the runner reads the package file.
CodeLinkDescriptor* Game_CodeDescriptor();
