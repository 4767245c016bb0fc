// Uploads of the player's clips and avatar to the game's web site as form
// POSTs, and the match's upload id that every stored name carries.
//
// The upload credentials are settings read from the environment when a
// request is made; they are never kept in script variables and never logged.
// The scheme is a setting too: https unless the player sets http, which works
// but says once that the credentials travel unencrypted. An upload follows
// no redirect, so the credentials reach no host but the one named. The upload id
// comes from the match's host over the network and goes into the form and the
// stored names unescaped, so anything but digits and underscores is refused.
#include <string>

#include "game/common/settings.h"
#include "game/net_core/net_core.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"

namespace game {

namespace {

// The request body the runner keeps for a POST; a larger one is refused.
constexpr int32_t kMaxBodyLength = 131072;

Value UploadUrl(const Value& page) {
  const bool plain = Setting("VELMORANT_UPLOAD_SCHEME", "https").Text() == "http";
  if (plain && !IsSet(Global(g::upload_plain_http_said))) {
    Global(g::upload_plain_http_said) = 1;
    Call(bi::show_debug_message, "Uploads use plain http: the upload credentials travel unencrypted");
  }
  return Value(plain ? "http://" : "https://") + Global(g::website_stripped) + "/" + page;
}

// Loads `file`, encodes it into `field` after `fields` and posts it to `page`:
// the request id, or -1 when the file is missing, the upload id is unsafe or
// the body would not fit the request.
Value PostFile(const Value& file, const Value& storedName, const Value& fields, const char* field, const Value& page) {
  if (!IsSet(Call(bi::file_exists, file))) return -1;
  if (!IsSafeFileId(Global(g::http_file_id))) {
    Call(bi::show_debug_message, "Upload refused: the match's upload id is not valid");
    return -1;
  }
  Value buffer = Call(bi::buffer_load, file);
  if (!(buffer > -1)) return -1;
  // Every value of the form is escaped: a credential with "&" or "=" stays one value.
  const Value body = "usrname=" + net::QueryValue(Setting("VELMORANT_UPLOAD_USER", "")) +
                     "&passwrd=" + net::QueryValue(Setting("VELMORANT_UPLOAD_PASSWORD", "")) +
                     "&title=upload&name=" + storedName + fields + "&" + field + "=" + URL_Encode_Buffer({buffer});
  Call(bi::buffer_delete, buffer);
  const Value length = Call(bi::string_length, body);
  if (length.Int() > kMaxBodyLength) {
    Call(bi::show_debug_message, "Upload refused: " + file + " is too large to send");
    return -1;
  }

  const Value headers = Call(bi::ds_map_create);
  const Value host = Global(g::website_stripped);
  const std::pair<const char*, Value> entries[] = {
      {"Host", host},
      {"Connection", "keep-alive"},
      {"Content-Length", Call(bi::string, length)},
      {"Authorization", "Basic " + Setting("VELMORANT_UPLOAD_TOKEN", "")},
      {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8"},
      {"User-Agent",
       "Mozilla/5.0 (Windows NT 6.3; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/31.0.1650.57 "
       "Safari/537.36"},
      {"Content-Type", "application/x-www-form-urlencoded"},
      {"Accept-Encoding", "gzip,deflate,sdch"},
      {"Accept-Language", "en-GB,en-US;q=0.8,en;q=0.6"},
  };
  for (const auto& [name, value] : entries) Call(bi::ds_map_add, headers, name, value);
  Value request = net::WebPost(net::Web::kUpload, UploadUrl(page), headers, body);
  Call(bi::ds_map_destroy, headers);
  return request;
}

}  // namespace

bool IsSafeFileId(const Value& id) {
  constexpr size_t kMaxFileIdLength = 32;
  if (!id.IsString()) return false;
  const std::string text = id.Text();
  if (text.empty() || text.size() > kMaxFileIdLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

Value SiteNamePrefix(const Value& owner) {
  return Call(bi::string, Call(bi::ds_list_find_value, Global(g::cl_comp_name), 0)) + "_" +
         Call(bi::string, Global(g::http_file_id)) + "_" + Call(bi::string, owner);
}

// (buffer): Base64 of the whole buffer with "+", "/" and "=" escaped for a
// form field. The buffer's contents and position are left as they were.
GAME_SCRIPT(URL_Encode_Buffer) {
  const Value buffer = args[0];
  const Value size = Call(bi::buffer_get_size, buffer);
  if (!(size > 0)) return "";
  const std::string base64 = Call(bi::buffer_base64_encode, buffer, 0, size).Text();
  std::string encoded;
  encoded.reserve(base64.size() + base64.size() / 2);
  for (char c : base64) {
    switch (c) {
      case '=': encoded += "%3D"; break;
      case '/': encoded += "%2F"; break;
      case '+': encoded += "%2B"; break;
      default: encoded += c;
    }
  }
  return encoded;
}

// (): the local date and time as year_month_day_hour_minute_second.
GAME_SCRIPT(HTTP_Generate_File_ID) {
  const Value now = Call(bi::date_current_datetime);
  const bi::Builtin parts[] = {bi::date_get_year, bi::date_get_month,  bi::date_get_day,
                               bi::date_get_hour, bi::date_get_minute, bi::date_get_second};
  Value id = "";
  for (bi::Builtin part : parts) {
    if (part != bi::date_get_year) id = id + "_";
    id = id + Call(bi::string, Call(part, now));
  }
  return id;
}

// (slot number 1-3): the request id of the clip's upload, or -1.
GAME_SCRIPT(HTTP_Upload_Taunt) {
  const Value slotNumber = args[0];
  const Value number = Call(bi::string, slotNumber);
  const Value storedName = net::QueryValue(SiteNamePrefix(Self(v::icomputer))) + "_taunt" + number + "%2Etnt";
  if (!ClipFileFits(TauntClipName(slotNumber))) return -1;
  return PostFile(TauntClipName(slotNumber), storedName, "&taunt_no=" + number, "sound", Global(g::taunts_upload_path));
}

// (): the request id of the avatar's upload, or -1.
GAME_SCRIPT(HTTP_Upload_Avatar) {
  const Value storedName = net::QueryValue(SiteNamePrefix(Self(v::icomputer))) + "_image%2Eavt";
  return PostFile("image.avt", storedName, "", "image", Global(g::avatar_upload_path));
}

}  // namespace game
