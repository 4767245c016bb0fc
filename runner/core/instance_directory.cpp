#include "runner/core/instance_directory.h"

namespace {
InstanceDirectory* g_directory = nullptr;
}

InstanceDirectory* Instances_Directory() { return g_directory; }
void Instances_SetDirectory(InstanceDirectory* directory) { g_directory = directory; }
