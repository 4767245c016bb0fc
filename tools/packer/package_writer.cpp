/*
 * Lays a game out as one growing byte buffer, chunk after chunk, and fills in forward references
 * once their targets have a position. Out holds the buffer, the table of distinct strings and two
 * lists of words awaiting an offset. Offsets count from the FORM tag at position 0. String fields
 * must all be written before STRG, because that chunk stores the table as it then stands, and both
 * lists are resolved only after the last chunk. A WriteFault raised on the way ends the work and
 * becomes the result's error text.
 */
#include "tools/packer/package_writer.h"

#include <cstring>
#include <map>
#include <stdexcept>

namespace packer {
namespace {

using namespace package;

// Carries the reason a game cannot be stored. WritePackage catches this type alone, so an
// exception of another kind, such as one from a bytecode writer, passes on to its caller.
struct WriteFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The multi-byte writers copy a value's memory as it is, in the byte order of the host.
class Out {
 public:
  std::vector<uint8_t> b;

  uint32_t Pos() const { return uint32_t(b.size()); }
  void U8(uint8_t v) { b.push_back(v); }
  void U16(uint16_t v) { Raw(&v, 2); }
  void I16(int16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void I32(int32_t v) { Raw(&v, 4); }
  void U64(uint64_t v) { Raw(&v, 8); }
  void F32(float v) { Raw(&v, 4); }
  // A flag takes a whole 32-bit word, so the fields after it stay 4-byte aligned.
  void Bool(bool v) { U32(v ? 1 : 0); }
  void Raw(const void* p, size_t n) {
    const uint8_t* s = static_cast<const uint8_t*>(p);
    b.insert(b.end(), s, s + n);
  }
  // Pads with zeros to a multiple of 4 counted from the package start: 13 bytes grow to 16, and 16
  // stay 16.
  void Align4() {
    while (b.size() % 4) b.push_back(0);
  }
  // Writes a zero word and returns its position for a later Patch. A slot that is never patched
  // keeps 0, which is how the lists mark an empty entry.
  uint32_t Reserve() {
    uint32_t at = Pos();
    U32(0);
    return at;
  }
  // Overwrites four bytes that must already be in the buffer; it never extends it. The memcpy
  // works at any alignment of the slot.
  void Patch(uint32_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
  // Marks the current position as the record a reserved slot points at.
  void Here(uint32_t slot) {
    // The padding has to come before Pos is read, or the slot would point at the padding instead
    // of the record.
    Align4();
    Patch(slot, Pos());
  }

  // String fields: resolved once STRG is written.
  void Str(const std::string& s) { m_stringFixups.emplace_back(Reserve(), Intern(s)); }
  // An absent string is a zero word. An empty but present one is interned and gets a real offset,
  // so the two stay distinct in the package.
  void OptStr(const std::optional<std::string>& s) {
    if (s) Str(*s);
    else U32(0);
  }
  // Texture-page references: resolved once TPAG is written.
  void PageRef(int32_t index) {
    // A negative index means no picture. It is stored as 0 and leaves no fixup behind.
    if (index < 0) return U32(0);
    // The upper bound is tested in ResolvePages, once the entries' offsets have been collected.
    m_pageFixups.emplace_back(Reserve(), uint32_t(index));
  }

  // Returns the string's place in the table, adding it at the end on first sight. With "a" and "b"
  // stored, "a" gives 0 again and "c" becomes 2. Ids never change afterwards, so fixups can hold
  // them.
  uint32_t Intern(const std::string& s) {
    auto [it, added] = m_stringIds.emplace(s, uint32_t(m_strings.size()));
    if (added) m_strings.push_back(s);
    return it->second;
  }
  // Refers to the live table, so nothing may be interned while a caller walks it.
  const std::vector<std::string>& Strings() const { return m_strings; }
  // Needs one offset for each interned id, in id order; the STRG loop supplies them that way.
  void ResolveStrings(const std::vector<uint32_t>& firstChar) {
    for (auto [at, id] : m_stringFixups) Patch(at, firstChar[id]);
  }
  void ResolvePages(const std::vector<uint32_t>& entries) {
    // Valid indices end at the entry count minus one: with 5 entries, 4 is patched and 5 is
    // refused.
    for (auto [at, index] : m_pageFixups) {
      if (index >= entries.size())
        throw WriteFault("texture-page index " + std::to_string(index) + " is out of range (" +
                         std::to_string(entries.size()) + " entries)");
      Patch(at, entries[index]);
    }
  }

 private:
  // Maps a text to its index in m_strings; the two grow together in Intern.
  std::map<std::string, uint32_t> m_stringIds;
  std::vector<std::string> m_strings;
  // Each pair is the position of a reserved word, then the string id or texture-page index it
  // stands for.
  std::vector<std::pair<uint32_t, uint32_t>> m_stringFixups, m_pageFixups;
};

// Writes a chunk: tag, length (patched), body.
template <class Fn>
void Chunk(Out& o, const char* tag, Fn body) {
  // The previous chunk already ends aligned, but the tag's own start must not depend on that.
  o.Align4();
  uint32_t t;
  // Copies the four characters unchanged, so the tag appears in the package in reading order.
  std::memcpy(&t, tag, 4);
  o.U32(t);
  uint32_t length = o.Reserve();
  body();
  o.Align4();
  // The length covers the body and its end padding but not the tag or the length word. With the
  // length word at 4 and a body from 8 to 18, padding ends at 20 and the length is 20 - 4 - 4 =
  // 12.
  o.Patch(length, o.Pos() - length - 4);
}

// A list: count then reserved offsets; `each` writes item i after Here(slot).
template <class Range, class Fn>
void List(Out& o, const Range& items, Fn each) {
  o.U32(uint32_t(items.size()));
  std::vector<uint32_t> slots;
  // The whole offset table is reserved before the first record, which keeps it contiguous even
  // when records hold lists of their own. Two items counted at 100 have slots at 104 and 108 and
  // the first record at 112.
  for (size_t i = 0; i < items.size(); ++i) slots.push_back(o.Reserve());
  for (size_t i = 0; i < items.size(); ++i) {
    o.Here(slots[i]);
    each(items[i]);
  }
}
// Works as List does, for entries that may be missing.
template <class T, class Fn>
void SlotList(Out& o, const Slots<T>& items, Fn each) {
  o.U32(uint32_t(items.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < items.size(); ++i) slots.push_back(o.Reserve());
  for (size_t i = 0; i < items.size(); ++i) {
    // A missing entry still counts and keeps its zero slot, so the entries after it keep their
    // indices.
    if (!items[i]) continue;
    o.Here(slots[i]);
    each(*items[i]);
  }
}

void WriteHeader(Out& o, const Header& h) {
  o.U8(h.debugByte);
  o.U8(kCurrentFormat);
  // Together with the two bytes before it this fills one word, so the string fields start aligned.
  o.U16(0);
  o.Str(h.fileName);
  o.Str(h.configName);
  o.U32(h.lastInstanceId), o.U32(h.lastTileId), o.U32(h.gameId);
  // Exactly 16 bytes are copied, with no length in front.
  o.Raw(h.buildId.data(), 16);
  o.Str(h.gameName);
  for (uint32_t v : h.version) o.U32(v);
  o.U32(h.windowWidth), o.U32(h.windowHeight), o.U32(h.infoFlags);
  // Seven zero words keep the place between the flags and the display name.
  for (int i = 0; i < 7; ++i) o.U32(0);
  o.Str(h.displayName);
  o.U64(h.targetMask), o.U64(h.functionClassMask);
  o.U32(h.steamAppId), o.U32(h.debuggerPort);
  o.U32(uint32_t(h.roomOrder.size()));
  for (int32_t r : h.roomOrder) o.I32(r);
}

void WriteOptions(Out& o, const Options& op) {
  o.U32(0x80000000u), o.U32(2), o.U32(op.switches), o.U32(0);
  o.I32(op.scale), o.U32(op.windowColour);
  o.U32(op.colourDepth), o.U32(op.resolution), o.U32(op.frequency);
  o.U32(op.word9), o.U32(op.word10), o.U32(0), o.U32(0);
  o.Str(op.loadingImage);
  o.U32(op.word14 ? 255u : 0u);  // a set word 14 is stored as 255; the reader takes any non-zero value
  o.U32(uint32_t(op.constants.size()));
  // Each constant takes two words even without a value, since OptStr then writes 0.
  for (const Constant& k : op.constants) o.Str(k.name), o.OptStr(k.value);
}

// Stores at most one action: a negative index gives count 0, any other gives one record whose last
// word is the index.
void WriteActionList(Out& o, int32_t codeIndex) {
  if (codeIndex < 0) return o.U32(0);  // an empty action list
  o.U32(1);
  uint32_t slot = o.Reserve();
  // Pointing the slot at once makes it refer to the very next word: a slot at 40 holds 44.
  o.Here(slot);
  // Zeroes all words of the action but the last, which is left for the code index.
  for (uint32_t w = 0; w + 1 < kActionWords; ++w) o.U32(0);
  o.I32(codeIndex);
}

// Twelve words, shared by the room's own tile list and by layers of type 3, so a change here
// alters both.
void WriteTile(Out& o, const TileDef& t) {
  o.I32(t.x), o.I32(t.y), o.I32(t.background), o.I32(t.left), o.I32(t.top), o.I32(t.width), o.I32(t.height);
  o.I32(t.depth), o.I32(t.id), o.F32(t.xScale), o.F32(t.yScale), o.U32(t.colour);
}

// Ten words, shared by the room's background list and by layers of type 1.
void WriteRoomBackground(Out& o, const RoomBackground& b) {
  o.Bool(b.visible), o.Bool(b.foreground), o.I32(b.background), o.I32(b.x), o.I32(b.y);
  o.Bool(b.htiled), o.Bool(b.vtiled), o.I32(b.hspeed), o.I32(b.vspeed), o.Bool(b.stretch);
}

// Writes the fixed fields first, with reserved words for the lists, and then the lists themselves,
// pointing each word at its list as it begins.
void WriteRoom(Out& o, const Room& r) {
  if (r.backgrounds.size() > size_t(kRoomSlots) || r.views.size() > size_t(kRoomSlots))
    throw WriteFault("room " + r.name + " has more than 8 background or view entries");
  o.Str(r.name), o.Str(r.caption);
  o.I32(r.width), o.I32(r.height), o.I32(r.speed), o.Bool(r.persistent), o.U32(r.colour), o.Bool(r.showColour);
  o.I32(r.creationCode);
  // Bit 2 is inverted: it is set when the display buffer is not cleared. The layout version fills
  // the upper half. Views enabled, no view background clearing, display buffer cleared and version
  // 2 give 0x00020001.
  o.U32((r.viewsEnabled ? 1u : 0u) | (r.clearViewBackground ? 2u : 0u) | (r.clearDisplayBuffer ? 0u : 4u) |
        uint32_t(uint16_t(r.layoutVersion)) << 16);
  // The declarations run left to right, which fixes the order of the four offsets in the record.
  uint32_t bgList = o.Reserve(), viewList = o.Reserve(), instList = o.Reserve(), tileList = o.Reserve();
  o.Bool(r.physics);
  for (int i = 0; i < 4; ++i) o.U32(0);
  o.F32(r.gravityX), o.F32(r.gravityY), o.F32(r.pixelsToMetres);
  // Below version 2 the record has no such word at all. The 0 can stand for "no layers" because
  // position 0 holds the FORM tag and is never a slot.
  uint32_t layerList = r.layoutVersion >= 2 ? o.Reserve() : 0;

  o.Here(bgList);
  List(o, r.backgrounds, [&](const RoomBackground& b) { WriteRoomBackground(o, b); });
  o.Here(viewList);
  List(o, r.views, [&](const RoomView& v) {
    o.Bool(v.visible), o.I32(v.viewX), o.I32(v.viewY), o.I32(v.viewWidth), o.I32(v.viewHeight);
    o.I32(v.portX), o.I32(v.portY), o.I32(v.portWidth), o.I32(v.portHeight);
    o.I32(v.hborder), o.I32(v.vborder), o.I32(v.hspeed), o.I32(v.vspeed), o.I32(v.follow);
  });
  o.Here(instList);
  List(o, r.instances, [&](const InstanceDef& d) {
    o.I32(d.x), o.I32(d.y), o.I32(d.object), o.I32(d.id), o.I32(d.creationCode);
    o.F32(d.xScale), o.F32(d.yScale), o.U32(d.colour), o.F32(d.rotation);
  });
  o.Here(tileList);
  List(o, r.tiles, [&](const TileDef& t) { WriteTile(o, t); });
  if (layerList) {
    o.Here(layerList);
    List(o, r.layers, [&](const RoomLayer& l) {
      o.U32(l.id), o.U32(l.type), o.I32(l.order);
      // The type decides what follows the three common words; a type other than 1, 2 or 3 has
      // nothing more.
      if (l.type == 1) {
        WriteRoomBackground(o, l.background);
        o.U32(l.colour);
      } else if (l.type == 2) {
        o.U32(uint32_t(l.instanceIds.size()));
        for (int32_t id : l.instanceIds) o.I32(id);
      } else if (l.type == 3) {
        uint32_t tiles = o.Reserve();
        o.Here(tiles);
        List(o, l.tiles, [&](const TileDef& t) { WriteTile(o, t); });
      }
    });
  }
}

// A typed sprite shares the leading fields with a plain one, then carries a single data block in
// place of frames and masks.
void WriteSprite(Out& o, const Sprite& s) {
  if (s.typed && s.typedKind != 1 && s.typedKind != 2)
    throw WriteFault("sprite " + s.name + ": only vector and skeleton sprites are written typed");
  o.Str(s.name);
  o.I32(s.width), o.I32(s.height);
  o.I32(s.bboxLeft), o.I32(s.bboxRight), o.I32(s.bboxBottom), o.I32(s.bboxTop);
  o.Bool(s.transparent), o.Bool(s.smooth), o.Bool(s.preload);
  o.I32(s.bboxMode), o.Bool(s.separateMasks), o.I32(s.xOrigin), o.I32(s.yOrigin);
  if (s.typed) {
    // Frame count -1, an unused word, the kind, another unused word, then the block.
    o.U32(0xFFFFFFFFu), o.U32(0), o.U32(s.typedKind), o.U32(0);
    if (s.typedKind == 1) {
      // The block goes in as it stands and may end off a word boundary; the next record's Here
      // pads.
      o.Raw(s.vector.data(), s.vector.size());
      return;
    }
    const SkeletonBlock& b = s.skeleton;
    // All three sizes come before the data. The blocks are packed without padding, so the atlas
    // starts at the JSON's start plus its size, and the image follows the atlas in the same way.
    o.U32(uint32_t(b.json.size())), o.U32(uint32_t(b.atlas.size())), o.U32(uint32_t(b.image.size()));
    o.U32(b.imageWidth), o.U32(b.imageHeight);
    o.Raw(b.json.data(), b.json.size());
    o.Raw(b.atlas.data(), b.atlas.size());
    o.Raw(b.image.data(), b.image.size());
    return;
  }
  o.U32(uint32_t(s.frames.size()));
  for (int32_t f : s.frames) {
    // PageRef would store a negative index as 0, so a missing frame has to be refused here.
    if (f < 0) throw WriteFault("sprite " + s.name + " has a frame without a texture-page entry");
    o.PageRef(f);
  }
  // A sprite has no mask, one mask or one per frame: with 4 frames, 0, 1 and 4 pass and 2 is
  // refused.
  if (s.masks.size() > 1 && s.masks.size() != s.frames.size())
    throw WriteFault("sprite " + s.name + " has " + std::to_string(s.masks.size()) + " masks for " +
                     std::to_string(s.frames.size()) + " frames");
  o.U32(uint32_t(s.masks.size()));
  const uint32_t rowBytes = MaskRowBytes(s.width);
  for (const auto& mask : s.masks) {
    // The source mask holds one element per pixel, row by row, so its size must match exactly
    // before it is indexed below.
    if (mask.size() != size_t(s.width) * size_t(s.height))
      throw WriteFault("sprite " + s.name + " has a mask that is not width x height");
    std::vector<uint8_t> packed(size_t(rowBytes) * s.height, 0);
    // Packs eight pixels to a byte, the leftmost in the top bit, and starts each row on a new
    // byte. The pixel at x = 10 is bit 0x80 >> 2 = 0x20 of the row's byte 1.
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x)
        if (mask[size_t(y) * s.width + x]) packed[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    o.Raw(packed.data(), packed.size());
  }
}

}  // namespace

// Returns the finished bytes, or only an error: on a fault the partly filled buffer is dropped and
// bytes stays empty.
WriteResult WritePackage(const Game& g, const BytecodeWriters& bytecode) {
  WriteResult result;
  Out o;
  // This must come before the header, whose own strings would otherwise take the first places in
  // the table.
  for (const std::string& s : g.strings) o.Intern(s);
  try {
    o.U32(MakeTag("FORM"));
    uint32_t formLength = o.Reserve();

    Chunk(o, "GEN8", [&] { WriteHeader(o, g.header); });
    Chunk(o, "OPTN", [&] { WriteOptions(o, g.options); });
    Chunk(o, "EXTN", [&] {
      // The three levels nest: files are written inside their extension's record and functions
      // inside their file's, each level with its own offset table.
      SlotList(o, g.extensions, [&](const Extension& e) {
        o.Str(e.name), o.Str(e.text2), o.Str(e.text3);
        SlotList(o, e.files, [&](const ExtensionFile& f) {
          o.Str(f.fileName), o.Str(f.finalFunction), o.Str(f.initFunction), o.U32(f.kind);
          SlotList(o, f.functions, [&](const ExtensionFunction& fn) {
            o.Str(fn.name), o.I32(fn.id), o.U32(fn.callKind), o.U32(fn.resultType), o.Str(fn.externalName);
            o.U32(uint32_t(fn.argumentTypes.size()));
            for (uint32_t t : fn.argumentTypes) o.U32(t);
          });
        });
      });
    });
    Chunk(o, "SOND", [&] {
      SlotList(o, g.sounds, [&](const Sound& s) {
        o.Str(s.name), o.U32(s.kind), o.Str(s.extension), o.Str(s.fileName), o.U32(s.effects);
        o.F32(s.volume), o.F32(s.pitch), o.U32(s.group), o.I32(s.dataIndex);
      });
    });
    Chunk(o, "AGRP", [&] { SlotList(o, g.audioGroups, [&](const AudioGroup& a) { o.Str(a.name); }); });
    Chunk(o, "SPRT", [&] { SlotList(o, g.sprites, [&](const Sprite& s) { WriteSprite(o, s); }); });
    Chunk(o, "BGND", [&] {
      SlotList(o, g.backgrounds, [&](const Background& b) {
        // Unlike a sprite frame, a background may have no picture; its reference is then 0.
        o.Str(b.name), o.Bool(b.transparent), o.Bool(b.smooth), o.Bool(b.preload), o.PageRef(b.texturePage);
      });
    });
    Chunk(o, "PATH", [&] {
      SlotList(o, g.paths, [&](const Path& p) {
        o.Str(p.name), o.U32(p.kind), o.Bool(p.closed), o.U32(p.precision), o.U32(uint32_t(p.points.size()));
        for (const PathPoint& pt : p.points) o.F32(pt.x), o.F32(pt.y), o.F32(pt.speed);
      });
    });
    Chunk(o, "SCPT", [&] { SlotList(o, g.scripts, [&](const Script& s) { o.Str(s.name), o.I32(s.codeIndex); }); });
    Chunk(o, "SHDR", [&] {
      SlotList(o, g.shaders, [&](const Shader& s) {
        // The top bit tells that the extra block follows the attributes: type 1 with extra data is
        // stored as 0x80000001.
        o.Str(s.name), o.U32(s.type | (s.hasExtra ? 0x80000000u : 0u));
        for (const auto& t : s.texts) o.OptStr(t);
        o.U32(uint32_t(s.attributes.size()));
        for (const auto& a : s.attributes) o.OptStr(a);
        if (s.hasExtra) {
          o.U32(s.extraVersion);
          // Version 0 has no blocks, version 1 has 4 and later ones have 6. Offsets and sizes are
          // copied from the game unchanged, with no fixup.
          int blocks = s.extraVersion >= 2 ? 6 : s.extraVersion >= 1 ? 4 : 0;
          for (int i = 0; i < blocks; ++i) o.U32(s.blocks[i].offset), o.U32(s.blocks[i].size);
        }
      });
    });
    Chunk(o, "FONT", [&] {
      SlotList(o, g.fonts, [&](const Font& f) {
        o.Str(f.name), o.Str(f.typeface), o.I32(f.size), o.Bool(f.bold), o.Bool(f.italic);
        // Stored one higher so that 0 can mean "not given": -1 becomes 0, 0 becomes 1 and 3
        // becomes 4.
        uint32_t aa = f.antiAlias >= 0 ? uint32_t(f.antiAlias + 1) & 0xFF : 0;
        // One word holds the first character in its low half, then the character set, then the
        // anti-alias byte. First 32, character set 1 and anti-alias 3 give 0x04010020.
        o.U32(uint32_t(f.first) | uint32_t(f.charset) << 16 | aa << 24);
        o.U32(f.last);
        o.PageRef(f.texturePage);
        o.F32(f.xScale), o.F32(f.yScale);
        List(o, f.glyphs, [&](const Glyph& gl) {
          // Seven 16-bit values and a closing zero make a 16-byte record, so glyphs need no
          // padding between them.
          o.U16(gl.character), o.I16(gl.x), o.I16(gl.y), o.I16(gl.width), o.I16(gl.height);
          o.I16(gl.advance), o.I16(gl.xOffset), o.U16(0);
        });
      });
      // The code page has no offset of its own; it simply follows the last font.
      o.Align4();
      for (uint16_t c : g.codePage) o.U16(c);
    });
    Chunk(o, "TMLN", [&] {
      SlotList(o, g.timelines, [&](const Timeline& t) {
        o.Str(t.name);
        o.U32(uint32_t(t.moments.size()));
        // Times and list offsets alternate in one table, which is completed before the first
        // action list is written.
        std::vector<uint32_t> lists;
        for (size_t i = 0; i < t.moments.size(); ++i) {
          // Equal times are refused as well: 10 followed by 10 fails, 10 followed by 11 passes.
          if (i && t.moments[i].time <= t.moments[i - 1].time)
            throw WriteFault("timeline " + t.name + ": moment times must ascend");
          o.I32(t.moments[i].time);
          lists.push_back(o.Reserve());
        }
        for (size_t i = 0; i < t.moments.size(); ++i) {
          o.Here(lists[i]);
          WriteActionList(o, t.moments[i].codeIndex);
        }
      });
    });
    Chunk(o, "OBJT", [&] {
      SlotList(o, g.objects, [&](const Object& ob) {
        o.Str(ob.name);
        // The mark shares the sprite's word as its top bit: sprite 5, marked, is stored as
        // 0x80000005.
        o.U32(uint32_t(ob.sprite) | (ob.marked ? 0x80000000u : 0u));
        o.Bool(ob.visible), o.Bool(ob.solid), o.I32(ob.depth), o.Bool(ob.persistent);
        o.I32(ob.parent), o.I32(ob.mask);
        const ObjectPhysics& p = ob.physics;
        o.Bool(p.enabled), o.Bool(p.sensor), o.I32(p.shape), o.F32(p.density), o.F32(p.restitution);
        // The point count sits among the fixed fields, while the points themselves follow the last
        // of them.
        o.I32(p.group), o.F32(p.linearDamping), o.F32(p.angularDamping), o.U32(uint32_t(p.points.size()));
        o.F32(p.friction), o.Bool(p.awake), o.Bool(p.kinematic);
        for (const auto& pt : p.points) o.F32(pt[0]), o.F32(pt[1]);
        // The outer list is plain, so an event group with nothing in it still gets a record with a
        // count of 0, and groups keep their positions.
        List(o, ob.events, [&](const std::vector<Event>& events) {
          List(o, events, [&](const Event& e) {
            o.U32(e.subtype);
            WriteActionList(o, e.codeIndex);
          });
        });
      });
    });
    Chunk(o, "ROOM", [&] { SlotList(o, g.rooms, [&](const Room& r) { WriteRoom(o, r); }); });
    // Only the tag and a zero length are written, 8 bytes in all.
    Chunk(o, "DAFL", [] {});
    // Filled in entry order and kept outside the chunk, because ResolvePages looks offsets up by
    // index at the very end.
    std::vector<uint32_t> entryOffsets;
    Chunk(o, "TPAG", [&] {
      o.U32(uint32_t(g.texturePages.size()));
      std::vector<uint32_t> slots;
      for (size_t i = 0; i < g.texturePages.size(); ++i) slots.push_back(o.Reserve());
      for (size_t i = 0; i < g.texturePages.size(); ++i) {
        o.Here(slots[i]);
        entryOffsets.push_back(o.Pos());
        const TexturePageEntry& e = g.texturePages[i];
        // Eleven 16-bit values are 22 bytes; the next Here or the chunk's end pads them to 24.
        for (int16_t v : {e.x, e.y, e.width, e.height, e.targetX, e.targetY, e.targetWidth, e.targetHeight, e.fullWidth,
                          e.fullHeight, e.page})
          o.I16(v);
      }
    });
    // Runs inside Chunk, after the tag and length are written, so Pos is exactly where the
    // returned body will start. An unset writer leaves the chunk empty.
    auto bytecodeBody = [&o](const std::function<std::vector<uint8_t>(uint32_t)>& write) {
      if (!write) return;
      const std::vector<uint8_t> body = write(o.Pos());
      o.Raw(body.data(), body.size());
    };
    // The writers run in this order, code before variables before functions, each at most once.
    Chunk(o, "CODE", [&] { bytecodeBody(bytecode.code); });
    Chunk(o, "VARI", [&] { bytecodeBody(bytecode.variables); });
    Chunk(o, "FUNC", [&] { bytecodeBody(bytecode.functions); });
    // Every string field is known by now: gather STRG.
    std::vector<uint32_t> firstChar;
    Chunk(o, "STRG", [&] {
      const auto& strings = o.Strings();
      o.U32(uint32_t(strings.size()));
      std::vector<uint32_t> slots;
      for (size_t i = 0; i < strings.size(); ++i) slots.push_back(o.Reserve());
      for (size_t i = 0; i < strings.size(); ++i) {
        o.Here(slots[i]);
        o.U32(uint32_t(strings[i].size()));
        // The slot points at the length word, but string fields point at the characters, 4 bytes
        // on: a record at 1000 is referred to as 1004.
        firstChar.push_back(o.Pos());
        o.Raw(strings[i].data(), strings[i].size());
        // The closing zero is not part of the stored length: "abc" has length 3 and takes 4 bytes
        // after it.
        o.U8(0);
      }
    });
    // Writes all texture records first and the image data after them, in a second pass.
    Chunk(o, "TXTR", [&] {
      o.U32(uint32_t(g.textures.size()));
      std::vector<uint32_t> slots;
      for (size_t i = 0; i < g.textures.size(); ++i) slots.push_back(o.Reserve());
      std::vector<uint32_t> images;
      for (size_t i = 0; i < g.textures.size(); ++i) {
        if (!g.textures[i]) continue;
        o.Here(slots[i]);
        o.U32(g.textures[i]->flags);
        // A texture without image data still needs its second word, so a plain zero is written
        // where the slot would have been.
        images.push_back(g.textures[i]->image.empty() ? 0 : o.Reserve());
        if (!images.back()) o.U32(0);
      }
      // Counts only present textures, as the first pass did, so it falls behind i after an empty
      // slot: in a list of A, none, B, the slot of B is images[1] while i is 2.
      size_t k = 0;
      for (size_t i = 0; i < g.textures.size(); ++i) {
        if (!g.textures[i]) continue;
        uint32_t slot = images[k++];
        if (!slot) continue;
        o.Here(slot);
        o.Raw(g.textures[i]->image.data(), g.textures[i]->image.size());
      }
    });
    Chunk(o, "AUDO", [&] {
      // The byte count precedes the data, and a missing entry keeps its index with a zero offset.
      SlotList(o, g.audio, [&](const AudioData& a) {
        o.U32(uint32_t(a.bytes.size()));
        o.Raw(a.bytes.data(), a.bytes.size());
      });
    });
    // These are the last steps that need the offsets. An index out of range surfaces only here,
    // and still yields an error with no bytes.
    o.ResolveStrings(firstChar);
    o.ResolvePages(entryOffsets);
    // Leaves out the FORM tag and the length word: a package of 1000 bytes stores 992.
    o.Patch(formLength, o.Pos() - 8);
  } catch (const WriteFault& f) {
    result.error = f.what();
    return result;
  }
  result.bytes = std::move(o.b);
  return result;
}

}  // namespace packer
