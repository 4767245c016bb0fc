// The in-app purchase bridge: tables, store requests, store events and the
// iap_* built-ins.
#include "runner/services/iap.h"

#include <json-c/json.h>

#include <cmath>
#include <deque>
#include <mutex>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/thread.h"
#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/data/json.h"
#include "runner/net/net_hooks.h"
#include "runner/services/services_lifetime.h"
#include "runner/shell/error_report.h"
#include "runner/world/instance_vars.h"
#include "runner/world/world_lifetime.h"

namespace {

constexpr int32_t kAsyncEventPurchase = 66;


void RunPurchaseEvent(int32_t) { Net_RunAsyncEvent(kAsyncEventPurchase, false); }

RValue Key(const char* key) {
  RValue k = MakeUndefined();
  RValue_SetString(&k, key);
  return k;
}
const RValue* Find(CDS_Map* map, const char* key) {
  RValue k = Key(key);
  const RValue* v = map->Find(&k);
  RValue_Release(&k);
  return v;
}
const char* TextIn(CDS_Map* map, const char* key) {
  const RValue* v = Find(map, key);
  return v && v->Kind() == KIND_STRING ? RValue_GetText(v) : nullptr;
}
double RealIn(CDS_Map* map, const char* key, double fallback) {
  const RValue* v = Find(map, key);
  return v && v->Kind() == KIND_REAL ? v->real : fallback;
}
bool SameText(const OptText& field, const char* text) { return field && text && *field == text; }

void AddKey(CDS_Map* map, const char* key, double real, const char* text) {
  RValue k = Key(key);
  RValue v = MakeReal(real);
  if (text) RValue_SetString(&v, text);
  map->Add(&k, &v);
  RValue_Release(&k);
  RValue_Release(&v);
}

// Takes the parsed reply out of an event map; the caller owns it.
json_object* TakeJson(CDS_Map* map) {
  RValue k = Key("json");
  json_object* json = nullptr;
  if (RValue* v = map->Find(&k); v && v->Kind() == KIND_PTR) json = static_cast<json_object*>(v->ptr);
  map->Delete(&k);
  RValue_Release(&k);
  return json;
}

void RunOneDeferred() {
  if (g_ServicesGame.deferred.empty()) return;
  std::unique_ptr<CDS_Map> request = std::move(g_ServicesGame.deferred.front());
  g_ServicesGame.deferred.pop_front();
  g_Console.output->Output("BILLING: Executing deferred request=%d\n",
                           static_cast<int32_t>(RealIn(request.get(), "type", -1)));
  IAP_ExecuteRequest(std::move(request));
}
void Available() {
  g_ServicesGame.storeStatus = kIapAvailable;
  RunOneDeferred();
}

void HandleProductEvent(CDS_Map* map) {
  json_object* json = TakeJson(map);
  IAPProduct temp;
  ProductFromJson(temp, json);
  int32_t index = -1;
  if (temp.id) {
    RValue id = Key(temp.id->c_str());
    index = IAP_FindProduct(id);
    RValue_Release(&id);
    if (index < 0) {
      g_ServicesGame.products.push_back(std::make_unique<IAPProduct>());
      index = static_cast<int32_t>(g_ServicesGame.products.size()) - 1;
    }
    g_ServicesGame.products[static_cast<size_t>(index)]->Assign(temp);
    g_ServicesGame.products[static_cast<size_t>(index)]->verified = true;
  }
  AddKey(map, "product", 0, temp.id ? temp.id->c_str() : nullptr);
  AddKey(map, "index", index, nullptr);
  json_object_put(json);
}

void HandlePurchaseEvent(CDS_Map* map) {
  json_object* json = TakeJson(map);
  IAPPurchase temp;
  int32_t index = PurchaseFromJson(temp, json);
  if (temp.product) {
    const bool named = index >= 0 && index < static_cast<int32_t>(g_ServicesGame.purchases.size()) &&
                       g_ServicesGame.purchases[static_cast<size_t>(index)] &&
                       SameText(g_ServicesGame.purchases[static_cast<size_t>(index)]->product, temp.product->c_str());
    if (!named) {
      index = -1;
      if (temp.order) {
        RValue order = Key(temp.order->c_str());
        index = IAP_FindPurchase(order);
        RValue_Release(&order);
      }
      if (index < 0) index = IAP_FindPurchasedProduct(temp.product->c_str());
      if (index < 0) index = IAP_NewPurchase();
    }
    g_ServicesGame.purchases[static_cast<size_t>(index)]->Assign(temp);
  }
  AddKey(map, "index", index, nullptr);
  AddKey(map, "response", temp.response, nullptr);
  json_object_put(json);
}

void HandleConsumeEvent(CDS_Map* map) {
  json_object* json = TakeJson(map);
  OptText product, token;
  bool consumed = false;
  if (json && json_object_is_type(json, json_type_object)) {
    json_object_object_foreach(json, key, value) {
      if (!value) continue;
      const std::string k = key;
      if (k == "productId") product = json_object_get_string(value);
      else if (k == "token") token = json_object_get_string(value);
      else if (k == "consumed") consumed = std::string(json_object_get_string(value)) == "true";
    }
  }
  if (product && consumed) {
    g_Console.output->Output("BILLING(R): Product %s has been consumed\n", product->c_str());
    IAP_InvalidatePurchase(product->c_str(), token ? token->c_str() : nullptr);
  }
  AddKey(map, "product", 0, product ? product->c_str() : nullptr);
  AddKey(map, "consumed", consumed ? 1 : 0, nullptr);
  json_object_put(json);
}

int32_t RoundToInt(double d) { return static_cast<int32_t>(std::nearbyint(d)); }

}  // namespace

// ---- tables ----
int32_t IAP_StoreStatus() { return g_ServicesGame.storeStatus; }
void IAP_SetStoreStatus(int32_t status) { g_ServicesGame.storeStatus = status; }
const std::vector<std::unique_ptr<IAPProduct>>& IAP_Products() { return g_ServicesGame.products; }
const std::vector<std::unique_ptr<IAPPurchase>>& IAP_Purchases() { return g_ServicesGame.purchases; }
int32_t IAP_DeferredCount() { return static_cast<int32_t>(g_ServicesGame.deferred.size()); }

std::unique_ptr<CDS_Map> IAP_BuildMap(std::initializer_list<IAPField> fields) {
  // The default 4096 buckets of every map the runner makes: a script walking
  // the event map meets its keys in their order.
  auto map = std::make_unique<CDS_Map>();
  for (const IAPField& f : fields) AddKey(map.get(), f.key, f.real, f.text);
  return map;
}

int32_t IAP_FindProduct(const RValue& value) {
  if (value.Kind() == KIND_REAL) {
    const int32_t index = VXGetInt32(&value, 0);
    return index >= 0 && index < static_cast<int32_t>(g_ServicesGame.products.size()) ? index : -1;
  }
  if (value.Kind() != KIND_STRING) return -1;
  const char* text = RValue_GetText(&value);
  for (size_t i = 0; i < g_ServicesGame.products.size(); ++i) {
    if (SameText(g_ServicesGame.products[i]->id, text)) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t IAP_FindPurchase(const RValue& value) {
  if (value.Kind() == KIND_REAL) return VXGetInt32(&value, 0);
  if (value.Kind() != KIND_STRING) return -1;
  const char* text = RValue_GetText(&value);
  for (size_t i = 0; i < g_ServicesGame.purchases.size(); ++i) {
    if (g_ServicesGame.purchases[i] && SameText(g_ServicesGame.purchases[i]->order, text))
      return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t IAP_FindPurchasedProduct(const char* productId) {
  for (size_t i = 0; i < g_ServicesGame.purchases.size(); ++i) {
    const IAPPurchase* p = g_ServicesGame.purchases[i].get();
    if (p && p->status == 0 && SameText(p->product, productId)) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t IAP_NewPurchase() {
  for (size_t i = 0; i < g_ServicesGame.purchases.size(); ++i) {
    if (!g_ServicesGame.purchases[i]) {
      g_ServicesGame.purchases[i] = std::make_unique<IAPPurchase>();
      return static_cast<int32_t>(i);
    }
  }
  g_ServicesGame.purchases.push_back(std::make_unique<IAPPurchase>());
  return static_cast<int32_t>(g_ServicesGame.purchases.size()) - 1;
}

void IAP_InvalidatePurchase(const char* productId, const char* token) {
  for (size_t i = 0; i < g_ServicesGame.purchases.size(); ++i) {
    const IAPPurchase* p = g_ServicesGame.purchases[i].get();
    if (!p || !SameText(p->product, productId) || !SameText(p->token, token)) continue;
    g_Console.output->Output("BILLING(R): Invalidating purchase %d\n", static_cast<int32_t>(i));
    g_ServicesGame.purchases[i].reset();
  }
}

void IAP_AddProductsFromList(int32_t list) {
  CDS_List* l = DsLists().Get(list);
  if (!l) return;
  for (int32_t i = 0; i < l->Size(); ++i) {
    const RValue* v = l->GetValue(i);
    const double real = v ? RValue_ToReal(v) : -1;
    if (real < 0) continue;
    auto product = std::make_unique<IAPProduct>();
    ProductFromMap(*product, static_cast<int32_t>(real));
    g_ServicesGame.products.push_back(std::move(product));
  }
}

void IAP_AddProductsFromJson(const char* text) {
  const int32_t top = JSON_DecodeToMap(text ? text : "");
  CDS_Map* map = DsGetMap(top);
  if (!map) return;
  for (const RValue* key = map->FindFirst(); key; key = map->FindNext(key)) {
    auto product = std::make_unique<IAPProduct>();
    if (key->Kind() == KIND_STRING) product->id = RValue_GetText(key);
    const RValue* value = map->Find(key);
    const double nested = value && value->Kind() == KIND_REAL ? value->real : -1;
    if (nested >= 0) ProductFromMap(*product, static_cast<int32_t>(nested));
    g_ServicesGame.products.push_back(std::move(product));
  }
  DsMapClear(top);
  DsMapDestroy(top);
}

// ---- requests ----
void IAP_SubmitRequest(std::unique_ptr<CDS_Map> request, bool activate) {
  switch (g_ServicesGame.storeStatus) {
    case kIapNotActivated:
    case kIapUnavailable:
      if (activate) return IAP_ExecuteRequest(std::move(request));
      g_Console.output->Output("BILLING: Request ignored; Store is not available\n");
      return;
    case kIapLoading:
    case kIapBusy:
      g_Console.output->Output("BILLING: Request deferred, store isn't available right now\n");
      g_ServicesGame.deferred.push_back(std::move(request));
      return;
    case kIapAvailable:
      if (!activate) return IAP_ExecuteRequest(std::move(request));
      g_Console.output->Output("BILLING: Activate request ignored; Store has already loaded\n");
      return;
    default: return;
  }
}

void IAP_ExecuteRequest(std::unique_ptr<CDS_Map> request) {
  CDS_Map* r = request.get();
  const RValue* typeValue = Find(r, "type");
  const int32_t type = typeValue ? VXGetInt32(typeValue, 0) : -1;
  switch (type) {
    case 0:
      g_ServicesGame.storeStatus = kIapLoading;
      IAP_StoreActivate();
      break;
    case 1: {
      g_ServicesGame.storeStatus = kIapBusy;
      const RValue* index = Find(r, "purchaseIndex");
      IAP_StorePurchase(TextIn(r, "product"), TextIn(r, "payload"), index ? VXGetInt32(index, 0) : 0);
      break;
    }
    case 2:
      g_ServicesGame.storeStatus = kIapBusy;
      IAP_StoreConsume(TextIn(r, "product"));
      break;
    case 3:
      g_ServicesGame.storeStatus = kIapBusy;
      IAP_StoreProductDetails(TextIn(r, "product"));
      break;
    case 4:
      g_ServicesGame.storeStatus = kIapRestoring;
      IAP_StoreRestore();
      break;
    default: g_ServicesGame.storeStatus = kIapAvailable; break;
  }
  DsMapDestroy(DsMapNewSlot(request.release()));
}

// ---- the store back end of this platform ----
int32_t IAP_StoreActivate() {
  IAP_PostStatusEvent(-1);
  return 0;
}
void IAP_StorePurchase(const char*, const char*, int32_t) {}
void IAP_StoreConsume(const char*) {}
void IAP_StoreProductDetails(const char*) {}
void IAP_StoreRestore() {}

// ---- events ----
void IAP_PostEvent(std::unique_ptr<CDS_Map> event) {
  if (!g_ServicesProcess.eventLock) g_ServicesProcess.eventLock = new CMutex("comsiapevents");
  g_ServicesProcess.eventLock->Lock();
  g_ServicesGame.storeEvents.push_back(std::move(event));
  g_ServicesProcess.eventLock->Unlock();
}

void IAP_PostStatusEvent(int32_t status) {
  IAP_PostEvent(IAP_BuildMap({{"type", 0, nullptr}, {"status", static_cast<double>(status), nullptr}}));
}

void IAP_DispatchEvent(int32_t index) {
  CDS_Map* map = DsGetMap(index);
  if (!map) return;
  const RValue* typeValue = Find(map, "type");
  if (!typeValue) return;
  switch (RoundToInt(RValue_ToReal(typeValue))) {
    case 0:
      if (RoundToInt(RealIn(map, "status", 0)) != 0) g_ServicesGame.storeStatus = kIapUnavailable;
      else Available();
      break;
    case 1:
      HandleProductEvent(map);
      if (g_ServicesGame.storeStatus != kIapLoading) Available();
      break;
    case 2:
      HandlePurchaseEvent(map);
      if (g_ServicesGame.storeStatus != kIapLoading && g_ServicesGame.storeStatus != kIapRestoring) Available();
      break;
    case 3:
      HandleConsumeEvent(map);
      Available();
      break;
    case 4: Available(); break;
    default: break;
  }
}

void IAP_ProcessEvents() {
  std::deque<std::unique_ptr<CDS_Map>> taken;
  if (g_ServicesProcess.eventLock) {
    g_ServicesProcess.eventLock->Lock();
    taken.swap(g_ServicesGame.storeEvents);
    g_ServicesProcess.eventLock->Unlock();
  }
  for (auto& event : taken) {
    const int32_t index = DsMapNewSlot(event.release());
    IAP_DispatchEvent(index);
    g_WorldGame.iapData = index;
    (g_ServicesProcess.runStoreEvent ? g_ServicesProcess.runStoreEvent : RunPurchaseEvent)(index);
    DsMapDestroy(index);
  }
}

void IAP_SetEventRunner(void (*run)(int32_t)) { g_ServicesProcess.runStoreEvent = run; }

void IAP_Reset() {
  g_ServicesGame.products.clear();
  g_ServicesGame.purchases.clear();
  g_ServicesGame.deferred.clear();
  if (g_ServicesProcess.eventLock) g_ServicesProcess.eventLock->Lock();
  for (auto& e : g_ServicesGame.storeEvents) {
    if (CDS_Map* m = e.get()) json_object_put(TakeJson(m));
  }
  g_ServicesGame.storeEvents.clear();
  if (g_ServicesProcess.eventLock) g_ServicesProcess.eventLock->Unlock();
  g_ServicesGame.storeStatus = kIapNotActivated;
  g_WorldGame.iapData = -1;
}

// ---- built-ins ----
namespace {

RValue ProductIdValue(int32_t index) {
  RValue v = MakeUndefined();
  const IAPProduct& p = *g_ServicesGame.products[static_cast<size_t>(index)];
  RValue_SetString(&v, p.id ? p.id->c_str() : nullptr);
  return v;
}

// The products come as a ds_list of product maps or as JSON text.
void IapActivate(const RValue& products) {
  if (products.Kind() == KIND_REAL) IAP_AddProductsFromList(VXGetInt32(&products, 0));
  else if (products.Kind() == KIND_STRING) IAP_AddProductsFromJson(RValue_GetText(&products));
  IAP_SubmitRequest(IAP_BuildMap({{"type", 0, nullptr}}), true);
}
double IapStatus() { return g_ServicesGame.storeStatus; }
// The payload is read only when it is given; the product's number only for
// the message about a product that does not exist.
BUILTIN_ROUTINE(F_IapAcquire) {
  *result = MakeReal(-1);
  const char* payload = argc > 1 && args[1].Kind() != KIND_UNDEFINED ? VXGetString(args, 1) : nullptr;
  const int32_t product = argc > 0 ? IAP_FindProduct(args[0]) : -1;
  if (product < 0) {
    const std::string name = argc > 0 && args[0].Kind() == KIND_STRING ? RValue_GetText(&args[0])
                             : argc > 0 && args[0].Kind() == KIND_REAL ? std::to_string(VXGetInt32(args, 0))
                                                                       : std::string();
    g_Console.output->Output("BILLING(R): Error, product %s does not exist\n", name.c_str());
    return;
  }
  const OptText id = g_ServicesGame.products[static_cast<size_t>(product)]->id;
  const int32_t purchase = IAP_NewPurchase();
  g_ServicesGame.purchases[static_cast<size_t>(purchase)]->product = id;
  IAP_SubmitRequest(IAP_BuildMap({{"type", 1, nullptr},
                                  {"product", 0, id ? id->c_str() : nullptr},
                                  {"payload", 0, payload},
                                  {"purchaseIndex", static_cast<double>(purchase), nullptr}}),
                    false);
  *result = MakeReal(purchase);
}
void IapConsume(const RValue& which) {
  const int32_t product = IAP_FindProduct(which);
  if (product < 0) return g_Console.output->Output("BILLING(R): Error, product %d does not exist\n", product);
  const OptText& id = g_ServicesGame.products[static_cast<size_t>(product)]->id;
  IAP_SubmitRequest(IAP_BuildMap({{"type", 2, nullptr}, {"product", 0, id ? id->c_str() : nullptr}}), false);
}
bool IapIsPurchased(const RValue& product) {
  const char* id = product.Kind() == KIND_STRING ? RValue_GetText(&product) : nullptr;
  return id && IAP_FindPurchasedProduct(id) >= 0;
}
void IapEnumerateProducts(int32_t index) {
  CDS_List* list = DsLists().Get(index);
  if (!list) return Error_Show_Action("Data structure with index does not exist.", false);
  for (size_t i = 0; i < g_ServicesGame.products.size(); ++i) {
    RValue v = ProductIdValue(static_cast<int32_t>(i));
    list->Add(&v);
    RValue_Release(&v);
  }
}
void IapRestoreAll() { IAP_SubmitRequest(IAP_BuildMap({{"type", 4, nullptr}}), false); }
// The map is read only for a product that exists.
BUILTIN_ROUTINE(F_IapProductDetails) {
  *result = MakeReal(0);
  const int32_t product = argc > 0 ? IAP_FindProduct(args[0]) : -1;
  if (product < 0) return;
  const IAPProduct& p = *g_ServicesGame.products[static_cast<size_t>(product)];
  if (!p.verified) {
    IAP_SubmitRequest(IAP_BuildMap({{"type", 3, nullptr}, {"product", 0, p.id ? p.id->c_str() : nullptr}}), false);
  }
  ProductToMap(p, VXGetInt32(args, 1));
  *result = MakeReal(1);
}
// The map is read only for a purchase that exists.
BUILTIN_ROUTINE(F_IapPurchaseDetails) {
  *result = MakeReal(0);
  const int32_t index = argc > 0 ? IAP_FindPurchase(args[0]) : -1;
  if (index < 0 || index >= static_cast<int32_t>(g_ServicesGame.purchases.size()) ||
      !g_ServicesGame.purchases[static_cast<size_t>(index)])
    return;
  PurchaseToMap(*g_ServicesGame.purchases[static_cast<size_t>(index)], RoundToInt(VXGetReal(args, 1)));
  *result = MakeReal(1);
}
// The store's old routines, which read none of their arguments.
template <class... P>
void IapDeprecated(P...) {
  Error_Show_Action("IAP routine has been deprecated", true);
}

using binder::Bind;
using binder::Raw;
using binder::Unread;
const binder::BuiltinEntry kIap[] = {
    Bind<IapActivate>("iap_activate"),
    Bind<IapStatus>("iap_status"),
    Raw("iap_acquire", F_IapAcquire, 2),
    Bind<IapConsume>("iap_consume"),
    Bind<IapIsPurchased>("iap_is_purchased"),
    Bind<IapEnumerateProducts>("iap_enumerate_products"),
    Bind<IapRestoreAll>("iap_restore_all"),
    Raw("iap_product_details", F_IapProductDetails, 2),
    Raw("iap_purchase_details", F_IapPurchaseDetails, 2),
    Bind<IapStatus>("iap_store_status"),
    Bind<IapDeprecated<>>("iap_event_queue"),
    Bind<IapDeprecated<Unread<>>>("iap_product_status"),
    Bind<IapDeprecated<Unread<>>>("iap_is_downloaded"),
    Bind<IapDeprecated<Unread<2>>>("iap_product_files"),
    Bind<IapDeprecated<>>("iap_files_purchased"),
};

}  // namespace

void InitIAPFunctions() {
  if (!g_ServicesProcess.eventLock) g_ServicesProcess.eventLock = new CMutex("comsiapevents");
  Builtin_Register(kIap);
}
