#include "runner/core/instance_directory.h"

InstanceDirectory* g_InstanceDirectory = nullptr;

void Instances_SetDirectory(InstanceDirectory* directory) { g_InstanceDirectory = directory; }
