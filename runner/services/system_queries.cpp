// Opening web addresses with the desktop's browser, and the system queries
// behind the service group's built-ins and read-only variables.
#include <cctype>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "platform/system_info.h"
#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/core/variables.h"
#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/gfx/device.h"
#include "runner/services/service_routines.h"
#include "runner/services/system_queries.h"
#include "runner/services/services_lifetime.h"
#include "runner/shell/error_report.h"
#include "runner/files/paths.h"

namespace {


// Language codes the runner reports; any other language gives "--".
constexpr std::string_view kLanguages[] = {
    "af", "sq", "gsw", "am",  "ar",  "hy",  "as",  "az", "ba",  "eu", "be", "bn",  "br",  "bg",  "ku", "chr", "ca",
    "zh", "co", "hr",  "cs",  "da",  "prs", "dv",  "nl", "en",  "et", "fo", "fil", "fi",  "fr",  "fy", "gl",  "ka",
    "de", "el", "kl",  "gu",  "ha",  "haw", "he",  "hi", "hu",  "is", "ig", "id",  "iu",  "ga",  "xh", "zu",  "it",
    "ja", "kn", "kk",  "kh",  "qut", "rw",  "kok", "ko", "ky",  "lo", "lv", "lt",  "dsb", "lb",  "mk", "ms",  "ml",
    "mt", "mi", "arn", "mr",  "moh", "mn",  "ne",  "no", "oc",  "or", "ps", "pl",  "pt",  "ff",  "pa", "quz", "ro",
    "rm", "ru", "sah", "smn", "sa",  "nso", "tn",  "si", "sk",  "sl", "es", "sw",  "sv",  "syr", "tg", "tzm", "ta",
    "tt", "te", "th",  "bo",  "ti",  "tr",  "tk",  "uk", "hsb", "ur", "ug", "uz",  "vi",  "cy",  "wo", "ii",  "yo"};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// "ll_CC.codeset@modifier": the language part and the country part.
std::string_view LocalePart(std::string_view locale, bool country) {
  // For "da_DK.UTF-8@euro" the cut falls at 5, leaving "da_DK", which splits into "da" and "DK". A
  // missing mark gives npos, which substr reads as the whole rest, so a bare "da" is its own
  // language part and has an empty country. The returned view points into the caller's text and
  // must not outlive it.
  const size_t end = locale.find_first_of(".@");
  std::string_view base = locale.substr(0, end);
  const size_t underscore = base.find('_');
  if (!country) return base.substr(0, underscore);
  return underscore == std::string_view::npos ? std::string_view() : base.substr(underscore + 1);
}

// Shared by url_open and its two longer forms.
void OpenUrl(RValue* result, int argc, RValue* args) {
  *result = MakeReal(0);
  if (argc != 1) return Error_Show_Action("Illegal argument count", false);
  // The type is checked before the text is fetched, so a number is reported as an error and not
  // turned into an address.
  if (args[0].Kind() != KIND_STRING) return Error_Show_Action("Illegal argument type", false);
  const char* text = VXGetString(args, 0);
  const std::string_view url = text ? text : "";
  const size_t colon = url.find(':');
  // A colon at index 1 follows a single letter, as in "c:\notes.txt", so it is taken as a drive
  // and not as a protocol.
  if (colon == std::string_view::npos || colon == 1) {
    // A file name. Files are never handed to the desktop: the save area holds
    // files other players sent, and opening one could run it.
    if (LoadSave_SaveFileExists(url) || LoadSave_BundleFileExists(url)) {
      return Error_Show_Action("file URI protocol not support.", false);
    }
    return Error_Show_Action(
        "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included file.",
        false);
  }
  if (StartsWithNoCase(url, "file:/")) return Error_Show_Action("file URI protocol not support.", false);
  *result = MakeReal(OS_OpenURL(text));
}

// The read-only variables: each reads its value when asked.
template <double (*Value)()>
bool ReadOnly(CInstance*, int32_t, RValue* out) {
  *out = MakeReal(Value());
  return true;
}
// Wraps the integer-returning OS_GetType, since ReadOnly takes a function that returns double.
double OsType() { return OS_GetType(); }
double NoDeviceOrBrowser() { return -1; }  // os_device and os_browser
// Falls back to 640 by 480, here and in BrowserHeight, while no positive client size is known, so
// scripts that divide by it do not meet a zero.
double BrowserWidth() { return g_GfxProcess.clientWidth > 0 ? g_GfxProcess.clientWidth : 640; }
double BrowserHeight() { return g_GfxProcess.clientHeight > 0 ? g_GfxProcess.clientHeight : 480; }

}  // namespace

// Backslashes are converted first so that the slash search sees mixed runs such as "/\" as well.
std::string OS_NormaliseUrl(std::string_view url) {
  std::string out(url);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  size_t at = out.find("//");
  while (at != std::string::npos) {
    // The test for position 0 has to come first, as there is no character before it to look at.
    if (at == 0 || out[at - 1] != ':') {
      out.erase(at, 1);
      // Searching again from the same place shortens longer runs step by step: "c///d" becomes
      // "c//d", then "c/d".
      at = out.find("//", at);
    } else {
      at = out.find("//", at + 1);
    }
  }
  return out;
}

double OS_OpenURL(const char* url) {
  const std::string address = OS_NormaliseUrl(url ? url : "");
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://")) {
    g_Console.debug->Output("OpenURL: only http and https addresses are opened.\n");
    Error_Show_Action("Could not launch openUrl", false);
    return 1;
  }
  // A launcher set through Services_SetUrlLauncher takes precedence; with null the desktop's own
  // is used.
  const UrlLauncher open = g_ServicesProcess.launcher ? g_ServicesProcess.launcher : platform::OpenWithDesktop;
  if (!open(address)) {
    // The desktop has no browser launcher (xdg-open): not a fault of the
    // script, which learns of it from the result.
    g_Console.debug->Output(
        "Could not launch openUrl: the desktop's browser could not be started (is xdg-open installed?)\n");
    return 1;
  }
  return 0;
}

void Services_SetUrlLauncher(UrlLauncher launcher) { g_ServicesProcess.launcher = launcher; }

double OS_GetVersion() {
  unsigned major = 0, minor = 0;
  if (!platform::KernelVersion(&major, &minor)) return -1;
  // Kernel 5.15 gives 5 x 65536 + 15 = 327695. The product is computed in double, so a large major
  // number cannot wrap as it could in unsigned arithmetic.
  return static_cast<double>(major) * 65536.0 + minor;
}

std::string OS_GetLanguage() {
  const std::string locale = platform::UserLocaleName();
  std::string language(LocalePart(locale, false));
  // The codes in kLanguages are lower case and compared exactly, so the language has to be lowered
  // first. "en_US.UTF-8" gives "en", while the plain "C" locale becomes "c", is not listed and
  // ends as "--".
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view code : kLanguages) {
    if (code == language) return language;
  }
  return "--";
}

// The view from LocalePart is copied into a string within the same expression, while the locale
// name it points into still exists.
std::string OS_GetRegion() { return std::string(LocalePart(platform::UserLocaleName(), true)); }

double Display_GetDPIX() {
  float x = 0, y = 0;
  // A failed query and a reported value of zero or less both fall back to 96, so the result is
  // always positive.
  return platform::DisplayDpi(&x, &y) && x > 0 ? x : 96.0;
}
double Display_GetDPIY() {
  float x = 0, y = 0;
  return platform::DisplayDpi(&x, &y) && y > 0 ? y : 96.0;
}

int32_t OS_GetVideoAdapterInfo() {
  const int32_t map = CreateDsMap(0);
  CDS_Map* m = DsGetMap(map);
  // If the new map cannot be looked up, the loop is skipped and the id is still returned. The keys
  // carry the adapter's index, such as "video_adapter_0_name", so several adapters share one map.
  for (uint32_t i = 0; m && i < g_GfxProcess.adapterCount; ++i) {
    const AdapterRecord& a = g_GfxProcess.adapters[i];
    std::string deviceName;
    // Narrows the 16-bit name to plain ASCII, at most 511 characters. Every unit from 0x80 up
    // becomes one '?', so a character stored as a surrogate pair shows as two.
    for (const char16_t* c = a.deviceName; *c && deviceName.size() < 511; ++c) {
      deviceName += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    const std::string prefix = "video_adapter_" + std::to_string(i) + "_";
    m->AddText((prefix + "name").c_str(), 0, a.description);
    m->AddText((prefix + "device_name").c_str(), 0, deviceName.c_str());
    // The driver does not report a version or a device identifier here.
    m->AddText((prefix + "driver_version_high").c_str(), 0, nullptr);
    m->AddText((prefix + "driver_version_low").c_str(), 0, nullptr);
    m->AddText((prefix + "device_identifier").c_str(), 0, "{00000000-0000-0000-0000-000000000000}");
  }
  return map;
}

BUILTIN_ROUTINE(F_UrlOpen) { OpenUrl(result, argc, args); }
// Extra arguments are accepted and ignored: 3 arguments are passed on as 1. A count of 0 stays 0,
// so OpenUrl still reports the missing address.
BUILTIN_ROUTINE(F_UrlOpenExt) { OpenUrl(result, argc >= 1 ? 1 : argc, args); }
const char* UrlGetDomain(binder::Unread<1>) { return "localhost"; }

void Services_RegisterOsVariables() {
  Variable_BuiltIn_Add("os_type", ReadOnly<OsType>, nullptr);
  Variable_BuiltIn_Add("os_device", ReadOnly<NoDeviceOrBrowser>, nullptr);
  Variable_BuiltIn_Add("os_version", ReadOnly<OS_GetVersion>, nullptr);
  Variable_BuiltIn_Add("os_browser", ReadOnly<NoDeviceOrBrowser>, nullptr);
  Variable_BuiltIn_Add("browser_width", ReadOnly<BrowserWidth>, nullptr);
  Variable_BuiltIn_Add("browser_height", ReadOnly<BrowserHeight>, nullptr);
}
