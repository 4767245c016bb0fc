// Collection of script objects, which carry no reference count.
#pragma once

class VXObjectBase;

// The roots are the global object, the scope chain, the locals of running
// code and every instance (active, deactivated and those that stored
// persistent rooms keep): rooms free their instances, so each is a root.
//
// null: frees every object nothing reaches and returns false. An object:
// frees nothing and returns true when that object is unreachable. Does
// nothing (false) while the script object model is off.
bool GC_Collect(VXObjectBase* object);
