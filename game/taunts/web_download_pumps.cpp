// The download pumps of a match: every 10 seconds each pump walks its list
// of players still to be served (cl_taunts_discover, cl_avatars_discover),
// loads the files that are on disk, asks the site whether a player's upload
// exists, downloads it once the site confirms it, and drops a player when
// all its files are loaded, when it left, or after five passes. The match's
// HTTP event hands the site's replies to HttpDownloadsReply.
//
// An avatar's existence query that the site answered without the file (or
// that failed) leaves the entry at -1, nothing open, rather than at its id.
//
// A downloaded file is only loaded when its size is one a clip or avatar
// can have: a clip of at most 131,072 bytes, an avatar of exactly 16,384.
// Another file is deleted and asked for again.
#include <string>

#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

constexpr double kPassGapMs = 10000;
constexpr int kMaxPasses = 5;
constexpr double kMaxClipBytes = 131072;
constexpr double kAvatarBytes = 16384;
constexpr int kAvatarSide = 64;

Value Row(const Value& list, const Value& row) { return Call(bi::ds_list_find_value, list, row); }
void SetRow(const Value& list, const Value& row, const Value& value) { Call(bi::ds_list_replace, list, row, value); }
void Log(const Value& line) { Call(bi::show_debug_message, line); }

double NumberOr(const Value& value, double otherwise) { return value.IsNumber() ? value.Real() : otherwise; }

// The file's size in bytes, or -1 when it cannot be opened.
double FileSize(const Value& name) {
  const Value file = Call(bi::file_bin_open, name, 0);
  if (!(file >= 0)) return -1;
  const double size = Call(bi::file_bin_size, file).Real();
  Call(bi::file_bin_close, file);
  return size;
}

// One file the pump looks after: a taunt slot (slot >= 0) or the avatar.
struct Item {
  int slot;  // -1: the avatar
  Value exists, req, downloaded, loaded;
};

Item TauntItem(int slot) {
  return {slot, Global(g::cl_taunt_exists)[slot], Global(g::cl_taunt_req)[slot], Global(g::cl_taunt_downloaded)[slot],
          Global(g::cl_taunt_loaded)[slot]};
}
Item AvatarItem() {
  return {-1, Global(g::cl_avatar_exists), Global(g::cl_avatar_req), Global(g::cl_avatar_downloaded),
          Global(g::cl_avatar_loaded)};
}

void LoadClip(const Value& row, int slot, const Value& local, const Value& ct, bool own) {
  const Value buffer = Call(bi::buffer_load, local);
  SetRow(Global(g::cl_taunt_buf)[slot], row, buffer);
  SetRow(Global(g::cl_taunt_aud)[slot], row, MakeClipSound(buffer));
  SetRow(Global(g::cl_taunt_fn)[slot], row, local);
  SetRow(Global(g::cl_taunt_loaded)[slot], row, 1);
  SetRow(Global(g::cl_we_have_their_taunt)[slot], row, 1);
  Log("taunts download: Loaded taunt buffer for client " + ct + ", taunt no " + Call(bi::string, slot + 1));
  if (own) SetRow(Global(g::cl_taunt_title)[slot], row, Taunt_Get_Title({Call(bi::string, slot + 1)}));
}

void LoadAvatar(const Value& row, const Value& local, const Value& ct) {
  const Value buffer = Call(bi::buffer_load, local);
  const Value surface = Call(bi::surface_create, kAvatarSide, kAvatarSide);
  Call(bi::buffer_set_surface, buffer, surface, 0, 0, 0);
  SetRow(Global(g::cl_avatar_img), row,
         Call(bi::background_create_from_surface, surface, 0, 0, kAvatarSide, kAvatarSide, 0, 0));
  Call(bi::surface_free, surface);
  Call(bi::buffer_delete, buffer);
  SetRow(Global(g::cl_avatar_loaded), row, 1);
  Log("avatars download: Loaded avatar buffer for client " + ct);
}

// A received file of a size no clip or avatar has is removed and fetched
// again; the site's confirmation stands.
bool SizeFits(const Item& item, const Value& row, const Value& local, bool own) {
  if (own) return true;
  const double size = FileSize(local);
  const bool fits = item.slot >= 0 ? size >= 0 && size <= kMaxClipBytes : size == kAvatarBytes;
  if (fits) return true;
  Call(bi::file_delete, local);
  SetRow(item.downloaded, row, 0);
  Log("download of " + local + " has a wrong size, removed");
  return false;
}

// One file of one player in a pass; true when it is present.
bool ServeItem(const Item& item, const Value& c, const Value& row, const Value& tries) {
  const bool own = c == Self(v::icomputer);
  const bool avatar = item.slot < 0;
  const Value ct = Call(bi::string, c);
  const Value n = Call(bi::string, item.slot + 1);
  const Value site = avatar ? SiteNamePrefix(c) + "_image.avt" : SiteNamePrefix(c) + "_taunt" + n + ".tnt";
  Self(avatar ? v::afilename : v::tfilename) = site;
  const Value local = avatar ? (own ? Value("image.avt") : ct + "_image.avt")
                             : (own ? TauntClipName(item.slot + 1) : ct + "_taunt_" + n + ".tnt");
  if (IsSet(Row(item.downloaded, row)) || own) {
    Log(Value(avatar ? "Looking for avatar filename " : "Looking for taunt filename ") + local);
    if (IsSet(Call(bi::file_exists, local)) && SizeFits(item, row, local, own)) {
      Log("FOUND!");
      if (!IsSet(Row(item.loaded, row))) {
        if (avatar) {
          LoadAvatar(row, local, ct);
        } else {
          LoadClip(row, item.slot, local, ct, own);
        }
      } else if (avatar) {
        Log("Already loaded!");
      }
      return true;
    }
    Log("not found.");
  }
  if (own) {
    Log(avatar ? "avatars download: we dont have any avatars for ourself "
               : "taunts download: we dont have any taunts for ourself ");
    return false;
  }
  const Value attempt = Call(bi::string, tries + 1);
  if (Row(item.exists, row) == -2) {
    SetRow(item.req, row, avatar ? HTTP_Get_Avatar({c}) : HTTP_Get_Taunt({c, item.slot}));
    Log(avatar ? "avatars download: requested download on client " + ct
               : "taunts download: requested download on client " + ct + ", taunt no " + n + ", try " + attempt);
  } else {
    SetRow(item.exists, row, HTTP_File_Exists({site, avatar ? 1 : 0}));
    Log(avatar ? "sent file_exists request for client " + ct
               : "sent file_exists request for client " + ct + ", taunt no " + n + ", on try " + attempt);
  }
  return false;
}

// One pass over a discover list.
void Pass(bool avatars) {
  const Value list = avatars ? Global(g::cl_avatars_discover) : Global(g::cl_taunts_discover);
  const Value triesList = avatars ? Global(g::cl_avatar_tries) : Global(g::cl_taunt_tries);
  const Value maxTries = avatars ? Self(v::avatar_check_tries_max) : Self(v::taunt_check_tries_max);
  const int lastSlot = static_cast<int>(NumberOr(Self(v::game_taunt_num), 0));
  for (int32_t i = 0; i < Call(bi::ds_list_size, list).Int(); ++i) {
    const Value c = Row(list, i);
    const Value row = Get_Client_Position_From_Name({c});
    const Value tries = row > -1 ? Row(triesList, row) : Value(0);
    const Value ct = Call(bi::string, c);
    if (tries >= maxTries) {
      Call(bi::ds_list_delete, list, i--);
      Log(Value(avatars ? "avatars download: max tries reached on client "
                        : "taunts download: max tries reached on client ") +
          ct);
      continue;
    }
    const Value completeLine = avatars ? "avatars download: we have avatar for client " + ct + ", removing from list."
                                       : "taunts download: we have taunt for client " + ct + ", so removing from list";
    if (!(row > -1)) {
      Call(bi::ds_list_delete, list, i--);
      Log(avatars ? completeLine : Value("client no longer existed. Removed from list"));
      continue;
    }
    bool complete = true;
    if (avatars) {
      complete = ServeItem(AvatarItem(), c, row, tries);
      Self(v::ahave_this) = complete ? 1 : 0;
    } else {
      for (int s = 0; s <= lastSlot && s < kTauntSlots; ++s) {
        const bool have = ServeItem(TauntItem(s), c, row, tries);
        Self(v::thave_this) = have ? 1 : 0;
        complete = complete && have;
      }
    }
    if (complete) {
      Call(bi::ds_list_delete, list, i--);
      Log(completeLine);
    }
    SetRow(triesList, row, tries + 1);
  }
}

// Whether a reply id is one of the open requests of an item; the row.
int32_t RowWithId(const Value& list, const Value& id) {
  const int32_t rows = Call(bi::ds_list_size, list).Int();
  for (int32_t r = 0; r < rows; ++r) {
    if (Row(list, r) == id) return r;
  }
  return -1;
}

// Records one reply of the site for an item: a finished download or a
// confirmed existence query. True when the reply was the item's.
bool TakeReply(const Item& item, const Value& id, const Value& status, const Value& result) {
  const bool avatar = item.slot < 0;
  const int32_t downloaded = RowWithId(item.req, id);
  if (downloaded >= 0) {
    if (status == 0) {
      SetRow(item.downloaded, downloaded, 1);
      const Value ct = Call(bi::string, Get_Client_Comp_Name_From_Position({downloaded}));
      Log(avatar ? "avatar downloaded for client " + ct
                 : "taunt downloaded for client " + ct + ", taunt no " + Call(bi::string, item.slot + 1));
    }
    return true;
  }
  const int32_t asked = RowWithId(item.exists, id);
  if (asked >= 0) {
    bool confirmed = false;
    if (status == 0) {
      const Value text = HTTP_Clean_Reply_Beginning({Call(bi::string, result)});
      confirmed = text == Value("1");
      if (confirmed) SetRow(item.exists, asked, -2);
      Log(Value(avatar ? "got avatar file_exists reply from remote server of "
                       : "got file_exists reply from remote server of ") +
          text);
    }
    // An avatar query the site answered without the file, or failed, is no
    // longer open: the entry goes back to "nothing asked", so the players'
    // look-ups see that the site's answer is in (the next pass asks again
    // all the same).
    if (avatar && !confirmed) SetRow(item.exists, asked, -1);
    return true;
  }
  return false;
}

// The download the availability check started: once it finished, the taunt
// pump finds the file at its next pass as if it had fetched it itself.
bool TakeCheckReply(const Value& id, const Value& status) {
  if (!(Self(v::taunt_request_resp) >= 0) || !(id == Self(v::taunt_request_resp))) return false;
  const Value row = Get_Client_Position_From_Name({Self(v::taunt_request_cli)});
  const Value slot = Self(v::taunt_request_num) - 1;
  if (status == 0 && row > -1 && slot >= 0 && slot < kTauntSlots) {
    SetRow(Global(g::cl_taunt_downloaded)[slot.Int()], row, 1);
    Log("taunt downloaded for client " + Call(bi::string, Self(v::taunt_request_cli)) + ", taunt no " +
        Call(bi::string, Self(v::taunt_request_num)));
  }
  return true;
}

}  // namespace

GAME_SCRIPT(HTTP_Get_Taunts_Setup) {
  Self(v::taunts_check_time) = 0;
  Self(v::taunts_check_time_max) = kPassGapMs;
  Self(v::taunt_check_tries_max) = kMaxPasses;
  Self(v::taunt_request_cli) = -1;
  Self(v::taunt_request_resp) = -1;
  Self(v::taunt_request_num) = -1;
  Self(v::taunts_query_time) = 0;
  return {};
}

GAME_SCRIPT(HTTP_Get_Avatars_Setup) {
  Self(v::avatars_check_time) = 0;
  Self(v::avatars_check_time_max) = kPassGapMs;
  Self(v::avatar_check_tries_max) = kMaxPasses;
  return {};
}

GAME_SCRIPT(HTTP_Get_Taunts) {
  if (!IsSet(Self(v::game_taunts))) return {};
  if (!(CurrentTime() > Self(v::taunts_check_time) + Self(v::taunts_check_time_max))) return {};
  Self(v::taunts_check_time) = CurrentTime();
  Pass(false);
  return {};
}

GAME_SCRIPT(HTTP_Get_Avatars) {
  if (!(CurrentTime() > Self(v::avatars_check_time) + Self(v::avatars_check_time_max))) return {};
  Self(v::avatars_check_time) = CurrentTime();
  Pass(true);
  return {};
}

// A reply of the site for the download pumps, from the match's HTTP event;
// true when it was one of theirs. Avatar replies count only
// while avatars are wanted, taunt replies only in a match with taunts while
// taunts are wanted, and only for the slots the match uses.
bool HttpDownloadsReply(const Value& id, const Value& status, const Value& result) {
  if (Call(bi::ds_list_size, Global(g::cl_avatars_discover)) > 0 && TakeReply(AvatarItem(), id, status, result))
    return true;
  if (!IsSet(Self(v::game_taunts)) || !(Call(bi::ds_list_size, Global(g::cl_taunts_discover)) > 0)) return false;
  const int lastSlot = static_cast<int>(NumberOr(Self(v::game_taunt_num), 0));
  for (int s = 0; s <= lastSlot && s < kTauntSlots; ++s) {
    if (TakeReply(TauntItem(s), id, status, result)) return true;
  }
  return TakeCheckReply(id, status);
}

}  // namespace game
