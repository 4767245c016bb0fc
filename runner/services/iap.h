// The in-app purchase bridge: the product and purchase tables with the store
// status, the requests sent to the store back end (run, deferred or refused
// by the status), the store's replies turned into purchase events, and the
// iap_* built-ins. The back end of this platform reports the store
// unavailable at activation and answers nothing else.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/core/value.h"

struct json_object;
class CDS_Map;

using OptText = std::optional<std::string>;

struct IAPProduct {
  OptText id, title, description, price, type;
  bool verified = false;
  // The five texts of another product (the verified flag is kept).
  void Assign(const IAPProduct& other);
};

struct IAPPurchase {
  OptText order, product, receipt, token, payload;
  int32_t response = 0;
  int32_t time = 0;
  int32_t status = -2;  // 0: purchased
  void Assign(const IAPPurchase& other) { *this = other; }
};

// ---- conversions between store JSON, records and script maps ----
void ProductFromJson(IAPProduct& product, json_object* json);
// Returns the object's "purchaseIndex", -1 without one.
int32_t PurchaseFromJson(IAPPurchase& purchase, json_object* json);
void ProductToMap(const IAPProduct& product, int32_t map);
void ProductFromMap(IAPProduct& product, int32_t map);
void PurchaseToMap(const IAPPurchase& purchase, int32_t map);
// The value of a key in a script map (undefined when missing).
void IAP_MapFindValue(RValue* result, int32_t map, const char* key);

// ---- tables and requests ----
enum IAPStatus : int32_t {
  kIapNotActivated = -2,
  kIapUnavailable = -1,
  kIapLoading = 0,
  kIapAvailable = 1,
  kIapBusy = 2,
  kIapRestoring = 3,
};
int32_t IAP_StoreStatus();
void IAP_SetStoreStatus(int32_t status);

const std::vector<std::unique_ptr<IAPProduct>>& IAP_Products();
const std::vector<std::unique_ptr<IAPPurchase>>& IAP_Purchases();  // empty slots are null

// A detached request or event map from (key, real, text) triples: a key gets
// the text when it is not null, else the real.
struct IAPField {
  const char* key;
  double real;
  const char* text;
};
std::unique_ptr<CDS_Map> IAP_BuildMap(std::initializer_list<IAPField> fields);

void IAP_SubmitRequest(std::unique_ptr<CDS_Map> request, bool activate);
void IAP_ExecuteRequest(std::unique_ptr<CDS_Map> request);
int32_t IAP_DeferredCount();

int32_t IAP_FindProduct(const RValue& value);
int32_t IAP_FindPurchase(const RValue& value);
int32_t IAP_FindPurchasedProduct(const char* productId);
int32_t IAP_NewPurchase();
void IAP_InvalidatePurchase(const char* productId, const char* token);
void IAP_AddProductsFromList(int32_t list);
void IAP_AddProductsFromJson(const char* text);

// The store back end of this platform.
int32_t IAP_StoreActivate();
void IAP_StorePurchase(const char* product, const char* payload, int32_t purchaseIndex);
void IAP_StoreConsume(const char* product);
void IAP_StoreProductDetails(const char* product);
void IAP_StoreRestore();

// ---- store events ----
// Queues an event map (a back end may post from any thread). A "json" key
// carries an owned parsed object as a pointer value.
void IAP_PostEvent(std::unique_ptr<CDS_Map> event);
void IAP_PostStatusEvent(int32_t status);
// Handles one event map in place (tables, status, the keys scripts see).
void IAP_DispatchEvent(int32_t map);
// Takes every queued event, handles it and raises the purchase event
// (Other 66) with iap_data naming its map; the map is destroyed after.
void IAP_ProcessEvents();
// Raises the purchase event for a handled map (installed by the world; tests).
void IAP_SetEventRunner(void (*run)(int32_t map));

// Registers the iap_* built-ins.
void InitIAPFunctions();
// Empties the tables, queues and status (a new run; tests).
void IAP_Reset();
