#include "runner/data/json.h"

#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <memory>

#include "runner/core/args.h"
#include "runner/data/ds.h"

namespace {

// Nesting deeper than this is cut (a structure that holds itself would never end).
constexpr int kMaxDepth = 64;

struct JsonDeleter {
  void operator()(json_object* j) const { json_object_put(j); }
};
using JsonPtr = std::unique_ptr<json_object, JsonDeleter>;

json_object* FromRValue(const RValue* v, int depth);

json_object* Real(double d) {
  char text[512];
  std::snprintf(text, sizeof text, "%lf", d);
  return json_object_new_double_s(d, text);
}

json_object* FromMap(const CDS_Map& map, int depth) {
  json_object* obj = json_object_new_object();
  map.ForEach([&](const RValue& key, const RValue& value) {
    std::string name;
    if (key.Kind() == KIND_STRING) {
      const char* t = RValue_GetText(&key);
      name = t ? std::string(t, key.str->length) : std::string();
    } else {
      name = std::to_string(static_cast<long long>(key.real));
    }
    json_object_object_add(obj, name.c_str(), FromRValue(&value, depth + 1));
  });
  return obj;
}

json_object* FromList(CDS_List& list, int depth) {
  json_object* arr = json_object_new_array();
  for (int32_t i = 0; i < list.Size(); ++i) json_object_array_add(arr, FromRValue(list.GetValue(i), depth + 1));
  return arr;
}

// Every element of every row, one flat array.
json_object* FromArray(const RValue* v, int depth) {
  json_object* arr = json_object_new_array();
  if (!v->arr) return arr;
  for (int32_t r = 0; r < v->arr->rowCount; ++r) {
    const ArrayRow& row = v->arr->rows[r];
    for (int32_t c = 0; c < row.length; ++c) json_object_array_add(arr, FromRValue(&row.items[c], depth + 1));
  }
  return arr;
}

json_object* FromRValue(const RValue* v, int depth) {
  if (depth > kMaxDepth) return nullptr;
  if (v->Kind() == KIND_REAL && (v->kind & DS_MARKS)) {
    const auto index = static_cast<int32_t>(v->real);
    if (v->kind & DS_MARK_MAP) {
      if (CDS_Map* m = DsMaps().Get(index)) return FromMap(*m, depth);
    } else if (CDS_List* l = DsLists().Get(index)) {
      return FromList(*l, depth);
    }
    return nullptr;
  }
  switch (v->Kind()) {
    case KIND_REAL:
      return Real(v->real);
    case KIND_STRING: {
      const char* t = RValue_GetText(v);
      return json_object_new_string_len(t ? t : "", t ? static_cast<int>(v->str->length) : 0);
    }
    case KIND_PTR: {
      char text[32];
      std::snprintf(text, sizeof text, "%p", v->ptr);
      return json_object_new_string(text);
    }
    case KIND_ARRAY:
      return FromArray(v, depth);
    case KIND_UNDEFINED:
      return json_object_new_object();
    default:
      return nullptr;
  }
}

void ToRValue(json_object* j, RValue* out, bool inList, int depth);

void FillMap(CDS_Map& map, json_object* obj, int depth) {
  json_object_object_foreach(obj, key, member) {
    if (!member) continue;  // null members are left out
    RValue k = MakeUndefined(), v = MakeUndefined();
    RValue_SetString(&k, key);
    ToRValue(member, &v, false, depth + 1);
    map.Add(&k, &v);
    RValue_Release(&k);
    RValue_Release(&v);
  }
}

void ToRValue(json_object* j, RValue* out, bool inList, int depth) {
  *out = MakeReal(0);
  if (!j) return;  // a null element of a list is the real 0
  switch (json_object_get_type(j)) {
    case json_type_boolean:
      *out = MakeReal(json_object_get_boolean(j) ? 1 : 0);
      return;
    case json_type_double:
    case json_type_int:
      *out = MakeReal(json_object_get_double(j));
      return;
    case json_type_string:
      RValue_SetStringLen(out, json_object_get_string(j), static_cast<uint32_t>(json_object_get_string_len(j)));
      return;
    case json_type_object: {
      if (depth > kMaxDepth) return;
      auto* map = new CDS_Map;
      FillMap(*map, j, depth);
      *out = MakeReal(DsMapNewSlot(map));
      out->kind |= DS_MARK_MAP;
      return;
    }
    case json_type_array: {
      if (depth > kMaxDepth) return;
      auto* list = new CDS_List;
      const size_t n = json_object_array_length(j);
      for (size_t i = 0; i < n; ++i) {
        RValue v = MakeUndefined();
        ToRValue(json_object_array_get_idx(j, i), &v, true, depth + 1);
        list->Add(&v);
        RValue_Release(&v);
      }
      *out = MakeReal(DsListNewSlot(list));
      out->kind |= DS_MARK_LIST;
      return;
    }
    default:
      (void)inList;
      return;
  }
}

JsonPtr Parse(const std::string& text) {
  json_tokener* tok = json_tokener_new_ex(kMaxDepth);
  if (!tok) return nullptr;
  json_object* obj = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
  bool complete = json_tokener_get_error(tok) == json_tokener_success;
  json_tokener_free(tok);
  if (!complete) {
    json_object_put(obj);
    return nullptr;
  }
  return JsonPtr(obj);
}

}  // namespace

bool JSON_EncodeMapToText(int32_t map, std::string* out) {
  CDS_Map* m = DsMaps().Get(map);
  if (!m) return false;
  JsonPtr obj(FromMap(*m, 0));
  *out = json_object_to_json_string_ext(obj.get(), JSON_C_TO_STRING_SPACED);
  return true;
}

int32_t JSON_DecodeToMap(const std::string& input) {
  std::string text = input;
  size_t first = text.find_first_not_of(" \t\r\n");
  size_t last = text.find_last_not_of(" \t\r\n");
  const bool object = first != std::string::npos && text[first] == '{' && text[last] == '}';
  if (!object) {
    const bool array = first != std::string::npos && text[first] == '[' && text[last] == ']';
    text = array ? "{ \"default\" : " + text + " }" : "{ \"default\" : \"" + text + "\" }";
  }
  JsonPtr parsed = Parse(text);
  if (!parsed) parsed = Parse("{ \"default\" : \"" + text + "\" }");
  if (!parsed || json_object_get_type(parsed.get()) != json_type_object) return -1;
  auto* map = new CDS_Map;
  FillMap(*map, parsed.get(), 0);
  return DsMapNewSlot(map);
}

void F_JsonEncode(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  std::string text;
  JSON_EncodeMapToText(VXGetInt32(args, 0), &text);
  RValue_SetStringLen(result, text.data(), static_cast<uint32_t>(text.size()));
}

void F_JsonDecode(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  std::string text;
  const char* t = args[0].Kind() == KIND_STRING ? RValue_GetText(&args[0]) : nullptr;
  if (t && *t) {
    text = t;
  } else {
    char buf[512];
    std::snprintf(buf, sizeof buf, "{ \"default\" : \"%.2f\" }", VXGetReal(args, 0));
    text = buf;
  }
  *result = MakeReal(JSON_DecodeToMap(text));
}
