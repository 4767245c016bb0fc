// The system side of the service group: opening web addresses and the
// operating-system, locale, network and display queries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Backslashes become slashes and every run of slashes one slash, except the
// two after a colon ("x:\\b//c///d" -> "x://b/c/d").
std::string OS_NormaliseUrl(std::string_view url);
// Hands an http(s) address to the desktop's browser: 0 when it was started,
// 1 (reported as the runtime error "Could not launch openUrl") for any other
// address, 1 with only a debug-console line when the browser cannot start.
double OS_OpenURL(const char* url);
// Replaces the desktop launcher (tests; null restores xdg-open).
using UrlLauncher = bool (*)(const std::string& address);
void Services_SetUrlLauncher(UrlLauncher launcher);

// The code of this platform, as os_type reports it: os_windows, which is what
// game code written for this runner tests for.
constexpr int32_t OS_GetType() { return 0; }
// major x 65536 + minor of the kernel release; -1 when it cannot be read.
double OS_GetVersion();
// The user's language code ("da"), "--" when unknown.
std::string OS_GetLanguage();
// The user's country code ("DK"), empty when the locale names none.
std::string OS_GetRegion();
// 96 when there is no display to ask.
double Display_GetDPIX();
double Display_GetDPIY();
// A new map describing each graphics adapter.
int32_t OS_GetVideoAdapterInfo();
