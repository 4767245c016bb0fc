// Purchase records: conversions from the store's JSON objects and to and
// from script maps.
#include <json-c/json.h>

#include <cstdio>
#include <cstring>

#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/services/iap.h"

namespace {

// Builds a temporary string value, so each key made here has to be given back with RValue_Release,
// as Lookup does.
RValue Key(const char* key) {
  RValue k = MakeUndefined();
  RValue_SetString(&k, key);
  return k;
}

// A map's value for a key, null when the map or the key is missing.
const RValue* Lookup(int32_t map, const char* key) {
  CDS_Map* m = DsGetMap(map);
  if (!m) return nullptr;
  RValue k = Key(key);
  // The key serves only the search and is released before the return. The result is the pointer
  // Find gave and not a copy, so read it before the map changes.
  const RValue* v = m->Find(&k);
  RValue_Release(&k);
  return v;
}

// The text of a string value that holds one.
const char* TextOf(const RValue* v) {
  // No conversion takes place: a number stored under a text key yields null here, just like a
  // missing key.
  if (!v || v->Kind() != KIND_STRING) return nullptr;
  return RValue_GetText(v);
}

// Without a usable text the field keeps its old value, so a map that holds only some keys updates
// only those fields.
void SetFromMap(OptText& field, int32_t map, const char* key) {
  if (const char* t = TextOf(Lookup(map, key))) field = t;
}

void AddText(int32_t map, const char* key, const OptText& text) {
  DsMapAddString(map, key, text ? text->c_str() : nullptr);
}

}  // namespace

// Absence is copied too: if the other product has no title, this one loses its title.
void IAPProduct::Assign(const IAPProduct& other) {
  id = other.id;
  title = other.title;
  description = other.description;
  price = other.price;
  type = other.type;
}

// Values that aren't strings are skipped, so a price given as a JSON number leaves the old price.
// Keys that don't occur leave their fields alone.
void ProductFromJson(IAPProduct& product, json_object* json) {
  if (!json || !json_object_is_type(json, json_type_object)) return;
  json_object_object_foreach(json, key, value) {
    if (!value || !json_object_is_type(value, json_type_string)) continue;
    const char* text = json_object_get_string(value);
    if (std::strcmp(key, "productId") == 0) product.id = text;
    else if (std::strcmp(key, "title") == 0) product.title = text;
    else if (std::strcmp(key, "price") == 0) product.price = text;
    else if (std::strcmp(key, "description") == 0) product.description = text;
    else if (std::strcmp(key, "type") == 0) product.type = text;
  }
}

int32_t PurchaseFromJson(IAPPurchase& purchase, json_object* json) {
  int32_t index = -1;
  if (!json || !json_object_is_type(json, json_type_object)) return index;
  json_object_object_foreach(json, key, value) {
    // json-c represents a JSON null as a null pointer, so "orderId": null keeps the earlier order.
    // Other kinds are converted by the getters instead of skipped.
    if (!value) continue;
    const std::string k = key;
    if (k == "orderId") purchase.order = json_object_get_string(value);
    else if (k == "productId") purchase.product = json_object_get_string(value);
    else if (k == "purchaseState") purchase.status = json_object_get_int(value);
    else if (k == "response") purchase.response = json_object_get_int(value);
    else if (k == "purchaseTime")
      purchase.time = static_cast<int32_t>(static_cast<int64_t>(json_object_get_double(value)));
    else if (k == "purchaseToken") purchase.token = json_object_get_string(value);
    else if (k == "developerPayload") purchase.payload = json_object_get_string(value);
    else if (k == "receipt") purchase.receipt = json_object_get_string(value);
    else if (k == "purchaseIndex") index = json_object_get_int(value);
  }
  return index;
}

// Drops whatever the map held. The id key is written even when absent, the other texts only when
// present.
void ProductToMap(const IAPProduct& product, int32_t map) {
  DsMapClear(map);
  AddText(map, "id", product.id);
  if (product.title) AddText(map, "title", product.title);
  if (product.description) AddText(map, "description", product.description);
  if (product.price) AddText(map, "price", product.price);
  if (product.type) AddText(map, "type", product.type);
  DsMapAddReal(map, "verified", product.verified ? 1 : 0);
}

void ProductFromMap(IAPProduct& product, int32_t map) {
  SetFromMap(product.id, map, "id");
  SetFromMap(product.title, map, "title");
  SetFromMap(product.description, map, "description");
  if (const RValue* price = Lookup(map, "price")) {
    if (price->Kind() == KIND_REAL) {
      // The longest finite double in this format takes 313 characters, so it fits. A price of 4.5
      // becomes "4.50".
      char text[512];
      std::snprintf(text, sizeof text, "%.2f", price->real);
      product.price = text;
    } else if (const char* t = TextOf(price)) {
      product.price = t;
    }
  }
  // "itemType" counts only when "type" is missing or isn't a string.
  if (const char* t = TextOf(Lookup(map, "type"))) product.type = t;
  else SetFromMap(product.type, map, "itemType");
}

// Unlike ProductToMap, this adds every key, whether or not its text is present.
void PurchaseToMap(const IAPPurchase& purchase, int32_t map) {
  DsMapClear(map);
  AddText(map, "product", purchase.product);
  AddText(map, "order", purchase.order);
  AddText(map, "receipt", purchase.receipt);
  AddText(map, "payload", purchase.payload);
  AddText(map, "token", purchase.token);
  DsMapAddReal(map, "status", purchase.status);
  DsMapAddReal(map, "time", purchase.time);
  DsMapAddReal(map, "response", purchase.response);
}

void IAP_MapFindValue(RValue* result, int32_t map, const char* key) {
  // Releases the caller's old value first, so result must already hold a valid RValue.
  RValue_Release(result);
  *result = MakeUndefined();
  if (const RValue* v = Lookup(map, key)) RValue_Copy(result, v);
}
