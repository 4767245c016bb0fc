// Facts about the system the runner asks for: the kernel's version, the
// user's language and country, whether a network is up, the screen's DPI.
#pragma once

#include <string>

namespace platform {

// The kernel release's first two numbers; false when they cannot be read.
bool KernelVersion(unsigned* major, unsigned* minor);
// The user's locale name for messages (LC_ALL, LC_MESSAGES, LANG in that
// order), e.g. "da_DK.UTF-8"; empty when none is set.
std::string UserLocaleName();
// True when an interface other than loopback is up and has an address.
bool NetworkConnected();
// The first display's logical DPI; false when there is no display.
bool DisplayDpi(float* x, float* y);

}  // namespace platform
