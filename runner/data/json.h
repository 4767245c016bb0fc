// JSON text from data structures and data structures from JSON text, in the
// forms json_encode and json_decode give scripts (and secure map files use).
#pragma once

#include <cstdint>
#include <string>

#include "runner/core/function_table.h"

// The JSON text of the map at `map`; false (and `out` untouched) when the
// index names no map. Entries in the map's own order; reals with six decimals.
bool JSON_EncodeMapToText(int32_t map, std::string* out);
// A new map from JSON text, wrapped first when it is not an object (a bare
// value or an array becomes the member "default"); -1 when it never parses.
int32_t JSON_DecodeToMap(const std::string& text);

void F_JsonEncode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonDecode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
