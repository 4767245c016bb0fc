// The taunt recorder and editor (obj_taunt_edit): one row per taunt slot on
// the main menu's taunt page, with the title field, PLAY and RECORD. RECORD
// arms the row (a high blip, at least nine frames), then captures two
// seconds from the recording device chosen on the page; the capture becomes
// the slot's clip at once and is written to the slot's clip file. The main
// menu stores the titles and rates when the page is left.
#include "game/common/resources.h"
#include "game/net_core/net_core.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"
#include "game/ui/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

constexpr double kCaptureMs = 2000;
// A capture whose device stops delivering ends this long after its time.
constexpr double kCaptureGraceMs = 3000;
constexpr int kBufferGrow = 1;
constexpr int kAlignment = 1;
constexpr int kInitialBytes = 256;

Value NewClipBuffer() { return Call(bi::buffer_create, kInitialBytes, kBufferGrow, kAlignment); }

double NumberOr(const Value& value, double otherwise) { return value.IsNumber() ? value.Real() : otherwise; }

// The chosen device's field of the page that made the row.
Value DeviceField(v::Instance array) {
  const Value page = Self(v::parent);
  const Value device = Target(page, v::aud_device_on).Get();
  const Value values = Target(page, array).Get();
  if (!values.IsArray() || !device.IsNumber()) return Value();
  return values[device.Int()];
}

// Loads the slot: its title, its rate, and its clip when the title says it
// has one and the clip file is there.
void FirstDraw() {
  const Value n = Call(bi::string, Self(v::num));
  Call(bi::ini_open, kPlayerInfoIni);
  Self(v::title) = Call(bi::ini_read_string, "taunts", "taunt" + n, Self(v::title));
  const Value fallback = Call(
      bi::string, DeviceField(v::aud_rate_arr).IsNumber() ? DeviceField(v::aud_rate_arr) : Value(kClipSampleRate));
  Value rate = Call(bi::ini_read_string, "taunts", "taunt_rate" + n, fallback);
  if (!IsSet(Is_Numeric({rate}))) rate = fallback;
  Self(v::taunt_rate) = Call(bi::real, rate);
  Call(bi::ini_close);
  if (Self(v::title) != Value(kEmptyTitle)) {
    const Value file = TauntClipName(Self(v::num));
    if (ClipFileFits(file)) {
      Self(v::load_buff) = Call(bi::buffer_load, file);
      Self(v::soundId) = Call(bi::audio_create_buffer_sound, Self(v::load_buff), kClipSampleFormat, Self(v::taunt_rate),
                              0, 0, 0);
    } else {
      Self(v::title) = kEmptyTitle;
    }
  }
  Self(v::tttmyText) = Self(v::title);
  Self(v::virgin) = 0;
}

bool Busy() { return Self(v::recording) >= 1 || Self(v::playing) >= 1 || Self(v::allow_record) >= 1; }

bool AnyRowArmedOrRecording() {
  bool any = false;
  With(obj::obj_taunt_edit, [&] {
    if (Self(v::recording) > 0 || Self(v::allow_record) > 0) any = true;
  });
  return any;
}

void StartCapture() {
  Self(v::allow_record) = 0;
  Self(v::recording) = 1;
  Call(bi::buffer_delete, Self(v::audio_buff));
  Self(v::audio_buff) = NewClipBuffer();
  Self(v::rec_time) = CurrentTime() + kCaptureMs;
  Self(v::aud_rate) = DeviceField(v::aud_rate_arr).IsNumber() ? DeviceField(v::aud_rate_arr) : Value(kClipSampleRate);
  const Value device = DeviceField(v::aud_dev_arr);
  Self(v::audio_recorder_channel) = device.IsNumber() ? Call(bi::audio_start_recording, device) : Value(-1);
  if (Self(v::audio_recorder_channel) == -1) Self(v::recording) = 0;
}

// The capture so far becomes the slot's clip: a new sound, the clip file
// rewritten, the low blip.
void FinishCapture() {
  Call(bi::audio_stop_recording, Self(v::audio_recorder_channel));
  Self(v::recording) = 0;
  if (Self(v::soundId) != -1) {
    Call(bi::audio_free_buffer_sound, Self(v::soundId));
    Call(bi::buffer_delete, Self(v::buff_copy));
    Self(v::buff_copy) = NewClipBuffer();
  }
  const Value size = Call(bi::buffer_get_size, Self(v::audio_buff));
  Call(bi::buffer_copy, Self(v::audio_buff), 0, size, Self(v::buff_copy), 0);
  Self(v::soundId) = Call(bi::audio_create_buffer_sound, Self(v::buff_copy), kClipSampleFormat, Self(v::aud_rate), 0, 0,
                          0);
  Call(bi::buffer_save, Self(v::buff_copy), TauntClipName(Self(v::num)));
  Call(bi::buffer_delete, Self(v::audio_buff));
  Self(v::audio_buff) = NewClipBuffer();
  Self(v::taunt_rate) = Self(v::aud_rate);
  Call(bi::audio_play_sound, snd::snd_blip_low, 1, 0);
}

}  // namespace

GAME_EVENT(obj_taunt_edit_Create_0) {
  write_reset({});
  Self(v::title) = kEmptyTitle;
  Self(v::recording) = 0;
  Self(v::playing) = 0;
  Self(v::num) = 0;
  Self(v::virgin) = 1;
  Self(v::title_width_max) = 250;
  Self(v::audio_buff) = NewClipBuffer();
  Self(v::buff_copy) = NewClipBuffer();
  Self(v::audio_recorder_channel) = -1;
  Self(v::soundId) = -1;
  Self(v::load_buff) = -1;
  Self(v::allow_record) = 0;
  Self(v::force_delay) = 0;
  Self(v::force_delay_max) = 9;
}

GAME_EVENT(obj_taunt_edit_Draw_0) {
  if (IsSet(Self(v::virgin))) FirstDraw();
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  const double width = Self(v::title_width_max).Real();
  Call(bi::draw_set_colour, kBlack);
  Call(bi::draw_rectangle, x, y, x + width, y + 30, 0);
  // The title box is edged in gold, as the lobby's chat line, so that it
  // reads as a field on the page's panel.
  constexpr int kFieldGold = 0x32b6f2;
  Call(bi::draw_set_colour, kFieldGold);
  Call(bi::draw_rectangle, x - 1, y - 1, x + width + 1, y + 31, 1);
  Call(bi::draw_set_colour, kWhite);
  Call(bi::draw_set_font, font::fnt_dimbo_serverlist);
  write_text({x, y, width - 20, 40, 1, 0});

  const bool hasClip = Self(v::soundId) != -1;
  if (IsSet(Button_Press_Smaller({x + width + 10, y, "PLAY", kInterfaceRed, kRed, font::fnt_button_smaller, 0,
                                  snd::snd_button_press_damp, Busy() || !hasClip ? 1 : 0}))) {
    Self(v::playing) = 1;
    Call(bi::audio_play_sound, Self(v::soundId), 1, 0);
  }
  if (Self(v::soundId) > -1 && !IsSet(Call(bi::audio_is_playing, Self(v::soundId)))) Self(v::playing) = 0;

  const bool noDevice = NumberOr(Target(Self(v::parent), v::aud_count).Get(), 0) == 0;
  if (IsSet(Button_Press_Smaller({x + width + 80, y, "RECORD", kInterfaceRed, kRed, font::fnt_button_smaller, 0,
                                  snd::snd_button_press_damp, Busy() || noDevice ? 1 : 0}))) {
    // One row at a time may be armed or record.
    Self(v::other_recording) = AnyRowArmedOrRecording() ? 1 : 0;
    if (!IsSet(Self(v::other_recording))) {
      Self(v::allow_record) = 1;
      Call(bi::audio_play_sound, snd::snd_blip_high, 1, 0);
      Self(v::force_delay) = 0;
    }
  }

  if (IsSet(Self(v::allow_record))) {
    if (Self(v::force_delay) < Self(v::force_delay_max)) Self(v::force_delay) = Self(v::force_delay) + 1;
    if (!IsSet(Call(bi::audio_is_playing, snd::snd_blip_high)) && Self(v::force_delay) >= Self(v::force_delay_max))
      StartCapture();
  }
  // A device that stopped delivering chunks ends the capture with what came.
  if (IsSet(Self(v::recording)) && CurrentTime() > Self(v::rec_time) + kCaptureGraceMs) FinishCapture();
}

// A captured chunk from the recorder: every row hears it, the recording row
// of its channel keeps it.
GAME_EVENT(obj_taunt_edit_Other_73) {
  if (!IsSet(Self(v::recording)) || net::AsyncEntry("channel_index") != Self(v::audio_recorder_channel)) return;
  const Value chunk = net::AsyncEntry("buffer_id");
  const Value length = net::AsyncEntry("data_len");
  if (chunk.IsNumber() && length.IsNumber() && length > 0) {
    Call(bi::buffer_seek, Self(v::audio_buff), 2, 0);
    Call(bi::buffer_copy, chunk, 0, length, Self(v::audio_buff), Call(bi::buffer_get_size, Self(v::audio_buff)));
  }
  if (CurrentTime() >= Self(v::rec_time)) FinishCapture();
}

GAME_EVENT(obj_taunt_edit_Destroy_0) {
  // A capture still running when the page goes is stopped with it.
  if (IsSet(Self(v::recording))) Call(bi::audio_stop_recording, Self(v::audio_recorder_channel));
  Call(bi::buffer_delete, Self(v::audio_buff));
  if (Self(v::soundId) != -1) Call(bi::audio_free_buffer_sound, Self(v::soundId));
  Call(bi::buffer_delete, Self(v::buff_copy));
  if (Self(v::load_buff) != -1) Call(bi::buffer_delete, Self(v::load_buff));
}

}  // namespace game
