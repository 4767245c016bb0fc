/*
 * Answers questions about the system by asking it anew on each call, keeping no state between
 * calls.
 */
#include "platform/system_info.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <cstdio>

namespace platform {

bool KernelVersion(unsigned* major, unsigned* minor) {
  utsname u{};
  if (uname(&u) != 0) return false;
  // A release such as 5.15.0-generic gives 5 and 15; fewer than two numbers read gives false.
  return std::sscanf(u.release, "%u.%u", major, minor) == 2;
}

std::string UserLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

bool NetworkConnected() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (const ifaddrs* a = list; a && !up; a = a->ifa_next) {
    const unsigned flags = a->ifa_flags;
    // ifa_addr may be null, so it is tested; the first interface that passes ends the loop.
    up = a->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return up;
}

bool DisplayDpi(float* x, float* y) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  float diagonal = 0;
  return SDL_GetDisplayDPI(0, &diagonal, x, y) == 0;
}

}  // namespace platform
