// What the runner shell needs from the platform integrations (engine
// services, the storefront layer), installed at start-up. Without them none
// is running, so their shutdowns have nothing to free.
#pragma once

struct IntegrationServiceTable {
  bool available;
  void (*servicesShutdown)();  // engine services and their achievement cache
  void (*storeShutdown)();     // the storefront layer
  void (*frameHooks)();        // per-frame hooks before the frame's events
};

const IntegrationServiceTable& IntegrationServices();
void Integrations_InstallServices(const IntegrationServiceTable* table);

// Shows a message box with an OK button and the window caption as its title
// (loader and preparation failures, action_message). Under -headless, or with
// no display, the text goes to the output console only.
void ShowMessage(const char* text);
