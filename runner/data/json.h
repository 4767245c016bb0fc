// JSON text from data structures and data structures from JSON text, in the
// forms json_encode and json_decode give scripts (and secure map files use).
#pragma once

#include <cstdint>
#include <string>

#include "runner/core/function_table.h"

struct json_object;

// The JSON text of the map at `map`; false (and `out` untouched) when the
// index names no map. Entries in the map's own order; reals with six decimals.
bool JSON_EncodeMapToText(int32_t map, std::string* out);
// A new map from JSON text, wrapped first when it is not an object (a bare
// value or an array becomes the member "default"); -1 when it never parses.
int32_t JSON_DecodeToMap(const std::string& text);
// The text of one JSON object, nothing wrapped, read as json_decode reads it:
// a new map of its members (its index), or with an existing map's index the
// members added to that map (-1). -1 also when the text does not parse or
// is not an object.
int32_t JSON_ObjectTextToMap(const std::string& text, int32_t map);

// The JSON form of one value as json_encode writes it (a json-c object the
// caller releases with json_object_put; null for a value with none, which
// json-c writes as null): a real a double with six decimals, a string a
// string, an array its elements in one flat array, undefined an empty
// object, a pointer its "%p" text, a value marked as a map or list index
// that structure.
json_object* JSON_FromRValue(const RValue* value);

void F_JsonEncode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonDecode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
