#include "runner/core/hook_audit.h"
#include "runner/shell/services/audio.h"
#include "runner/shell/services/integrations.h"
#include "runner/shell/services/physics.h"

namespace {

// --- audio: nothing installed, no sound hardware ----------------------------
void Nothing() {}
const AudioServiceTable kNoAudio = {
    .available = false, .tick = Nothing, .stopAll = nullptr, .drawDebugView = nullptr, .drawSyncGroupView = nullptr};
const AudioServiceTable* g_audio = &kNoAudio;

// --- physics: none until the program installs it ---------------------------
PhysicsInterface g_physics;

// --- integrations: nothing installed, none running --------------------------
const IntegrationServiceTable kNoIntegrations = {.available = false, .frameHooks = Nothing, .storeUpdate = Nothing};
const IntegrationServiceTable* g_integrations = &kNoIntegrations;

}  // namespace

const AudioServiceTable& AudioServices() { return *g_audio; }
RUNNER_HOOK_SETTER(Audio_InstallServices)
void Audio_InstallServices(const AudioServiceTable* table) {
  RUNNER_HOOK_INSTALLED(Audio_InstallServices);
  g_audio = table ? table : &kNoAudio;
}

const PhysicsInterface& PhysicsServices() { return g_physics; }
RUNNER_HOOK_SETTER(Physics_InstallServices)
void Physics_InstallServices(const PhysicsInterface& table) {
  RUNNER_HOOK_INSTALLED(Physics_InstallServices);
  g_physics = table;
}

const IntegrationServiceTable& IntegrationServices() { return *g_integrations; }
RUNNER_HOOK_SETTER(Integrations_InstallServices)
void Integrations_InstallServices(const IntegrationServiceTable* table) {
  RUNNER_HOOK_INSTALLED(Integrations_InstallServices);
  g_integrations = table ? table : &kNoIntegrations;
}
