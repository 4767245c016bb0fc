// The Misc group of built-ins: events run by hand, external library
// definitions, variables by name, alarms, debug output, the OS built-ins and
// the dates.
#pragma once

#include "runner/core/value.h"

class CInstance;

// Registers the group's entries in their fixed order. The external-library
// names are left out when steamMode is on.
void InitMiscFunctions(bool steamMode);

// The body of show_debug_message, also called by compiled code.
void Misc_ShowDebugMessage(const RValue* value);

// Runs the event now running for the calling instance as its object's parent
// defines it (event_inherited and action_inherited).
void Misc_PerformInherited(CInstance* self, CInstance* other);
