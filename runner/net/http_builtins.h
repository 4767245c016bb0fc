// The HTTP built-ins of the File group: http_get, http_post_string,
// http_get_file and http_request. Each returns the request id, or -1 when
// nothing was started; the reply arrives as an asynchronous HTTP event whose
// map the completion routines below build. Registered by the File group.
#pragma once

#include <cstdint>
#include <string>

#include "runner/core/function_table.h"
#include "runner/core/value.h"

void F_HttpGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpPostString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpGetFile(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpRequest(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The header text of a map: "key: value" CR LF per entry, in the map's order.
// A "Content-Length" entry's value (atoi) goes to *contentLength (else -1).
// Entries whose key or value holds a line break are left out.
std::string HTTP_BuildHeaderText(int32_t mapIndex, int32_t* contentLength);
