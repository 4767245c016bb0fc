// The working routines of the service group, shared between the files that
// implement them and the registration in service_group.cpp.
#pragma once

#include <string>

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
BUILTIN_ROUTINE(F_UrlGetDomain);
BUILTIN_ROUTINE(F_OsGetInfo);
BUILTIN_ROUTINE(F_OsGetLanguage);
BUILTIN_ROUTINE(F_OsGetRegion);
BUILTIN_ROUTINE(F_OsIsNetworkConnected);
BUILTIN_ROUTINE(F_DisplayGetDpiX);
BUILTIN_ROUTINE(F_DisplayGetDpiY);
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
BUILTIN_ROUTINE(F_DeviceMouseXToGui);
BUILTIN_ROUTINE(F_DeviceMouseYToGui);
BUILTIN_ROUTINE(F_DisplaySetGuiSize);
BUILTIN_ROUTINE(F_DisplaySetGuiMaximise);
BUILTIN_ROUTINE(F_DisplayGetGuiWidth);
BUILTIN_ROUTINE(F_DisplayGetGuiHeight);
BUILTIN_ROUTINE(F_OsIsPaused);
BUILTIN_ROUTINE(F_WindowHasFocus);
BUILTIN_ROUTINE(F_ReleaseMode);
BUILTIN_ROUTINE(F_ApplicationSurfaceDrawEnable);
BUILTIN_ROUTINE(F_ApplicationSurfaceEnable);
BUILTIN_ROUTINE(F_ApplicationSurfaceIsEnabled);
BUILTIN_ROUTINE(F_ApplicationGetPosition);
BUILTIN_ROUTINE(F_PlayerRun);
BUILTIN_ROUTINE(F_PlayerRestarted);
BUILTIN_ROUTINE(F_PlayerLaunchArgs);
