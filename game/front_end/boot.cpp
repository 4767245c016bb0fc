// The head of the boot chain: the first room's housekeeping object and the
// game initialisation that reads the player's settings.
#include <algorithm>
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/front_end/front_end.h"
#include "game/front_end/scripts.h"
#include "game/net_core/dispatch.h"
#include "game/net_core/scripts.h"
#include "game/taunts/scripts.h"
#include "game/player_registry/scripts.h"
#include "runner/data/ds.h"
#include "runner/data/grid_cache.h"
#include "runner/net/vx_socket.h"

namespace game {
namespace {

// ---- received files that have outlived their two days ----

bool DateFileIsWellFormed(const std::string& line, Value* parts) {
  *parts = Explode({line + ":", ":"});
  if (!parts->IsArray() || Call(bi::string_count, ":", line).Int() != 2) return false;
  for (int i = 0; i < 3; ++i)
    if (!IsSet(Is_Numeric({(*parts)[i]}))) return false;
  return true;
}

// Deletes a received file (and its date file) two or more days from the date
// its date file holds; a received file without a usable date file gets one
// dated today.
void SweepIfStale(const std::string& found, const std::string& extension) {
  std::string base = Call(bi::string_replace, found, extension, "").Text();
  std::string dateFile = base + ".tm";
  bool needsDate = true;
  if (IsSet(Call(bi::file_exists, dateFile))) {
    Value file = Call(bi::file_text_open_read, dateFile);
    std::string line = file.Real() >= 0 ? Call(bi::file_text_read_string, file).Text() : "";
    if (file.Real() >= 0) Call(bi::file_text_close, file);
    Value parts;
    if (DateFileIsWellFormed(line, &parts)) {
      Value written = Call(bi::date_create_datetime, Call(bi::real, parts[0]), Call(bi::real, parts[1]),
                           Call(bi::real, parts[2]), 0, 0, 0);
      double days = Call(bi::date_day_span, written, Call(bi::date_current_datetime)).Real();
      if (days - 2 >= -kTolerance) {
        Call(bi::file_delete, found);
        Call(bi::file_delete, dateFile);
      }
      needsDate = false;
    }
  }
  if (needsDate) {
    if (IsSet(Call(bi::file_exists, dateFile))) Call(bi::file_delete, dateFile);
    Taunt_Time_File_Create({base});
  }
}

void SweepReceived(const char* mask, const char* extension) {
  for (std::string name = Call(bi::file_find_first, mask, 0).Text(); !name.empty();
       name = Call(bi::file_find_next).Text()) {
    SweepIfStale(name, extension);
  }
}

Value NewEmitter() {
  Value emitter = Call(bi::audio_emitter_create);
  Call(bi::audio_emitter_falloff, emitter, 100000, 100000, 0);
  return emitter;
}

// The colour picker's grid from [colours] grid of colour_grid/colours.ini
// beside the game. Its text is 3.4 MB of hex; the cells it gives are kept in
// the save area and read from there while the INI is unchanged. A missing
// file or key leaves the grid as created.
void FillColourGrid() {
  Global(g::colour_grid) = Call(bi::ds_grid_create, 380, 380);
  CDS_Grid* grid = DsGetGridTable().Get(Global(g::colour_grid).Int());
  const std::string ini = Builtin(bv::working_directory).Text() + "colour_grid/colours.ini";
  if (grid) GridCache_FillFromIni(*grid, ini, "colours", "grid", "cache/colour_grid.cells");
}

void MakeBanList() {
  Global(g::ban_file) = "list.ban";
  if (IsSet(Call(bi::file_exists, Global(g::ban_file)))) return;
  Value file = Call(bi::file_text_open_write, Global(g::ban_file));
  if (file.Real() != -1) Call(bi::file_text_close, file);
}

}  // namespace

GAME_EVENT(obj_first_Create_0) {
  // Network dumps (-networkdebug) never show a datagram with a password.
  Net_Config().mayDump = net::MayDumpDatagram;
  Call(bi::randomize);
  Call(bi::window_set_cursor, -1);  // cr_none: only the game's own cursor is seen
  Window_Get_Position({});
  SweepReceived("*_taunt_*.tnt", ".tnt");
  SweepReceived("*_image.avt", ".avt");

  Global(g::taunts_allow) = 0;
  Global(g::max_subsequent_downloads) = 2;
  Global(g::max_subsequent_uploads) = 1;
  Global(g::transfer_dir) = 1;
  Global(g::transfer_min) = -20;
  Global(g::transfer_max) = -160;
  Global(g::transfer_stopped) = 1;
  Global(g::transfer_x) = Global(g::transfer_min);
  for (int i = 0; i < 3; ++i) Global(g::taunt_title).Set(i, "");
  Global(g::local_ip) = "0.0.0.0";
  Global(g::client_port) = -1;
  Global(g::internet_ip) = "0.0.0.0";
  Global(g::public_port) = -1;

  FillColourGrid();
  Global(g::udp_socket) = -1;
  Packet_Number_Create_List({});
  Global(g::cl_text_list) = Call(bi::ds_list_create);
  Global(g::cl_tcol_list) = Call(bi::ds_list_create);
  Global(g::cl_width_list) = Call(bi::ds_list_create);

  Call(bi::audio_falloff_set_model, 3);  // linear distance
  Global(g::global_emitter) = NewEmitter();
  Global(g::global_emitter_music) = NewEmitter();

  Global(g::check_updates) = 1;
  Self(v::do_pause) = 0;
  Self(v::do_pause_max) = 2;
  MakeBanList();
}

GAME_EVENT(obj_first_Step_0) {
  Self(v::do_pause) = Self(v::do_pause).Get() + 1;
  if (Self(v::do_pause).Get() > Self(v::do_pause_max).Get()) Call(bi::instance_destroy);
}

GAME_EVENT(obj_first_Destroy_0) { InstanceCreate(0, 0, obj::obj_init); }

GAME_EVENT(obj_demo_Step_0) {}

// ---- game initialisation ----

namespace {

struct Control {
  const char* key;
  int fallback;
};
// The bindings in player_info.ini [controls], in the order of `controls`.
constexpr Control kControls[18] = {
    {"left", 65},  {"right", 68},   {"jump", 87},    {"fire", -1},    {"next", -4},     {"prev", -5},
    {"taunt", 32}, {"talk", 84},    {"scores", 9},   {"options", 27}, {"console", 223}, {"snow", 112},
    {"mp5", 113},  {"rocket", 114}, {"nebula", 115}, {"cross", 116},  {"jolt", 117},    {"mine", -2},
};

// A whole-number text as its number, anything else as the fallback.
Value WholeOr(const Value& text, const Value& fallback) {
  return IsSet(Is_Numeric({text})) ? Call(bi::real, text) : fallback;
}
Value DecimalOr(const Value& text, const Value& fallback) {
  return IsSet(Is_Numeric_Or_Decimal({text})) ? Call(bi::real, text) : fallback;
}
bool Outside(const Value& value, double low, double high) {
  double v = value.Real();
  return v < low - kTolerance || v > high + kTolerance;
}

// Whether files can be written in the save folder: a probe file is written
// and removed again. A read-only folder (or a full disk) keeps no settings.
bool SaveFolderWritable() {
  constexpr const char* kProbe = "write_test.tmp";
  Value file = Call(bi::file_text_open_write, kProbe);
  if (file.Real() < 0) return false;
  Call(bi::file_text_write_string, file, "ok");
  Call(bi::file_text_close, file);
  const bool written = IsSet(Call(bi::file_exists, kProbe));
  Call(bi::file_delete, kProbe);
  return written;
}

std::string ReadOnlyNotice() {
  return "Settings cannot be saved: the save folder " + Builtin(bv::game_save_id).Text() +
         " cannot be written. Changes last until the game ends.";
}

void ReadSettings() {
  for (int i = 0; i < 18; ++i) Self(v::cdef).Set(i, kControls[i].fallback);
  Call(bi::ini_open, "player_info.ini");
  for (int i = 0; i < 18; ++i)
    Global(g::controls)
        .Set(i, Call(bi::ini_read_string, "controls", kControls[i].key, Call(bi::string, Self(v::cdef)[i])));
  Global(g::crosshair) = Call(bi::ini_read_string, "player", "crosshair", "0");
  Global(g::volume_sfx) = Call(bi::ini_read_string, "volume", "sfx", ".8");
  Global(g::volume_music) = Call(bi::ini_read_string, "volume", "music", ".7");
  Global(g::player_color) = Call(bi::ini_read_string, "player", "color", Call(bi::string, 255));
  Global(g::player_team) = Call(bi::ini_read_string, "player", "team", "0");
  Global(g::player_name) = Make_Server_Safe({Call(bi::ini_read_string, "player", "name", "Rera Radiv")});
  Global(g::graphics_full) = Call(bi::ini_read_string, "graphics", "fullscreen", "0");
  Global(g::graphics_sync) = Call(bi::ini_read_string, "graphics", "sync", "0");
  Global(g::graphics_aa) = Call(bi::ini_read_string, "graphics", "aa", "0");
  bool present[3];
  for (int n = 1; n <= 3; ++n) present[n - 1] = IsSet(Call(bi::file_exists, "taunt" + std::to_string(n) + ".tnt"));
  for (int n = 1; n <= 3; ++n)
    if (!present[n - 1]) Call(bi::ini_write_string, "taunts", "taunt" + std::to_string(n), "[empty]");
  Call(bi::ini_close);
}

void ApplyDisplaySettings() {
  Global(g::graphics_full) = WholeOr(Global(g::graphics_full), 1);
  Global(g::graphics_sync) = WholeOr(Global(g::graphics_sync), 0);
  Global(g::graphics_aa) = WholeOr(Global(g::graphics_aa), 0);
  if (Outside(Global(g::graphics_full), 0, 1)) Global(g::graphics_full) = 0;
  if (Outside(Global(g::graphics_sync), 0, 1)) Global(g::graphics_sync) = 0;
  if (Outside(Global(g::graphics_aa), 0, 3)) Global(g::graphics_aa) = 0;
  Value levels = front_end::AntiAliasLevels();
  int index = std::min(Global(g::graphics_aa).Int(), levels.Length() - 1);
  Call(bi::display_reset, levels[index], Global(g::graphics_sync));
  Call(bi::window_set_fullscreen, Global(g::graphics_full));
}

void ValidateSettings() {
  for (int i = 0; i < 18; ++i) {
    Global(g::controls).Set(i, WholeOr(Global(g::controls)[i], Self(v::cdef)[i]));
    Global(g::control_active).Set(i, 0);
  }
  Global(g::crosshair) = WholeOr(Global(g::crosshair), 0);
  // Volumes are slider positions: a hand-edited file can hold any number, and
  // the knob must stay on its track.
  Global(g::volume_sfx) = std::clamp(DecimalOr(Global(g::volume_sfx), 0.8).Real(), 0.0, 1.0);
  Global(g::volume_music) = std::clamp(DecimalOr(Global(g::volume_music), 0.7).Real(), 0.0, 1.0);
  Global(g::player_color) = WholeOr(Global(g::player_color), 255);
  Global(g::player_team) = WholeOr(Global(g::player_team), 0);
  if (Global(g::player_name).Get().Text().empty()) Global(g::player_name) = "Rera Radiv";
  if (Outside(Global(g::crosshair), 0, 5)) Global(g::crosshair) = 0;
  if (Call(bi::string_length, Global(g::player_name)).Int() > 20)
    Global(g::player_name) = Call(bi::string_copy, Global(g::player_name), 1, 20);
  if (Outside(Global(g::player_color), 0, 4294967296.0)) Global(g::player_color) = 255;
  if (Global(g::player_team).Get() != 0 && Global(g::player_team).Get() != 1) Global(g::player_team) = 0;
  Self(v::cdef) = 0;
}

// A setting the file holds that the game could not use as it stands (a word
// for a number, a value out of range, a name with characters a server
// refuses) is written back as the value in use, so the file reads clean
// again. Settings the file does not hold are left out.
void RewriteUnusableSettings() {
  if (IsSet(Global(g::save_read_only))) return;
  struct Setting {
    const char* section;
    const char* key;
    Value inUse;
  };
  std::vector<Setting> settings;
  for (int i = 0; i < 18; ++i) settings.push_back({"controls", kControls[i].key, Global(g::controls)[i]});
  settings.push_back({"player", "crosshair", Global(g::crosshair)});
  settings.push_back({"player", "color", Global(g::player_color)});
  settings.push_back({"player", "team", Global(g::player_team)});
  settings.push_back({"player", "name", Global(g::player_name)});
  settings.push_back({"volume", "sfx", Global(g::volume_sfx)});
  settings.push_back({"volume", "music", Global(g::volume_music)});
  settings.push_back({"graphics", "fullscreen", Global(g::graphics_full)});
  settings.push_back({"graphics", "sync", Global(g::graphics_sync)});
  settings.push_back({"graphics", "aa", Global(g::graphics_aa)});
  // No setting is ever stored as this text, so it tells an absent key.
  const Value absent = Call(bi::chr, 1);
  Call(bi::ini_open, "player_info.ini");
  for (const Setting& s : settings) {
    const Value stored = Call(bi::ini_read_string, s.section, s.key, absent);
    const Value text = s.inUse.IsString() ? s.inUse : Call(bi::string, s.inUse);
    if (stored != absent && stored != text) Call(bi::ini_write_string, s.section, s.key, text);
  }
  Call(bi::ini_close);
}

void SetWebPages() {
  Global(g::master_server_temp) = front_end::Setting("VELMORANT_SITE", front_end::kDefaultSite);
  Global(g::master_server) = front_end::Setting("VELMORANT_SITE", front_end::kDefaultSite);
  Global(g::website) = front_end::Setting("VELMORANT_SITE_WWW", front_end::kDefaultSiteWww);
  Global(g::website_stripped) = front_end::Setting("VELMORANT_SITE_HOST", front_end::kDefaultSiteHost);
  Global(g::taunts_path) = "user_uploads/sounds/";
  Global(g::avatar_path) = "user_uploads/avatars/";
  Global(g::taunts_upload_path) = "user_uploads/tuploads.php";
  Global(g::avatar_upload_path) = "user_uploads/auploads.php";
  Global(g::web_file_check) = "user_uploads/file_exists.php";
  Global(g::web_signpost) = "/signpost/request_signpost_text.php";
  Global(g::web_files_location) = "/santa/";
  Global(g::web_disable_server) = "disable_server.php";
  Global(g::web_ip) = "my_internet_ip.php";
  Global(g::web_find_servers) = "find_available_servers.php";
  Global(g::web_create_server) = "create_server.php";
  Global(g::web_update_server_port) = "update_server_port.php";
  Global(g::web_update_client_port) = "update_client_port.php";
  Global(g::udp_update) = "";
  Global(g::web_udp_send) = "udp_send_message.php";
  Global(g::web_check_cluster_reply) = "cluster_reply.php";
  Global(g::web_keep_alive) = "refresh_last_alive.php";
  Global(g::web_game_info) = "get_game_info.php";
  Global(g::web_game_updates) = "check_updates.php";
  Global(g::web_update_page) = "updates.php";
  Global(g::web_upgrade_page) = "upgrade.php";
  Global(g::web_help_page) = "help.php";
  Global(g::web_master_port) = 8525;
  Global(g::public_port) = -1;
  Global(g::web_master_ip) = front_end::Setting("VELMORANT_MASTER_IP", front_end::kDefaultMasterIp);
  Global(g::db_pos) = -1;
}

Value Rgb(int r, int gr, int b) { return Call(bi::make_colour_rgb, r, gr, b); }

}  // namespace

namespace front_end {

void SetPalette() {
  Global(g::col_dark_green) = Rgb(0, 11, 0);
  Global(g::col_light_green) = Rgb(0, 255, 0);
  Global(g::col_medium_green) = Rgb(0, 102, 0);
  Global(g::col_red1) = Rgb(255, 0, 0);
  Global(g::col_red2) = Rgb(219, 0, 0);
  Global(g::col_darker_gray) = Rgb(50, 50, 50);
  Global(g::col_dark_gray) = Rgb(36, 36, 36);
  Global(g::col_gray_variation).Set(0, Rgb(42, 42, 42));
  Global(g::col_gray_variation).Set(1, Rgb(52, 52, 52));
  Global(g::col_yellow1) = Rgb(255, 204, 0);
  Global(g::col_yellow2) = Rgb(255, 255, 0);
  Global(g::col_brown1) = Rgb(70, 40, 25);
  Global(g::col_green1) = Rgb(200, 252, 4);
  Global(g::col_green2) = Rgb(164, 231, 1);
  Global(g::col_norm) = "^9";
  Global(g::col_player) = "^1";
  Global(g::col_event) = "^2";
  Global(g::col_message) = "^7";
  Global(g::col_chat) = "^4";
  // The kill lines and the lobby chat name these two codes; they carry the
  // same colours as the event and chat codes.
  Global(g::col_weapon) = "^2";
  Global(g::col_lobby_green) = "^4";
}

}  // namespace front_end

GAME_EVENT(obj_init_Create_0) {
  Global(g::game_version) = "1.02";
  Global(g::GAME_TITLE) = "VELMORANT";
  Global(g::iamserver) = 0;
  Global(g::connected) = 0;
  Global(g::speed_divider) = 1;

  Global(g::save_read_only) = SaveFolderWritable() ? 0 : 1;
  ReadSettings();
  ApplyDisplaySettings();
  ValidateSettings();
  RewriteUnusableSettings();

  Global(g::returned_to_lobby) = 0;
  Global(g::host_in_game) = 0;
  Global(g::client_in_game) = 0;
  Global(g::computer_name) = Random_Computer_Number({});
  Global(g::friendly_fire) = 0;
  SetWebPages();

  if (InstanceExists(obj::obj_console)) {
    InstanceCreate(0, 0, obj::obj_serverlist);
  } else {
    Call(bi::audio_emitter_gain, Global(g::global_emitter), Global(g::volume_sfx));
    Call(bi::audio_emitter_gain, Global(g::global_emitter_music), Global(g::volume_music));
    Call(bi::audio_listener_position, Call(bi::audio_emitter_get_x, Global(g::global_emitter)),
         Call(bi::audio_emitter_get_y, Global(g::global_emitter)), 0);
    front_end::SetPalette();
    InstanceCreate(0, 0, obj::obj_console);
    Console_Add_Text(
        {"Welcome to " + Global(g::GAME_TITLE).Get().Text() + ". Version " + Global(g::game_version).Get().Text()});
    if (IsSet(Global(g::save_read_only))) {
      // Told once, when the game starts: on the console, in the log and in a message.
      const std::string notice = ReadOnlyNotice();
      Console_Add_Text({notice});
      Call(bi::show_debug_message, notice);
      Call(bi::show_message, notice);
    }
    InstanceCreate(0, 0, obj::obj_rating);
  }
  Call(bi::instance_destroy);
}

}  // namespace game
