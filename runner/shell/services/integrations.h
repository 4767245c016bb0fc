// What the libraries below the program ask of the platform integrations
// (engine services, the storefront layer, extension packages), installed by
// the program at start-up (the life cycle above shuts them down itself).
// Without them none is running: the frame has no callbacks to run and games
// have no extensions.
#pragma once

struct IntegrationServiceTable {
  bool available = false;
  void (*frameHooks)() = nullptr;   // per-frame hooks before the frame's events
  void (*storeUpdate)() = nullptr;  // storefront callbacks, after the Begin Step
  // The extensions' initialisation and finalisation functions, at game start
  // and end; false when one fails (the game then has no room, or the end
  // stops there). Null: no extensions.
  bool (*extensionsInit)() = nullptr;
  bool (*extensionsFinal)() = nullptr;
};

const IntegrationServiceTable& IntegrationServices();
void Integrations_InstallServices(const IntegrationServiceTable* table);
