// Start-up's game loader over the package reader: finds the package file,
// reads it, and hands the header to the start-up sequence.
#pragma once

#include <cstdint>
#include <span>

#include "runner/core/code_link.h"
#include "runner/shell/program.h"
#include "runner/package/current_package.h"

// The loader table the program installs.
const GameLoaderTable& PackageGameLoader();

// The compiled game code the loader binds after reading the package (null: a
// game without compiled code). The program sets it before Runner_Main; a link
// that does not bind is a start-up error naming it.
void Runner_SetCodeDescriptor(CodeLinkDescriptor* descriptor);

// The package the program carries in its own data, run when no game file is
// named (-game) and none lies beside the program. The bytes are read, never
// written; they must outlive the run.
void Runner_SetEmbeddedPackage(std::span<const uint8_t> bytes);
