// The package of the current run: set by the program's loader once the header
// pass has read it, read by every subsystem that needs the game's records, and
// cleared when the run's game state is freed.
#pragma once

#include "runner/package/package.h"

namespace package {

// Null before a package is read and after the run.
Package* CurrentPackage();
// Takes the package over as the current one and returns it.
Package& SetCurrentPackage(Package&& loaded);
void ClearCurrentPackage();

}  // namespace package

using package::CurrentPackage;
