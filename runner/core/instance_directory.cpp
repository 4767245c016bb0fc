/*
 * Defines the shared directory pointer, null before any constructor runs.
 */
#include "runner/core/instance_directory.h"

InstanceDirectory* g_InstanceDirectory = nullptr;
