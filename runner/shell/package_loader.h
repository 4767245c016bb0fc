// Start-up's game loader over the package reader: finds the package file,
// reads it, and hands the header to the start-up sequence.
#pragma once

#include "runner/shell/game_loader.h"
#include "runner/shell/package/package.h"

// The loader table the program installs.
const GameLoaderTable& PackageGameLoader();
// The package of the current run (null before it is read and after the run).
package::Package* CurrentPackage();
