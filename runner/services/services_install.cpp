// Joins the service group and the extension layer to the runner's start-up,
// the constant and variable tables, the call bridge's name search and the
// game's start and end.
#include "runner/core/builtin_vars.h"
#include "runner/core/constants.h"
#include "runner/core/function_table.h"
#include "runner/gfx/window.h"
#include "runner/net/async_requests.h"
#include "runner/services/achievement_cache.h"
#include "runner/services/extension.h"
#include "runner/services/external.h"
#include "runner/services/iap.h"
#include "runner/services/service_group.h"
#include "runner/services/steam.h"
#include "runner/shell/command_line.h"
#include "runner/shell/services/integrations.h"
#include "runner/shell/startup.h"
#include "runner/world/frame.h"
#include "runner/world/game.h"

namespace {

// An initialisation or finalisation script runs on a temporary instance at
// (0, 0) that stands for self and other.
void RegisterGroup() {
  External_SetCallsOff(g_Options.externalCallsOff);
  // The storefront group registers between the shader and service groups.
  InitSteamFunctions();
  InitVexoFunctions();
}

void RegisterConstants() {
  InitVexoConstants();
  InitSteamConstants();
}

const IntegrationServiceTable kIntegrations = {true, Vexo_Shutdown, Steam_Shutdown, Vexo_Update};

}  // namespace

void Services_Install() {
  Runner_SetGroupRegistrar(KscGroup::Vexo, RegisterGroup);
  ConstantHooks constants;
  constants.registerOsConstants = RegisterConstants;
  Code_Constant_SetHooks(constants);
  BuiltinVar_Hooks().registerOsVariables = InitVexoVariables;
  FunctionFindHooks find;
  find.findExtensionFunction = Extension_FindFunction;
  Function_SetFindHooks(find);
  Game_SetExtensionHooks(Extension_CallInitFunctions, Extension_CallFinalFunctions);
  Integrations_InstallServices(&kIntegrations);
  // Losing the focus to another program pauses the next frame.
  g_WindowInputHooks.pauseEvent = OS_RequestPauseEvent;
  Async_SetPreWalkHooks(IAP_ProcessEvents, ProcessQueuedCallbacks);
  static FrameServiceTable frame;
  frame = FrameServices();
  frame.steamUpdate = Steam_Update;
  Frame_InstallServices(&frame);
}
