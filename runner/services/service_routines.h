// The working routines of the service group, shared between the files that
// implement them and the registration in service_group.cpp.
#pragma once

#include <optional>
#include <string>

#include "runner/core/binder.h"
#include "runner/core/function_table.h"

// ---- digests (digests.cpp) ----
BUILTIN_ROUTINE(F_Base64Encode);
BUILTIN_ROUTINE(F_Base64Decode);
BUILTIN_ROUTINE(F_Md5StringUtf8);
BUILTIN_ROUTINE(F_Md5StringUnicode);
BUILTIN_ROUTINE(F_Md5File);
BUILTIN_ROUTINE(F_Sha1StringUtf8);
BUILTIN_ROUTINE(F_Sha1StringUnicode);
BUILTIN_ROUTINE(F_Sha1File);

// ---- URL opening and system queries (system_queries.cpp) ----
BUILTIN_ROUTINE(F_UrlOpen);
BUILTIN_ROUTINE(F_UrlOpenExt);  // url_open_ext and url_open_full
// The domain is always the local machine's; the argument is not looked at.
const char* UrlGetDomain(binder::Unread<1>);
void Services_RegisterOsVariables();

// ---- input, display, application surface and player (device_builtins.cpp) ----
BUILTIN_ROUTINE(F_VirtualKeyAdd);
BUILTIN_ROUTINE(F_VirtualKeyDelete);
BUILTIN_ROUTINE(F_VirtualKeyShow);
BUILTIN_ROUTINE(F_VirtualKeyHide);
BUILTIN_ROUTINE(F_DeviceMouseCheckButton);
BUILTIN_ROUTINE(F_DeviceMouseCheckButtonPressed);
BUILTIN_ROUTINE(F_DeviceMouseCheckButtonReleased);
BUILTIN_ROUTINE(F_DeviceMouseX);
BUILTIN_ROUTINE(F_DeviceMouseY);
BUILTIN_ROUTINE(F_DeviceMouseRawX);
BUILTIN_ROUTINE(F_DeviceMouseRawY);
// The position of a device's mouse on the GUI layer; undefined for a device
// that does not exist, or when no device is given (each is registered with
// no arguments first, then with the device).
BUILTIN_ROUTINE(F_DeviceMouseXToGui);
BUILTIN_ROUTINE(F_DeviceMouseYToGui);
double DisplaySetGuiSize(int32_t width, int32_t height);
BUILTIN_ROUTINE(F_DisplaySetGuiMaximise);
double DisplayGetGuiWidth();
double DisplayGetGuiHeight();
void ReleaseMode(double on);
void ApplicationSurfaceDrawEnable(double on);
void ApplicationSurfaceEnable(double on);
bool ApplicationSurfaceIsEnabled();
BUILTIN_ROUTINE(F_ApplicationGetPosition);
void PlayerRun(const char* game, const char* folder);
bool PlayerRestarted();
const char* PlayerLaunchArgs();
