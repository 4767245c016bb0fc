#include "runner/package/current_package.h"

#include <optional>
#include <utility>

namespace package {
namespace {

std::optional<Package> g_current;

}  // namespace

Package* CurrentPackage() { return g_current ? &*g_current : nullptr; }

Package& SetCurrentPackage(Package&& loaded) {
  g_current = std::move(loaded);
  return *g_current;
}

void ClearCurrentPackage() { g_current.reset(); }

}  // namespace package
