// The package library's state: what one game keeps (PackageGame: the package
// the game runs from). package::ClearCurrentPackage is the library's reset;
// the program's reset runs it while the package's script runtime and globals
// go (App_ResetGame).
#pragma once

#include <optional>

#include "runner/package/package.h"

struct PackageGame {
  PackageGame() = default;
  PackageGame(const PackageGame&) = delete;
  PackageGame& operator=(const PackageGame&) = delete;

  std::optional<package::Package> current;
};

extern PackageGame g_PackageGame;
