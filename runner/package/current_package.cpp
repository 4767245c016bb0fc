/*
 * Keeps the current package inside one global object, which loading assigns into and clearing
 * destroys and rebuilds in place.
 */
#include "runner/package/current_package.h"

#include <memory>
#include <utility>

#include "runner/package/package_lifetime.h"

PackageGame g_PackageGame;

namespace package {

Package* CurrentPackage() { return g_PackageGame.current ? &*g_PackageGame.current : nullptr; }

Package& SetCurrentPackage(Package&& loaded) {
  g_PackageGame.current = std::move(loaded);
  return *g_PackageGame.current;
}

void ClearCurrentPackage() {
  // Every member returns to its initial state, so pointers and references handed out earlier must
  // not be used afterwards.
  std::destroy_at(&g_PackageGame);
  std::construct_at(&g_PackageGame);
}

}  // namespace package
