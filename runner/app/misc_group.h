// The Misc group of built-ins: events run by hand, external library
// definitions, variables by name, alarms, debug output, the OS built-ins and
// the dates.
#pragma once

#include "runner/core/value.h"

// Registers the group's entries in their fixed order. The external-library
// names are left out when steamMode is on.
void InitMiscFunctions(bool steamMode);

// The body of show_debug_message, also called by compiled code.
void Misc_ShowDebugMessage(const RValue* value);
