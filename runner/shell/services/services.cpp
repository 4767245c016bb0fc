/*
 * Keeps the sound, physics and integration tables in g_ShellProcess, where the installers put them
 * and the getters read them on each call. Audio and integrations are held by the caller's pointer,
 * so that table must stay alive while installed, and a null pointer brings back the empty table
 * here. Physics is copied whole, so later changes to the caller's table have no effect.
 */
#include "runner/core/hook_audit.h"
#include "runner/shell/services/audio.h"
#include "runner/shell/services/integrations.h"
#include "runner/shell/services/physics.h"
#include "runner/shell/shell_lifetime.h"

namespace {

// --- audio: nothing installed, no sound hardware ----------------------------
void Nothing() {}
// stopAll and the two views stay null, so callers test them first; tick can be called as it is.
const AudioServiceTable kNoAudio = {
    .available = false, .tick = Nothing, .stopAll = nullptr, .drawDebugView = nullptr, .drawSyncGroupView = nullptr};

// --- integrations: nothing installed, none running --------------------------
const IntegrationServiceTable kNoIntegrations = {.available = false, .frameHooks = Nothing, .storeUpdate = Nothing};

}  // namespace

const AudioServiceTable& AudioServices() {
  return g_ShellProcess.audioServices ? *g_ShellProcess.audioServices : kNoAudio;
}
RUNNER_HOOK_SETTER(Audio_InstallServices)
void Audio_InstallServices(const AudioServiceTable* table) {
  RUNNER_HOOK_INSTALLED(Audio_InstallServices);
  g_ShellProcess.audioServices = table;
}

const PhysicsInterface& PhysicsServices() { return g_ShellProcess.physicsServices; }
RUNNER_HOOK_SETTER(Physics_InstallServices)
void Physics_InstallServices(const PhysicsInterface& table) {
  RUNNER_HOOK_INSTALLED(Physics_InstallServices);
  g_ShellProcess.physicsServices = table;
}

const IntegrationServiceTable& IntegrationServices() {
  return g_ShellProcess.integrationServices ? *g_ShellProcess.integrationServices : kNoIntegrations;
}
RUNNER_HOOK_SETTER(Integrations_InstallServices)
void Integrations_InstallServices(const IntegrationServiceTable* table) {
  RUNNER_HOOK_INSTALLED(Integrations_InstallServices);
  g_ShellProcess.integrationServices = table;
}
