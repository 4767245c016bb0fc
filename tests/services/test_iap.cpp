// The purchase bridge: record conversions, the tables and their lookups, the
// request rules by store status, store events and the iap_* built-ins.
#include <json-c/json.h>

#include "runner/services/iap.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/world/instance_vars.h"
#include "runner/world/world_lifetime.h"
#include "tests/services/steam_fixture.h"

namespace {

// One entry is added for a raised event, in the order the events ran, so g_raised[0] is the first
// event since SetUp emptied the vector.
std::vector<EventPairs> g_raised;
// The keys of each raised event's map in the order a script walks them.
std::vector<std::vector<std::string>> g_keyOrder;
// Stands in for the script side of an event. It must read the map while the event is running, and
// it also records g_WorldGame.iapData at that moment under the made-up key "<iap_data>", because
// the global is back at -1 outside an event.
void Capture(int32_t map) {
  EventPairs pairs = PairsOf(map);
  pairs["<iap_data>"] = std::to_string(g_WorldGame.iapData);
  g_raised.push_back(pairs);
  // The key list is added even when the map can't be found, so that g_keyOrder and g_raised keep
  // matching indices.
  std::vector<std::string>& keys = g_keyOrder.emplace_back();
  if (const CDS_Map* m = DsGetMap(map)) {
    for (const RValue* k = m->FindFirst(); k; k = m->FindNext(k)) keys.push_back(Show(*k));
  }
}

// Gives a test an empty product and purchase table, a function table refilled by InitIAPFunctions,
// and an event runner that records instead of running scripts. Tests drive the bridge through the
// iap_* built-ins or the IAP_* calls, then call IAP_ProcessEvents to have queued events delivered
// to Capture.
class IapTest : public ::testing::Test {
 protected:
  // The state is global and shared by the tests, so it is cleared before use as well as after. The
  // aborting mark matters in particular: the deprecated-name test sets it on purpose.
  void SetUp() override {
    m_output = g_Console.output;
    g_Console.output = &output;
    g_Options.noErrorForm = true;
    Error_ClearAborting();
    Function_Free();
    IAP_Reset();
    InitIAPFunctions();
    IAP_SetEventRunner(Capture);
    g_raised.clear();
    g_keyOrder.clear();
  }
  // The event runner is detached before the tables are reset, and the console pointer goes back
  // last. It must go back, because `output` is a member of this fixture and ends with it.
  void TearDown() override {
    IAP_SetEventRunner(nullptr);
    IAP_Reset();
    Ds_DestroyAll();
    Function_Free();
    Error_ClearAborting();
    g_Console.output = m_output;
  }
  // A script map of product fields.
  static int32_t ProductMap(std::initializer_list<std::pair<const char*, RValue>> fields) {
    const int32_t map = DsMapCreate();
    for (const auto& [key, value] : fields) {
      // Text is stored as a string and any other kind through its real field, so this helper suits
      // numbers and strings.
      if (value.Kind() == KIND_STRING) DsMapAddString(map, key, RValue_GetText(&value));
      else DsMapAddReal(map, key, value.real);
      // The elements of an initializer_list are const, while the release needs a pointer it may
      // change, so a copy is released. The strings made by S() end here and the caller must not
      // use them again.
      RValue copy = value;
      RValue_Release(&copy);
    }
    return map;
  }
  // The numbers may also be map handles, which is how a list of products reaches iap_activate.
  static int32_t ListOf(std::initializer_list<double> values) {
    const int32_t list = DsListCreate();
    for (double v : values) {
      RValue r = MakeReal(v);
      DsLists().Get(list)->Add(&r);
    }
    return list;
  }
  // Queues an event shaped like a store's reply: a numeric type plus the parsed JSON as a pointer
  // under "json". Nothing reaches the tables or Capture until IAP_ProcessEvents runs.
  static void PostJson(int type, const char* json) {
    auto map = IAP_BuildMap({{"type", static_cast<double>(type), nullptr}});
    RValue key = MakeUndefined();
    RValue_SetString(&key, "json");
    // The parsed object travels with the map and isn't put here, unlike the objects in
    // RecordsFromStoreJson, which the test itself gives back.
    RValue value = MakePtr(json_tokener_parse(json));
    map->Add(&key, &value);
    RValue_Release(&key);
    IAP_PostEvent(std::move(map));
  }

  // Collects the console text that tests compare with the expected BILLING lines.
  CaptureConsole output;

 private:
  // The console output that was in place before the test, put back by TearDown.
  tagIConsole* m_output = nullptr;
};

TEST_F(IapTest, ProductsFromMapsAndBackToMaps) {
  IAPProduct p;
  const int32_t real = ProductMap({{"id", S("gold")}, {"price", N(0.5)}, {"itemType", S("consumable")}});
  ProductFromMap(p, real);
  EXPECT_EQ(p.id, "gold");
  // A numeric price becomes text with two decimals, so 0.5 reads "0.50"; the text price further
  // down is kept as written.
  EXPECT_EQ(p.price, "0.50");
  EXPECT_EQ(p.type, "consumable");
  // With both keys present "type" wins over "itemType", which served as the fallback in the first
  // map.
  const int32_t both = ProductMap({{"price", S("1,99 kr")}, {"type", S("durable")}, {"itemType", S("x")}});
  ProductFromMap(p, both);
  EXPECT_EQ(p.price, "1,99 kr");
  EXPECT_EQ(p.type, "durable");
  EXPECT_EQ(p.id, "gold");  // kept: the map supplies none

  IAPProduct onlyId;
  onlyId.id = "gems";
  const int32_t out = ProductMap({{"stale", N(1)}});
  ProductToMap(onlyId, out);
  // The old "stale" key is gone, and fields without a value are left out instead of being written
  // empty. The verified mark is written even when it is false.
  EXPECT_EQ(PairsOf(out), (EventPairs{{"id", "gems"}, {"verified", "0"}}));

  IAPProduct target;
  target.verified = true;
  target.Assign(p);
  // Assign takes over the descriptive fields but leaves the target's verified mark alone: p isn't
  // verified, yet the target still is.
  EXPECT_TRUE(target.verified);
  EXPECT_EQ(target.type, "durable");
}

TEST_F(IapTest, RecordsFromStoreJson) {
  IAPProduct p;
  json_object* product = json_tokener_parse(R"({"productId":"gold","title":"Gold","price":0.99,"type":null})");
  ProductFromJson(p, product);
  EXPECT_EQ(p.id, "gold");
  EXPECT_EQ(p.title, "Gold");
  EXPECT_FALSE(p.price.has_value());  // a numeric price is ignored
  json_object_put(product);

  IAPPurchase u;
  json_object* purchase = json_tokener_parse(R"({"orderId":"o1","productId":"gold","purchaseState":0,
      "purchaseTime":1234.9,"response":7,"purchaseToken":"t"})");
  // The result is the purchase slot named by the reply, and -1 here, where the JSON has no
  // purchaseIndex.
  EXPECT_EQ(PurchaseFromJson(u, purchase), -1);
  EXPECT_EQ(u.order, "o1");
  // The fraction is cut off, not rounded: 1234.9 gives 1234.
  EXPECT_EQ(u.time, 1234);
  EXPECT_EQ(u.status, 0);
  EXPECT_EQ(u.response, 7);
  json_object_put(purchase);

  const int32_t map = DsMapCreate();
  // Unlike a product, an empty purchase writes all its fields. Texts without a value appear as
  // strings with no text, and the status starts at -2.
  PurchaseToMap(IAPPurchase{}, map);
  EXPECT_EQ(PairsOf(map), (EventPairs{{"product", "<no text>"},
                                      {"order", "<no text>"},
                                      {"receipt", "<no text>"},
                                      {"payload", "<no text>"},
                                      {"token", "<no text>"},
                                      {"status", "-2"},
                                      {"time", "0"},
                                      {"response", "0"}}));
}

TEST_F(IapTest, RequestsRunDeferOrAreRefusedByTheStoreStatus) {
  struct Case {
    int32_t status;
    bool activate;
    int32_t statusAfter;
    int32_t deferred;
    const char* line;
  };
  // Columns are the status before, whether the request is an activation, the status after, the
  // number of deferred requests and the console line. Loading and busy defer. Before activation
  // nothing but an activation is let through. An available store refuses another activation and
  // turns busy for other requests, while a restoring store takes the request without changing
  // status.
  const Case cases[] = {
      {kIapNotActivated, true, kIapLoading, 0, ""},
      {kIapNotActivated, false, kIapNotActivated, 0, "BILLING: Request ignored; Store is not available\n"},
      {kIapLoading, true, kIapLoading, 1, "BILLING: Request deferred, store isn't available right now\n"},
      {kIapBusy, false, kIapBusy, 1, "BILLING: Request deferred, store isn't available right now\n"},
      {kIapAvailable, true, kIapAvailable, 0, "BILLING: Activate request ignored; Store has already loaded\n"},
      {kIapAvailable, false, kIapBusy, 0, ""},
      {kIapRestoring, false, kIapRestoring, 0, ""},
  };
  for (const Case& c : cases) {
    // Without the reset, a request deferred by one case would still be counted in the next.
    IAP_Reset();
    output.text.clear();
    IAP_SetStoreStatus(c.status);
    IAP_SubmitRequest(IAP_BuildMap({{"type", c.activate ? 0.0 : 2.0, nullptr}, {"product", 0, "gold"}}), c.activate);
    EXPECT_EQ(IAP_StoreStatus(), c.statusAfter) << c.status << " " << c.activate;
    EXPECT_EQ(IAP_DeferredCount(), c.deferred) << c.status;
    EXPECT_EQ(output.text, c.line) << c.status;
  }
  IAP_SetStoreStatus(kIapAvailable);
  IAP_ExecuteRequest(IAP_BuildMap({{"type", 7, nullptr}}));
  // Run directly, a request of type 7 leaves the store available, whereas type 2 in the table
  // above made it busy.
  EXPECT_EQ(IAP_StoreStatus(), kIapAvailable);
}

TEST_F(IapTest, ActivationOnThisPlatformEndsUnavailable) {
  // The -1 in the middle is no map handle and is skipped, so three entries give two products.
  const int32_t list = ListOf({static_cast<double>(ProductMap({{"id", S("coins")}})), -1,
                               static_cast<double>(ProductMap({{"id", S("gems")}}))});
  EXPECT_EQ(Real("iap_status"), -2);
  Invoke("iap_activate", {N(list)});
  EXPECT_EQ(Real("iap_status"), 0);
  const int32_t ids = DsListCreate();
  Invoke("iap_enumerate_products", {N(ids)});
  ASSERT_EQ(DsLists().Get(ids)->Size(), 2);
  EXPECT_EQ(Show(*DsLists().Get(ids)->GetValue(1)), "gems");

  EXPECT_EQ(g_WorldGame.iapData, -1);
  // The activation only queued its answer: the status reads 0 until this call raises the event,
  // and -1 afterwards.
  IAP_ProcessEvents();
  ASSERT_EQ(g_raised.size(), 1u);
  EXPECT_EQ(g_raised[0].at("type"), "0");
  EXPECT_EQ(g_raised[0].at("status"), "-1");
  EXPECT_EQ(Real("iap_store_status"), -1);

  // Another activation runs again and appends the list again.
  Invoke("iap_activate", {N(list)});
  EXPECT_EQ(IAP_Products().size(), 4u);
  // Purchases are kept even while the store is unavailable.
  EXPECT_EQ(Real("iap_acquire", {S("gems"), S("p")}), 0);
  EXPECT_EQ(Real("iap_acquire", {S("nope"), S("p")}), -1);
  EXPECT_TRUE(output.text.ends_with("BILLING(R): Error, product nope does not exist\n")) << output.text;
  EXPECT_EQ(Real("iap_is_purchased", {S("gems")}), 0);
}

TEST_F(IapTest, ADeferredRequestRunsWhenTheStoreAnswers) {
  // Here the object's key becomes the product id, and a numeric price is kept as text, unlike in
  // ProductFromJson, which ignores it.
  IAP_AddProductsFromJson(R"({"gold":{"title":"Gold","price":0.99}})");
  ASSERT_EQ(IAP_Products().size(), 1u);
  EXPECT_EQ(IAP_Products()[0]->id, "gold");
  EXPECT_EQ(IAP_Products()[0]->price, "0.99");
  IAP_SetStoreStatus(kIapLoading);
  Invoke("iap_acquire", {S("gold"), S("")});
  Invoke("iap_consume", {N(0)});
  EXPECT_EQ(IAP_DeferredCount(), 2);
  // Status 0 makes the store available while the event is processed, and the deferred requests are
  // then tried in order. The first turns the store busy again, which stops the second.
  IAP_PostStatusEvent(0);
  IAP_ProcessEvents();
  EXPECT_EQ(IAP_StoreStatus(), kIapBusy);  // the purchase ran; the consume waits
  EXPECT_EQ(IAP_DeferredCount(), 1);
  EXPECT_TRUE(output.text.ends_with("BILLING: Executing deferred request=1\n"));
}

// The event map is an ordinary map of 4096 buckets, so a script walking it
// meets its keys in that map's order: "type" (bucket 2262) before "status"
// (2787); in 16 buckets the order would be the other way round.
TEST_F(IapTest, TheEventMapWalksLikeEveryRunnerMap) {
  IAP_PostStatusEvent(-1);
  IAP_ProcessEvents();
  ASSERT_EQ(g_keyOrder.size(), 1u);
  EXPECT_EQ(g_keyOrder[0], (std::vector<std::string>{"type", "status"}));
  EXPECT_EQ(IAP_BuildMap({})->BucketCount(), 4096);
}

TEST_F(IapTest, StoreRepliesUpdateTheTablesAndTheScriptsMap) {
  IAP_SetStoreStatus(kIapAvailable);
  // A reply without a productId can't be matched to a product, so its event carries index -1.
  PostJson(1, R"({"title":"No id"})");
  PostJson(1, R"({"productId":"gold","title":"Gold"})");
  // Takes slots 0 and 1, so the purchase reply below has an existing slot to name and the next
  // free one is 2.
  IAP_NewPurchase();
  IAP_NewPurchase();
  PostJson(
      2, R"({"productId":"gold","orderId":"o9","purchaseState":0,"purchaseToken":"t","purchaseIndex":0,"response":3})");
  PostJson(3, R"({"productId":"gold","token":"t","consumed":"false"})");
  IAP_ProcessEvents();
  ASSERT_EQ(g_raised.size(), 4u);
  EXPECT_EQ(g_raised[0].at("index"), "-1");
  EXPECT_EQ(g_raised[0].at("product"), "0");
  // The raw JSON pointer is removed before the event runs, so a script doesn't meet it.
  EXPECT_EQ(g_raised[0].count("json"), 0u);
  EXPECT_EQ(g_raised[1].at("index"), "0");
  EXPECT_TRUE(IAP_Products()[0]->verified);
  // Slot 0 holds no purchase of gold, so a new slot is taken.
  EXPECT_EQ(g_raised[2].at("index"), "2");
  EXPECT_EQ(g_raised[2].at("response"), "3");
  // The store sends this flag as text; "false" arrives in the event as 0.
  EXPECT_EQ(g_raised[3].at("consumed"), "0");
  EXPECT_NE(g_raised[0].at("<iap_data>"), "-1");  // names the event's own map while it runs
  EXPECT_EQ(Real("iap_is_purchased", {S("gold")}), 1);

  const int32_t map = DsMapCreate();
  // A purchase can be found by its order text, here "o9", or by its slot number as below.
  EXPECT_EQ(Real("iap_purchase_details", {S("o9"), N(map)}), 1);
  EXPECT_EQ(PairsOf(map).at("token"), "t");
  PostJson(3, R"({"productId":"gold","token":"t","consumed":"true"})");
  IAP_ProcessEvents();
  EXPECT_TRUE(output.text.find("BILLING(R): Product gold has been consumed\nBILLING(R): Invalidating purchase 2\n") !=
              std::string::npos);
  // An emptied slot and a number past the end give the same result, 0.
  EXPECT_EQ(Real("iap_purchase_details", {N(2), N(map)}), 0);
  EXPECT_EQ(Real("iap_purchase_details", {N(9), N(map)}), 0);
  EXPECT_EQ(IAP_NewPurchase(), 2);  // the emptied slot is reused
}

TEST_F(IapTest, LookupsAndDeprecatedNames) {
  IAP_AddProductsFromJson(R"({"a":{},"b":{}})");
  RValue two = MakeReal(2), one = MakeReal(1);
  // A number is taken as an index from zero: with two products 1 is the last valid one and 2 finds
  // nothing.
  EXPECT_EQ(IAP_FindProduct(two), -1);
  EXPECT_EQ(IAP_FindProduct(one), 1);
  RValue name = MakeUndefined();
  RValue_SetString(&name, "B");
  EXPECT_EQ(IAP_FindProduct(name), -1);  // case-sensitive
  RValue_Release(&name);

  const int32_t map = DsMapCreate();
  EXPECT_EQ(Real("iap_product_details", {S("a"), N(map)}), 1);
  EXPECT_EQ(PairsOf(map).at("verified"), "0");
  EXPECT_EQ(Real("iap_product_details", {S("zzz"), N(map)}), 0);

  Invoke("iap_event_queue");
  // The old name still exists as a function, but calling it stops the script with an error.
  // TearDown clears that state for the next test.
  EXPECT_TRUE(Error_Aborting());
  EXPECT_NE(Error_LastText().find("IAP routine has been deprecated"), std::string::npos);
}

}  // namespace
