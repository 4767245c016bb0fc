// Collection of script objects, which carry no reference count.
#pragma once

class VXObjectBase;

// Reports every root object besides the global object: the current room's
// instances (active and deactivated) and those that stored persistent rooms
// keep. Installed by the instances layer.
using GCRootVisitor = void (*)(VXObjectBase* object, void* context);
using GCRootWalker = void (*)(GCRootVisitor visit, void* context);
void GC_SetRootWalker(GCRootWalker walker);

// null: frees every object nothing reaches and returns false. An object:
// frees nothing and returns true when that object is unreachable. Does
// nothing (false) while the script object model is off.
bool GC_Collect(VXObjectBase* object);
