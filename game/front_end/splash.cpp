// The screens between the game initialisation and the main menu: the rating
// splash, the intro sequence and the loading-screen quote. Each stage's start
// is written to the output ("boot: ..."), so the start-up can be followed and
// waited for from the log.
#include <cmath>
#include <string>

#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/front_end/front_end.h"
#include "game/front_end/scripts.h"
#include "game/ui/scripts.h"

namespace game {
namespace {

void Add(v::Instance var, double amount) { Self(var) = Self(var).Real() + amount; }

// Tests for input being held, not newly pressed: a key that went down before the minimum time has
// passed still counts once it has, if it is still down.
bool AnyInputHeld() { return IsSet(Call(bi::keyboard_check, 1)) || IsSet(Call(bi::mouse_check_button, -1)); }

// The test keeps a second copy of the looping song from starting on top of one that is already
// playing.
void StartThemeMusic() {
  if (!IsSet(Call(bi::audio_is_playing, snd::snd_theme_song)))
    Call(bi::audio_play_sound_on, Global(g::global_emitter_music), snd::snd_theme_song, 1, 1);
}

}  // namespace

// ---- rating splash ----

GAME_EVENT(obj_rating_Create_0) {
  // fade is how visible the picture is, from 0 to 1. Stage 0 fades in, 1 holds and 2 fades out.
  // The two lengths are in milliseconds; min_time and max_time become points in time when the
  // fade-in is complete, so a slow fade does not shorten the hold.
  Self(v::fade) = 0;
  Self(v::minimum_length) = 1000;
  Self(v::maximum_length) = 5000;
  Self(v::min_time) = 0;
  Self(v::max_time) = 0;
  Self(v::stage) = 0;
  Self(v::rating_x) = Builtin(bv::view_wview).Real() / 2 - Call(bi::background_get_width, bg::bg_rating).Real() / 2;
  Self(v::rating_y) = Builtin(bv::view_hview).Real() / 2 - Call(bi::background_get_height, bg::bg_rating).Real() / 2;
  Self(v::fade_rate) = 0.05;
}

// The stages are separate ifs and not an else chain, so a stage that ends lets the next one start
// in the same draw. At a rate of 0.05 a fade takes about 20 draws; the tolerance keeps rounding
// errors in the sum from adding another.
GAME_EVENT(obj_rating_Draw_0) {
  if (Same(Self(v::stage), 0)) {
    if (Self(v::fade).Real() < 1 - kTolerance) {
      Add(v::fade, Self(v::fade_rate).Real());
    } else {
      Self(v::fade) = 1;
      Self(v::stage) = 1;
      Call(bi::show_debug_message, "boot: rating shown");
      Self(v::min_time) = CurrentTime() + Self(v::minimum_length).Real();
      Self(v::max_time) = CurrentTime() + Self(v::maximum_length).Real();
    }
  }
  if (Same(Self(v::stage), 1)) {
    // Input ends the hold after one second at the earliest; without input it ends after five.
    if (AnyInputHeld() && CurrentTime() > Self(v::min_time).Real()) Self(v::stage) = 2;
    if (CurrentTime() > Self(v::max_time).Real()) Self(v::stage) = 2;
  }
  if (Same(Self(v::stage), 2)) {
    if (Self(v::fade).Real() > kTolerance) {
      Add(v::fade, -Self(v::fade_rate).Real());
    } else {
      Self(v::fade) = 0;
      // The rest of the event still runs after this call, so the last thing drawn is the full
      // white cover.
      Call(bi::instance_destroy);
    }
  }
  Call(bi::draw_background, bg::bg_rating, Self(v::rating_x), Self(v::rating_y));
  // The picture itself is drawn opaque. The fade comes from the white layer over it, whose alpha
  // is the opposite of fade.
  Call(bi::draw_background_stretched_ext, bg::bg_white, 0, 0, Builtin(bv::view_wview), Builtin(bv::view_hview), 0,
       1 - Self(v::fade).Real());
}

// The intro is started from here and not from the draw, so it follows however this object comes to
// be destroyed.
GAME_EVENT(obj_rating_Destroy_0) { InstanceCreate(0, 0, obj::obj_start_seq); }

// ---- intro sequence ----

namespace {

// sound names the field that holds the stream, as the stream does not exist until the intro's
// Create event. at counts steps from the end of loading; at the 30 steps a second set there, 150
// is five seconds in.
struct Cue {
  v::Instance sound;
  int at;
};
// The sound schedule: each cue plays once, when the step count reaches it.
constexpr Cue kCues[10] = {
    {v::sound_hum, 0},       {v::sound_huh, 30},        {v::sound_scream, 60}, {v::sound_gunfire, 55},
    {v::sound_ambience, 0},  {v::sound_woosh, 117},     {v::sound_woosh, 129}, {v::sound_boom, 140},
    {v::sound_spinning, 30}, {v::sound_moor_call, 150},
};
// The position of the boom in kCues, to be kept in step with that table. PlayDueCues starts the
// white flash on it, and the flash in turn is what ends the intro.
constexpr int kBoomCue = 7;
// The done flag and the due time of cue i are found at index i here and in kCueTime, so the three
// tables must keep the same order and length.
constexpr v::Instance kCueDone[10] = {v::sound1_done, v::sound2_done, v::sound3_done, v::sound4_done, v::sound5_done,
                                      v::sound6_done, v::sound7_done, v::sound8_done, v::sound9_done, v::sound10_done};
constexpr v::Instance kCueTime[10] = {v::sound1_time, v::sound2_time, v::sound3_time, v::sound4_time, v::sound5_time,
                                      v::sound6_time, v::sound7_time, v::sound8_time, v::sound9_time, v::sound10_time};

// The fields of one zooming word. flag says that it is zooming now; next is the flag to raise when
// it is done, which chains the words.
struct Word {
  v::Instance flag, size, finish, alpha, next;
};
// In order of appearance: the next of one entry is the flag of the following one, and the last
// raises do_finished. Since the step event walks the table in this order, a word starts to shrink
// in the same step in which its predecessor hands over.
constexpr Word kWords[3] = {
    {v::do_quill, v::quill_size, v::quill_finish, v::quill_alpha, v::do_moor},
    {v::do_moor, v::moor_size, v::moor_finish, v::moor_alpha, v::do_vantle},
    {v::do_vantle, v::vantle_size, v::vantle_finish, v::vantle_alpha, v::do_finished},
};

// A file of the archive and the field that takes its handle. The origins are used for sprites;
// streams leave them at 0.
struct Asset {
  const char* file;
  v::Instance var;
  int xorigin, yorigin;
};
constexpr Asset kSprites[6] = {
    {"seq/quill.png", v::sprite_quill, 162, 44}, {"seq/moor.png", v::sprite_moor, 108, 42},
    {"seq/load_bar.png", v::sprite_load, 0, 0},  {"seq/vantle.png", v::sprite_vantle, 310, 135},
    {"seq/block.png", v::sprite_block, 0, 0},    {"seq/vantle_white.png", v::sprite_white, 310, 134},
};
constexpr Asset kStreams[9] = {
    {"seq/hum_ogg.ogg", v::sound_hum, 0, 0},       {"seq/huh_ogg.ogg", v::sound_huh, 0, 0},
    {"seq/scream_ogg.ogg", v::sound_scream, 0, 0}, {"seq/gunfire_ogg.ogg", v::sound_gunfire, 0, 0},
    {"seq/ambience.ogg", v::sound_ambience, 0, 0}, {"seq/woosh.ogg", v::sound_woosh, 0, 0},
    {"seq/spinning.ogg", v::sound_spinning, 0, 0}, {"seq/moor_call.ogg", v::sound_moor_call, 0, 0},
    {"seq/woosh2.ogg", v::sound_boom, 0, 0},
};

// result is the entry count that UnpackIntro returned. The intro's assets are loaded, drawn and
// freed only if this holds, so the count must not change during the object's life.
bool ArchiveUnpacked() { return Self(v::result).Real() > kTolerance; }

// Where the intro's files are unpacked: the save folder, or the run's own
// temporary folder when the save folder cannot be written.
std::string IntroFolder() {
  return IsSet(Global(g::save_read_only)) ? Builtin(bv::temp_directory).Text() : std::string();
}

// Unpacks the intro's archive; the count of its entries, or 0 when its files
// did not arrive (nothing could be written).
Value UnpackIntro() {
  const std::string folder = IntroFolder();
  Value count = Call(bi::zip_unzip, "start_sequence/start_seq.zip", folder + "seq/");
  // A positive count alone does not prove that the files were written, so the last animation frame
  // is looked for on disk. Its number, 98, has to agree with image_max.
  if (count.Real() > kTolerance && !IsSet(Call(bi::file_exists, folder + "seq/spr_opening_seq_98.png"))) return 0;
  return count;
}

// Reads the object's x and y, so they must be set first. Each word starts at five times its size
// and fully transparent, and is to end at about 0.7.
void SetUpWords() {
  const double x = Builtin(bv::x).Real(), y = Builtin(bv::y).Real();
  // The first two words share a line; the last word's tall picture is
  // centred far enough below them that, once all three have shrunk to their
  // final size, its letters start below theirs.
  Self(v::quill_x) = x - 74;
  Self(v::quill_y) = y + 198;
  Self(v::moor_x) = x + 106;
  Self(v::moor_y) = y + 198;
  Self(v::vantle_x) = x - 10;
  Self(v::vantle_y) = y + 295;
  for (const Word& w : kWords) {
    Self(w.flag) = 0;
    Self(w.alpha) = 0;
    Self(w.size) = 5;
    Self(w.finish) = 0.7;
  }
}

void ZoomWord(const Word& w) {
  if (!IsSet(Self(w.flag))) return;
  if (Self(w.size).Real() <= Self(w.finish).Real() + kTolerance) {
    Self(w.flag) = 0;
    Self(w.next) = 1;
  } else {
    Add(w.size, -Self(v::text_deduct).Real());
    Add(w.alpha, Self(v::text_alpha_add).Real());
  }
}

// The table is not sorted by time (55 comes after 60), so the whole of it is checked in each step.
// sound_count goes up at the end, which lets the cues due at 0 play in the first step.
void PlayDueCues() {
  for (int i = 0; i < 10; ++i) {
    Var done = Self(kCueDone[i]);
    if (IsSet(done) || Self(kCueTime[i]).Real() > Self(v::sound_count).Real()) continue;
    // done stands for the instance field itself, so this marks the cue as played. It is set before
    // the sound is tested, so a silent cue is not tried again.
    done = 1;
    // A cue whose file could not be streamed stays silent, as does one that
    // holds no sound at all (the audio built-ins give none with audio off).
    if (Self(kCues[i].sound) >= Value(0))
      Call(bi::audio_play_sound_on, Self(v::audio_emitter), Self(kCues[i].sound), 0, 1);
    // Outside the sound test on purpose of order: the flash is raised even when the boom itself is
    // silent, and the intro can still reach its end.
    if (i == kBoomCue) Self(v::white_do) = 1;
  }
  Add(v::sound_count, 1);
}

// Raises the white picture's alpha by 0.07 a step until it reaches 1 (15 steps, ending at about
// 1.05), then lowers it again. At the bottom it switches itself off and sets finished, the one
// place where that happens, so the closing fade depends on this flash having run.
void Flash() {
  if (Self(v::white_dir).Int() == 1) {
    if (Self(v::white_alpha).Real() >= 1 - kTolerance) {
      Self(v::white_dir) = -1;
    } else {
      Add(v::white_alpha, Self(v::white_step).Real());
    }
  } else if (Self(v::white_dir).Int() == -1) {
    if (Self(v::white_alpha).Real() > kTolerance) {
      Add(v::white_alpha, -Self(v::white_step).Real());
    } else {
      Self(v::white_do) = 0;
      Self(v::finished) = 1;
    }
  }
}

// The animation shows each frame once, in order: the frames before the one
// on screen are never drawn again, and go as soon as the next step comes
// (their draws have reached the device by then).
void FreeShownFrames() {
  // seq is -1 until the first frame has been loaded. A freed frame's slot is set to -1 so that
  // later steps skip it; with image_on at 5, slots 4 down to 0 are looked at and at most the
  // newest still holds a sprite.
  if (!Self(v::seq).Get().IsArray()) return;
  for (int32_t i = Self(v::image_on).Int() - 1; i >= 0; --i) {
    if (Self(v::seq)[i].Real() < 0) continue;
    Call(bi::sprite_delete, Self(v::seq)[i]);
    Self(v::seq).Set(i, -1);
  }
}

// Takes the names of the fields, not their values, and reads them from the current instance.
void DrawWord(v::Instance sprite, v::Instance x, v::Instance y, v::Instance size, v::Instance alpha) {
  Call(bi::draw_sprite_ext, Self(sprite), 0, Self(x), Self(y), Self(size), Self(size), 0, kWhite, Self(alpha));
}

void DrawLoading() {
  const double cx = Builtin(bv::x).Real(), cy = Builtin(bv::y).Real();
  const double barMax = Self(v::bar_max).Real(), barHeight = Self(v::bar_height).Real();
  Call(bi::draw_background, bg::bg_loader_name, 0, 0);
  // The filled part grows with the number of loaded frames: at load_on 49 of 98 it is 300 / 98 *
  // 49 = 150 pixels wide, half of the outline.
  if (ArchiveUnpacked())
    Call(bi::draw_sprite_stretched, Self(v::sprite_load), 0, cx - barMax * 0.5, cy - barHeight * 0.5,
         barMax / Self(v::image_max).Real() * Self(v::load_on).Real(), 21);
  Call(bi::draw_set_colour, Self(v::bar_outline));
  Call(bi::draw_rectangle, cx - barMax * 0.5, cy - barHeight * 0.5, cx + barMax * 0.5, cy + barHeight * 0.5, 1);
}

void DrawAnimation() {
  Call(bi::draw_sprite_stretched_ext, Self(v::sprite_block), 0, 0, 0, Builtin(bv::room_width), Builtin(bv::room_height),
       0, Self(v::block_alpha));
  // Draws the current frame before image_on moves on. That order is what allows FreeShownFrames to
  // delete everything below image_on in the next step.
  Call(bi::draw_sprite_ext, Self(v::seq)[Self(v::image_on).Int()], 0, Builtin(bv::x), Builtin(bv::y), Self(v::size),
       Self(v::size), 0, kWhite, 1);
  // Three phases: the 98 advances of the animation, then the shrinking of its last frame from 1.6
  // to 1 while the block behind it fades out, then the start of the words. image_on stops at
  // image_max, so the last frame stays loaded and is still drawn.
  if (Self(v::image_on).Real() < Self(v::image_max).Real()) {
    Add(v::image_on, 1);
  } else if (Self(v::size).Real() > Self(v::size_after).Real()) {
    Add(v::size, -Self(v::size_deduct).Real());
    if (Self(v::block_alpha).Real() > kTolerance) Add(v::block_alpha, -Self(v::block_deduct).Real());
  } else if (IsSet(Self(v::do_once))) {
    Self(v::do_once) = 0;
    Self(v::do_quill) = 1;
  }
  // While the words zoom, the last one is drawn on top of the other two. Once all have settled it
  // goes beneath them, with the white flash directly over it.
  const bool finished = IsSet(Self(v::do_finished));
  if (finished) {
    DrawWord(v::sprite_vantle, v::vantle_x, v::vantle_y, v::vantle_size, v::vantle_alpha);
    if (IsSet(Self(v::white_do))) DrawWord(v::sprite_white, v::vantle_x, v::vantle_y, v::vantle_size, v::white_alpha);
  }
  DrawWord(v::sprite_quill, v::quill_x, v::quill_y, v::quill_size, v::quill_alpha);
  DrawWord(v::sprite_moor, v::moor_x, v::moor_y, v::moor_size, v::moor_alpha);
  if (!finished) DrawWord(v::sprite_vantle, v::vantle_x, v::vantle_y, v::vantle_size, v::vantle_alpha);
}

}  // namespace

GAME_EVENT(obj_start_seq_Create_0) {
  Self(v::audio_emitter) = Call(bi::audio_emitter_create);
  Call(bi::audio_emitter_gain, Self(v::audio_emitter), 0.6);
  // Has to precede the loading below, which asks ArchiveUnpacked().
  Self(v::result) = UnpackIntro();
  Self(v::seq) = -1;
  Self(v::do_once) = 1;
  Self(v::image_on) = 0;
  Self(v::load_on) = 0;
  // The index of the last frame, not the count: frames 0 to 98 make 99 files.
  Self(v::image_max) = 98;
  Self(v::loaded) = 0;
  Self(v::file) = "";
  Self(v::finished) = 0;
  Self(v::finished_delay) = 0;
  Self(v::finished_delay_max) = 60;
  Self(v::finished_fade) = 0;
  Self(v::bar_max) = 300;
  Self(v::bar_height) = 20;
  Self(v::bar_outline) = kWhite;
  // The centre of the view, 30 pixels up. SetUpWords derives the word positions from it, so it is
  // set before that call.
  SetBuiltin(bv::x, Builtin(bv::view_wview).Real() * 0.5);
  SetBuiltin(bv::y, Builtin(bv::view_hview).Real() * 0.5 - 30);
  Self(v::size) = 1.6;
  Self(v::size_after) = 1;
  Self(v::size_deduct) = 0.05;
  if (ArchiveUnpacked()) {
    const std::string folder = IntroFolder();
    for (const Asset& a : kSprites) Self(a.var) = Call(bi::sprite_add, folder + a.file, 1, 0, 0, a.xorigin, a.yorigin);
    for (const Asset& a : kStreams) Self(a.var) = Call(bi::audio_create_stream, folder + a.file);
  }
  for (int i = 0; i < 10; ++i) {
    Self(kCueDone[i]) = 0;
    Self(kCueTime[i]) = kCues[i].at;
  }
  Self(v::do_sound) = 0;
  Self(v::sound_count) = 0;
  SetUpWords();
  Self(v::do_finished) = 0;
  Self(v::text_deduct) = 0.4;
  Self(v::text_alpha_add) = 0.1;
  Self(v::block_alpha) = 1;
  Self(v::block_deduct) = 0.1;
  Self(v::white_do) = 0;
  Self(v::white_dir) = 1;
  Self(v::white_alpha) = 0;
  Self(v::white_step) = 0.07;
  Call(bi::show_debug_message, "boot: intro loading");
}

GAME_EVENT(obj_start_seq_Step_0) {
  // Nothing below may run in this case, because the sprite and stream fields were not filled;
  // hence the return right after the destroy.
  if (!ArchiveUnpacked()) {
    // Without the intro's files there is nothing to show: go on to the quote.
    InstanceCreate(0, 0, obj::obj_quotes);
    Call(bi::instance_destroy);
    return;
  }
  // One frame is loaded per step, which leaves the draw event room to show the bar growing.
  // load_on stays at 98 after the last one, so the number of loaded frames is then load_on + 1.
  if (!IsSet(Self(v::loaded))) {
    Self(v::file) = IntroFolder() + "seq/spr_opening_seq_" + Call(bi::string, Self(v::load_on)).Text() + ".png";
    Self(v::seq).Set(Self(v::load_on).Int(), Call(bi::sprite_add, Self(v::file), 1, 0, 0, 175, 175));
    if (Self(v::load_on).Real() < Self(v::image_max).Real()) {
      Add(v::load_on, 1);
    } else {
      // The cue times, zooms and flash count steps, so the intro's pace hangs on this speed. It is
      // set when loading ends, before the first cue is due.
      SetBuiltin(bv::room_speed, 30);
      Self(v::loaded) = 1;
      Self(v::do_sound) = 1;
      Call(bi::show_debug_message, "boot: intro playing");
    }
  } else {
    FreeShownFrames();
  }
  // Words first, then cues, then the flash: do_finished or white_do raised in this step can start
  // the flash without waiting for the next one. The flash needs both, the words settled and the
  // boom reached.
  for (const Word& w : kWords) ZoomWord(w);
  if (IsSet(Self(v::do_sound))) PlayDueCues();
  if (Self(v::white_do).Int() > 0 && Self(v::do_finished).Int() > 0) Flash();
}

GAME_EVENT(obj_start_seq_Draw_0) {
  if (!IsSet(Self(v::loaded))) {
    DrawLoading();
  } else {
    DrawAnimation();
  }
  // From here on the intro is over and just being closed: 60 more draws show the final picture,
  // then the block fades in over it by 0.05 a draw. The limit lies above 1, so the full cover is
  // drawn before the quote takes over.
  if (!IsSet(Self(v::finished))) return;
  Add(v::finished_delay, 1);
  if (Self(v::finished_delay).Real() <= Self(v::finished_delay_max).Real()) return;
  Add(v::finished_fade, 0.05);
  Call(bi::draw_sprite_stretched_ext, Self(v::sprite_block), 0, 0, 0, Builtin(bv::room_width), Builtin(bv::room_height),
       0, Self(v::finished_fade));
  if (Self(v::finished_fade).Real() > 1 + kTolerance) {
    Self(v::finished_fade) = 1;
    InstanceCreate(0, 0, obj::obj_quotes);
    Call(bi::instance_destroy);
  }
}

// The emitter is freed first because it was created whether or not the archive could be unpacked;
// the rest exists only if it was.
GAME_EVENT(obj_start_seq_Destroy_0) {
  Call(bi::audio_emitter_free, Self(v::audio_emitter));
  if (!ArchiveUnpacked()) return;
  for (const Asset& a : kSprites) Call(bi::sprite_delete, Self(a.var));
  for (const Asset& a : kStreams) Call(bi::audio_destroy_stream, Self(a.var));
  // The array test covers a destroy before the first frame was loaded, when seq is still -1 and
  // cannot be indexed.
  for (int i = 0; i < Self(v::load_on).Int() + 1 && Self(v::seq).Get().IsArray(); ++i)
    Call(bi::sprite_delete, Self(v::seq)[i]);
}

// ---- loading-screen quote ----

namespace {

// The \r in a text is a line break, which string_width and string_height take into account when
// the quote is measured.
struct Quote {
  const char* text;
  const char* author;
};
// The loop in the Create event repeats this table's length, so a quote added here needs the 22
// there raised too.
constexpr Quote kQuotes[22] = {
    {"Snow is just rain\rthat has learned to wait.", "- Old Tom of the Fells"},
    {"Never trust a snowman\rwho keeps his hands in his pockets.", "- Granny Weatherall"},
    {"The best gift is the one\ryou did not have to wrap.", "- Uncle Bramble"},
    {"A warm hearth and a full stocking\rcure most of winter's ills.", "- The Almanac"},
    {"I came for the pudding.\rI stayed for the fight.", "- A Passing Elf"},
    {"Every candle knows\rhow short the night really is.", "- Mother Ember"},
    {"If the sleigh is late,\rblame the reindeer.", "- Dispatch Office"},
    {"Carols are louder\rwhen sung from a rooftop.", "- The Chimney Choir"},
    {"Frost paints the windows\rso nobody has to.", "- Painter Hollis"},
    {"There is no such thing\ras too much tinsel.", "- Aunt Glitter"},
    {"The quickest way to warm up\ris to run from a snowball.", "- Coach Pebble"},
    {"Mince pies are best\rwhen somebody else baked them.", "- The Pantry Ghost"},
    {"Beware the quiet cousin\rwith the biggest snowball.", "- Family Lore"},
    {"Mistletoe: the only plant\rthat starts arguments.", "- The Gardener"},
    {"Wrap up warm,\rthe wind has opinions.", "- Captain Drift"},
    {"A long night\ris only long for those who sleep.", "- Night Watchman"},
    {"The turkey never\rsaw it coming.", "- The Butcher"},
    {"Jingle softly,\rsome of us are hiding.", "- A Cautious Bell"},
    {"Footprints in the snow\rtell every secret.", "- Detective Flake"},
    {"Give generously,\rduck quickly.", "- The Village Motto"},
    {"Winter is coming,\rand it brought presents.", "- The Herald"},
    {"Some traditions are older\rthan anyone who remembers them.", ""},
};

}  // namespace

GAME_EVENT(obj_quotes_Create_0) {
  Cursor_Set_Candy({});
  StartThemeMusic();
  Self(v::quote_on) = 0;
  Self(v::quote_width) = 600;
  Self(v::qx) = 0;
  Self(v::qy) = 0;
  Self(v::ax) = 0;
  Self(v::ay) = 0;
  Self(v::virgin) = 1;
  Self(v::fade_alpha) = 1;
  Self(v::fade_step) = 0.05;
  // 1 fades the black cover out to reveal the quote, 0 fades it in again and leads to the main
  // menu.
  Self(v::fade_dir) = 1;
  Self(v::quote_font) = velmorant::res::font::fnt_description_large;
  Self(v::author_font) = velmorant::res::font::fnt_description_bold;
  for (int i = 0; i < 22; ++i) {
    Self(v::quote).Set(i, kQuotes[i].text);
    Self(v::author).Set(i, kQuotes[i].author);
  }
  Self(v::quotes_max) = Self(v::quote).Get().Length();
  Call(bi::show_debug_message, "boot: quote");
}

GAME_EVENT(obj_quotes_Draw_0) {
  const double vx = Builtin(bv::view_xview).Real(), vy = Builtin(bv::view_yview).Real();
  const double vw = Builtin(bv::view_wview).Real(), vh = Builtin(bv::view_hview).Real();
  // Choosing and measuring wait for the first draw and happen once. The font must be set before
  // string_width and string_height, which measure with the current one; the index is rounded down,
  // so 3.7 picks quote 3.
  if (IsSet(Self(v::virgin))) {
    Self(v::quote_on) = std::floor(Random(Self(v::quotes_max).Real()));
    Call(bi::draw_set_font, Self(v::quote_font));
    Value text = Self(v::quote)[Self(v::quote_on).Int()];
    Self(v::quote_width) = Call(bi::string_width, text);
    Self(v::quote_height) = Call(bi::string_height, text);
    Self(v::qx) = vx + vw / 2 - Self(v::quote_width).Real() / 2;
    Self(v::qy) = vy + vh / 2 - Self(v::quote_height).Real() / 2;
    // The author line starts at the quote's left edge, 30 pixels below its last line.
    Self(v::ax) = Self(v::qx);
    Self(v::ay) = Self(v::qy).Real() + Self(v::quote_height).Real() + 30;
    Self(v::virgin) = 0;
  }
  const double qx = Self(v::qx).Real(), qy = Self(v::qy).Real();
  const double qw = Self(v::quote_width).Real(), qh = Self(v::quote_height).Real();
  Call(bi::draw_background_stretched, bg::bg_menu, vx, vy, vw, vh);
  // The dark panel begins 40 above the quote and is 110 higher than it, so it ends 70 below: the
  // author line at 30 lies inside with 40 pixels left for its height.
  Call(bi::draw_sprite_stretched_ext, spr::spr_black, 0, qx - 100, qy - 40, qw + 200, qh + 110, 0, 0.5);
  Call(bi::draw_sprite, spr::spr_quotes, 0, qx - 80, qy - 20);
  Call(bi::draw_sprite, spr::spr_quotes, 1, qx + qw + 12, qy + qh - 20);
  draw_text_outline({qx, qy, Self(v::quote)[Self(v::quote_on).Int()], Self(v::quote_font), kWhite, 0, 1});
  draw_text_outline(
      {Self(v::ax), Self(v::ay), Self(v::author)[Self(v::quote_on).Int()], Self(v::author_font), kWhite, 0, 1});
  // Drawn last, so the cover lies over the quote and its panel as well as the background.
  Call(bi::draw_sprite_ext, spr::spr_black, 0, 0, 0, vw, vh, 0, 0, Self(v::fade_alpha));

  if (Same(Self(v::fade_dir), 1)) {
    if (Self(v::fade_alpha).Real() > kTolerance) {
      Add(v::fade_alpha, -Self(v::fade_step).Real());
    } else {
      Self(v::fade_alpha) = 0;
    }
  } else if (Self(v::fade_alpha).Real() >= 1 - kTolerance) {
    Self(v::fade_alpha) = 1;
    InstanceCreate(0, 0, obj::obj_main_menu);
    Call(bi::instance_destroy);
  } else {
    Add(v::fade_alpha, Self(v::fade_step).Real());
  }
  // There is no time limit: the quote stays until a key or button is pressed. A press during the
  // fade-in counts too and turns the fade around from where it is, for example from 0.4 back up to
  // 1. Nothing sets fade_dir to 1 again, so further presses change nothing.
  if (IsSet(Call(bi::keyboard_check_pressed, 1)) || IsSet(Call(bi::mouse_check_button_pressed, -1)))
    Self(v::fade_dir) = 0;
}

GAME_EVENT(obj_quotes_Destroy_0) {
  Self(v::quote) = 0;
  Self(v::author) = 0;
}

}  // namespace game
