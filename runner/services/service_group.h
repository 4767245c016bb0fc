// The engine maker's service group: several hundred built-ins named after
// online and device services, registered on every platform so game code that
// calls them unconditionally runs unchanged; with its named constants and its
// read-only operating-system variables.
#pragma once

// Registers the group's built-ins, family by family, in their fixed order.
void InitVexoFunctions();
// The group's named constants (os_*, device_*, browser_*, asset_*, ds_type_*...).
void InitVexoConstants();
// os_type, os_device, os_version, os_browser, browser_width, browser_height.
void InitVexoVariables();

// The maker's achievement service is never available on this platform.
bool Vexo_AchievementsAvailable();

// The Vexo group's registrar: it also reads the "-ext" switch of the
// extension layer and registers the storefront's group before its own.
void Services_RegisterGroup();
// The storefront's built-ins, registered after the shader group's (and the
// external-call switch of -ext).
void Services_RegisterStorefront();
// The group's and the storefront's named constants, which the constant table
// registers last (the core's table, CoreHostInterface::constants).
void Services_RegisterOsConstants();
// The engine services, the storefront and the extensions, for the program to
// install (Integrations_InstallServices).
struct IntegrationServiceTable;
const IntegrationServiceTable& Services_Integrations();
