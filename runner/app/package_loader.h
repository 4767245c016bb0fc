// Start-up's game loader over the package reader: finds the package file,
// reads it, and hands the header to the start-up sequence.
#pragma once

#include "runner/core/code_link.h"
#include "runner/shell/program.h"
#include "runner/package/current_package.h"

// The loader table the program installs.
const GameLoaderTable& PackageGameLoader();

// The compiled game code the loader binds after reading the package (null: a
// game without compiled code). The program sets it before Runner_Main; a link
// that does not bind is a start-up error naming it.
void Runner_SetCodeDescriptor(CodeLinkDescriptor* descriptor);
