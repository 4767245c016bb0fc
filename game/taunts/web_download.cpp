// Requests that fetch other players' clips and avatars from the game's web
// site: an existence query and the downloads into numbered local files.
// Names on the site carry the match's upload id, which comes from the host
// over the network: a request is not made (-1) unless it holds only digits
// and underscores, and computer numbers must be numbers.
#include <cmath>
#include <string>

#include "game/net_core/net_core.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"

namespace game {

namespace {

bool IsSiteName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                       c == '.';
    if (!plain) return false;
  }
  return name.find("..") == std::string::npos;
}

bool IsComputerNumber(const Value& comp) {
  return comp.IsNumber() && comp >= 0 && comp == Value(std::floor(comp.Real()));
}

}  // namespace

// (name on the site, type: 0 clip, 1 avatar): the request id.
GAME_SCRIPT(HTTP_File_Exists) {
  const Value name = args[0];
  if (!name.IsString() || !IsSiteName(name.Text()) || !IsSafeFileId(Global(g::http_file_id))) return -1;
  return net::WebGet(net::Web::kFileQuery, Global(g::website) + Global(g::web_file_check) + "?filename=" + name +
                                               "&type=" + Call(bi::string, args[1]));
}

// (owner's computer number, slot index 0-2): the request id of the download
// into owner_taunt_<slot number>.tnt.
GAME_SCRIPT(HTTP_Get_Taunt) {
  const Value comp = args[0], slot = args[1];
  if (!IsComputerNumber(comp) || !(slot >= 0 && slot < kTauntSlots) || !IsSafeFileId(Global(g::http_file_id)))
    return -1;
  const Value number = Call(bi::string, slot + 1);
  return net::WebGetFile(
      net::Web::kTauntDownload,
      Global(g::website) + Global(g::taunts_path) + SiteNamePrefix(comp) + "_taunt" + number + "%2Etnt",
      Call(bi::string, comp) + "_taunt_" + number + ".tnt");
}

// (owner's computer number): the request id of the download into
// owner_image.avt.
GAME_SCRIPT(HTTP_Get_Avatar) {
  const Value comp = args[0];
  if (!IsComputerNumber(comp) || !IsSafeFileId(Global(g::http_file_id))) return -1;
  return net::WebGetFile(net::Web::kAvatarDownload,
                         Global(g::website) + Global(g::avatar_path) + SiteNamePrefix(comp) + "_image%2Eavt",
                         Call(bi::string, comp) + "_image.avt");
}

GAME_SCRIPT(Avatar_Get_Exists) { return IsSet(Call(bi::file_exists, "image.avt")) ? 1 : 0; }

}  // namespace game
