// Joins the service group and the extension layer to the runner's start-up,
// gives the program the operating-system constants for the constant table and
// the integrations table (engine services, storefront, extensions' start and
// end).
#include "runner/services/achievement_cache.h"
#include "runner/services/extension.h"
#include "runner/services/external.h"
#include "runner/services/iap.h"
#include "runner/services/service_group.h"
#include "runner/services/steam.h"
#include "runner/shell/command_line.h"
#include "runner/shell/services/integrations.h"

namespace {

const IntegrationServiceTable kIntegrations = {.available = true,
                                               .frameHooks = Vexo_Update,
                                               .storeUpdate = Steam_Update,
                                               .extensionsInit = Extension_CallInitFunctions,
                                               .extensionsFinal = Extension_CallFinalFunctions};

}  // namespace

// An initialisation or finalisation script runs on a temporary instance at
// (0, 0) that stands for self and other.
void Services_RegisterStorefront() {
  External_SetCallsOff(g_Options.externalCallsOff);
  InitSteamFunctions();
}

void Services_RegisterGroup() { InitVexoFunctions(); }

void Services_RegisterOsConstants() {
  InitVexoConstants();
  InitSteamConstants();
}

const IntegrationServiceTable& Services_Integrations() { return kIntegrations; }
