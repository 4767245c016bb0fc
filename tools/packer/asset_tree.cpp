/*
 * Turns a folder of JSON asset files into the in-memory game and its package bytes. Builder reads
 * the files of every resource kind and settles their indices first, so that resources can name one
 * another whatever the build order, then converts them kind by kind through Json, which checks
 * types and ranges. Images met on the way collect in one Atlas, which PackPages lays out once the
 * last resource is built. Rooms hand out instance and tile ids from shared counters that the
 * header then records. A fault is thrown as PackFault where it is found and becomes the result's
 * error in BuildGame.
 */
#include "tools/packer/asset_tree.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <json-c/json.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "runner/package/vector_block.h"
#include "tools/packer/image.h"
#include "tools/packer/map_grid.h"
#include "tools/packer/physics_fields.h"
#include "tools/packer/package_writer.h"

namespace packer {
namespace fs = std::filesystem;
using namespace package;

namespace {

// Carries a fault from any depth of the build up to the catch in BuildGame, so the reading and
// building methods need no error returns.
struct PackFault {
  PackError error;
};

// An empty `file` stands for the tree as a whole and an empty `field` for the file as a whole,
// which is how PackError::Text words them. Since this does not return, callers go on to use the
// value they have just checked without an else branch.
[[noreturn]] void Fail(const std::string& file, const std::string& field, const std::string& message) {
  throw PackFault{{file, field, message}};
}

// One JSON object of an asset file, with the path of fields leading to it so
// that a fault names the exact field.
class Json {
 public:
  // Borrows `obj` without taking a reference to it: the JsonPtr that owns the document has to
  // outlive this view and the views that Item and Object derive from it.
  Json(std::string file, json_object* obj, std::string prefix = "")
      : m_file(std::move(file)), m_obj(obj), m_prefix(std::move(prefix)) {}

  const std::string& file() const { return m_file; }
  // For an object reached as "events[2]", the key "code" gives "events[2].code"; at the top level
  // the prefix is empty and the key stands alone.
  std::string Field(const std::string& key) const { return m_prefix.empty() ? key : m_prefix + "." + key; }
  [[noreturn]] void Fail(const std::string& key, const std::string& message) const {
    // The qualification is needed because the member Fail hides the free function of the same
    // name.
    packer::Fail(m_file, Field(key), message);
  }

  // json-c represents a JSON null as a null pointer, so a key set to null and an absent key both
  // come back as nullptr here. Has and the typed getters build on that: writing null means the
  // same as leaving the field out.
  json_object* Get(const std::string& key) const {
    json_object* v = nullptr;
    return json_object_object_get_ex(m_obj, key.c_str(), &v) ? v : nullptr;
  }
  bool Has(const std::string& key) const {
    json_object* v = Get(key);
    return v && !json_object_is_type(v, json_type_null);
  }
  // Reads an integer and checks it in 64 bits before a caller narrows it. The range applies to a
  // value found in the file; `def` is returned as it is, so a caller may rely on a default outside
  // the range or must pass one that fits. A number written with a fraction, such as 3.0, is not of
  // json-c's integer type and is refused.
  int64_t Int(const std::string& key, int64_t def, int64_t lo = INT32_MIN, int64_t hi = INT32_MAX) const {
    if (!Has(key)) return def;
    json_object* v = Get(key);
    if (!json_object_is_type(v, json_type_int)) Fail(key, "expected a whole number");
    int64_t n = json_object_get_int64(v);
    if (n < lo || n > hi)
      Fail(key, std::to_string(n) + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return n;
  }
  // The default range of Int is exactly that of int32_t, so the cast cannot change the value.
  int32_t I32(const std::string& key, int32_t def) const { return int32_t(Int(key, def)); }
  int16_t I16(const std::string& key, int16_t def) const { return int16_t(Int(key, def, INT16_MIN, INT16_MAX)); }
  double Num(const std::string& key, double def) const {
    if (!Has(key)) return def;
    json_object* v = Get(key);
    if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
      Fail(key, "expected a number");
    return json_object_get_double(v);
  }
  bool Bool(const std::string& key, bool def) const {
    if (!Has(key)) return def;
    json_object* v = Get(key);
    if (!json_object_is_type(v, json_type_boolean)) Fail(key, "expected true or false");
    return json_object_get_boolean(v);
  }
  // Keeps "not given" apart from "given but not a text": the first yields nullopt, the second is a
  // fault. Code and Kind::Ref use this to tell an optional reference that was left out from one
  // that is wrong.
  std::optional<std::string> OptStr(const std::string& key) const {
    if (!Has(key)) return std::nullopt;
    json_object* v = Get(key);
    if (!json_object_is_type(v, json_type_string)) Fail(key, "expected a text");
    return std::string(json_object_get_string(v));
  }
  std::string Str(const std::string& key, const std::string& def) const { return OptStr(key).value_or(def); }
  std::string ReqStr(const std::string& key) const {
    if (!Has(key)) Fail(key, "is required");
    return *OptStr(key);
  }
  // Array items as values; `each` gets the item and its field path.
  std::vector<json_object*> Array(const std::string& key) const {
    // The pointers stay owned by the document, and the items' types are not checked here, so each
    // caller tests them or goes through Item or NumbersOf. A missing list gives an empty one,
    // which is why callers that need an entry test for empty themselves.
    std::vector<json_object*> items;
    if (!Has(key)) return items;
    json_object* v = Get(key);
    if (!json_object_is_type(v, json_type_array)) Fail(key, "expected a list");
    for (size_t i = 0; i < json_object_array_length(v); ++i) items.push_back(json_object_array_get_idx(v, i));
    return items;
  }
  // Wraps a list item as an object view whose prefix includes the position: item 2 of "moments" is
  // reported as "moments[2]". A null item fails the type test like any other non-object.
  Json Item(const std::string& key, size_t i, json_object* item) const {
    std::string field = Field(key) + "[" + std::to_string(i) + "]";
    if (!json_object_is_type(item, json_type_object)) packer::Fail(m_file, field, "expected an object");
    return Json(m_file, item, field);
  }
  // Unlike the scalar getters this has no default and fails on a missing field; where the object
  // is optional, the caller asks Has first.
  Json Object(const std::string& key) const {
    json_object* v = Get(key);
    if (!v || !json_object_is_type(v, json_type_object)) Fail(key, "expected an object");
    return Json(m_file, v, Field(key));
  }
  // A list of numbers of a given length, e.g. "origin": [x, y].
  std::vector<double> Numbers(const std::string& key, size_t minCount, size_t maxCount) const {
    return NumbersOf(Get(key), key, minCount, maxCount);
  }
  // Takes the value itself rather than looking it up, so that a list inside a list, which has no
  // key of its own, can be checked too; `key` then only names the place in a fault, for example
  // "points[3]".
  std::vector<double> NumbersOf(json_object* v, const std::string& key, size_t minCount, size_t maxCount) const {
    std::string want = "expected " + std::to_string(minCount) +
                       (minCount == maxCount ? "" : " to " + std::to_string(maxCount)) + " numbers";
    if (!v || !json_object_is_type(v, json_type_array)) Fail(key, want);
    size_t n = json_object_array_length(v);
    if (n < minCount || n > maxCount) Fail(key, want);
    std::vector<double> out;
    for (size_t i = 0; i < n; ++i) {
      json_object* x = json_object_array_get_idx(v, i);
      if (!json_object_is_type(x, json_type_int) && !json_object_is_type(x, json_type_double)) Fail(key, want);
      out.push_back(json_object_get_double(x));
    }
    return out;
  }
  // For json_object_object_foreach, which walks the keys of a bare json-c object.
  json_object* raw() const { return m_obj; }

 private:
  std::string m_file;
  json_object* m_obj;
  std::string m_prefix;
};

using JsonPtr = std::unique_ptr<json_object, int (*)(json_object*)>;

// `path` is where the file is opened and `rel` is how faults name it. The returned pointer holds
// the one reference to the document and drops it with json_object_put, which frees the whole tree
// of values, so views into it end with it.
JsonPtr ReadJson(const fs::path& path, const std::string& rel) {
  JsonPtr doc(json_object_from_file(path.c_str()), json_object_put);
  if (!doc) Fail(rel, "", std::string("not valid JSON: ") + json_util_get_last_err());
  if (!json_object_is_type(doc.get(), json_type_object)) Fail(rel, "", "expected a JSON object");
  return doc;
}

// The resources of one kind: names, files and indices (pins first, then the
// free slots in name order).
struct Resource {
  std::string name;
  std::string file;  // relative
  // A unique_ptr whose deleter is a function pointer has no default constructor, so the deleter
  // must be given even for an empty document.
  JsonPtr doc{nullptr, json_object_put};
  int32_t index = -1;
  Json json() const { return Json(file, doc.get()); }
};

struct Kind {
  std::vector<Resource> items;  // sorted by index
  // One more than the highest index, not the number of items: with resources at 0 and 5 it is 6
  // and four slots stay without a resource.
  size_t slots = 0;
  std::map<std::string, int32_t> byName;

  // Looks a name up for a reference field; an absent or null field gives -1.
  int32_t Ref(const Json& j, const std::string& key, const char* kind) const {
    // A name that is given must exist, so a result of -1 means "no reference" and cannot hide a
    // misspelt name. Whether -1 is acceptable is left to the caller.
    auto name = j.OptStr(key);
    if (!name) return -1;
    auto it = byName.find(*name);
    if (it == byName.end()) j.Fail(key, std::string("no ") + kind + " named \"" + *name + "\"");
    return it->second;
  }
};

// Loads one folder and settles the indices in two passes: pins are collected while reading, and
// files without a pin then take the lowest numbers left. With a.json and c.json unpinned and
// b.json pinned to 0, b is 0, a is 1 and c is 2.
Kind ReadKind(const fs::path& tree, const std::string& folder) {
  Kind kind;
  fs::path dir = tree / folder;
  // A missing folder is an empty kind and no fault, so a tree needs folders only for what it
  // contains.
  if (!fs::is_directory(dir)) return kind;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  // directory_iterator gives entries in no defined order; without the sort the free indices, and
  // with them the package, could differ from one run to the next.
  std::sort(files.begin(), files.end());
  std::map<int32_t, std::string> pinned;
  for (const fs::path& p : files) {
    Resource r;
    r.name = p.stem().string();
    r.file = folder + "/" + p.filename().string();
    r.doc = ReadJson(p, r.file);
    // An explicit -1 means the same as no index. The upper bound of 1048576 limits the size of the
    // slot table, which grows with the highest index and not with the number of files.
    r.index = int32_t(r.json().Int("index", -1, -1, 1 << 20));
    if (r.index >= 0) {
      auto [it, added] = pinned.emplace(r.index, r.file);
      if (!added) Fail(r.file, "index", "index " + std::to_string(r.index) + " is already pinned by " + it->second);
    }
    kind.items.push_back(std::move(r));
  }
  // This has to wait until every file is read, since a pin in a later file could otherwise claim a
  // number already given away. `next` only rises, and the pins are stepped over on the way.
  int32_t next = 0;
  for (Resource& r : kind.items) {
    if (r.index >= 0) continue;
    while (pinned.contains(next)) ++next;
    r.index = next++;
  }
  // Names map to the final indices, so the table is filled after the free slots are assigned and
  // before anything calls Ref.
  for (Resource& r : kind.items) {
    kind.byName[r.name] = r.index;
    kind.slots = std::max(kind.slots, size_t(r.index) + 1);
  }
  // Later steps rely on index order: rooms are built, and so number their instances and tiles, in
  // this order, and it is the room order when game.json gives none.
  std::sort(kind.items.begin(), kind.items.end(),
            [](const Resource& a, const Resource& b) { return a.index < b.index; });
  return kind;
}

// Images waiting to be packed; each becomes one texture-page entry. An image
// may stand for a smaller one (`targetWidth` x `targetHeight`): it is then art
// drawn larger than its size, kept at the resolution it is shown at. Each
// image belongs to a texture group (the resource's "texture_group", "" for
// none): a group's images share pages only with one another.
struct Atlas {
  // The three lists run in parallel: entry i of each describes the same image, so an entry must be
  // added to all of them through Add.
  std::vector<Image> images;
  std::vector<std::pair<int, int>> targets;
  std::vector<std::string> groups;
  // Returns the number that resources keep as their texture page. PackPages writes the entry of
  // image i at texturePages[i] whatever the packing order, so this number stays right after the
  // images are sorted. A target side of 0 stands for the image's own side.
  int32_t Add(Image image, const std::string& group, int targetWidth = 0, int targetHeight = 0) {
    targets.emplace_back(targetWidth ? targetWidth : image.width, targetHeight ? targetHeight : image.height);
    images.push_back(std::move(image));
    groups.push_back(group);
    return int32_t(images.size() - 1);
  }
};

// The texture group a resource names (none: "").
std::string TextureGroup(const Json& j) { return j.Str("texture_group", ""); }

// A shared page cut to the `width` x `height` at its top left.
Image Cropped(const Image& page, int width, int height) {
  Image out(width, height);
  // Copies row by row, because the rows of the two images differ in length; a pixel is four bytes.
  // The page must be at least `width` by `height`, which the caller ensures by limiting both to
  // the page size.
  for (int y = 0; y < height; ++y) std::memcpy(out.Pixel(0, y), page.Pixel(0, y), size_t(width) * 4);
  return out;
}

// Shelf packing, group by group (the images of no group first, then each
// group in the order it first appears), tallest first, one pixel apart: a
// texture group's images fill pages of their own, so that what is drawn
// together (the front end's images) is uploaded as a few pages rather than
// a part of many. An image goes on the first of its group's pages whose
// open shelf holds it, else on the first with room for a new shelf under
// the open one, else on a new page. An image larger than the page gets a
// page of its own size. A shared page ends one clear pixel past the images
// it holds (as far apart as two images are), so that no texture the device
// keeps is larger than what is drawn from it: a lone background, or the
// last page's few shelves, do not take a whole page edge squared.
void PackPages(Atlas& atlas, int pageSize, BuiltGame& out) {
  // For a page size of 100 and images of 40x30, 50x20 and 20x20 in one group: the first goes to
  // (0,0), the second to (41,0), and the third would end at 112, so it opens a shelf at (0,31).
  // The images reach 91 across and 51 down, and the page is cut to 92x52.
  Game& g = out.game;
  g.texturePages.assign(atlas.images.size(), {});
  // The empty name is entered up front so that images without a group come first even if a grouped
  // image was added earlier. The groups "ui", "", "map" give the order "", "ui", "map".
  std::vector<std::string> groupOrder{""};
  for (const std::string& group : atlas.groups)
    if (std::find(groupOrder.begin(), groupOrder.end(), group) == groupOrder.end()) groupOrder.push_back(group);
  auto rank = [&](size_t i) {
    return std::find(groupOrder.begin(), groupOrder.end(), atlas.groups[i]) - groupOrder.begin();
  };
  // Image numbers are sorted rather than the images, which must keep their places because
  // resources already hold those numbers. The stable sort leaves images of equal height in the
  // order they were added, so the same input gives the same pages.
  std::vector<size_t> order(atlas.images.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return atlas.images[a].height > atlas.images[b].height;
  });
  std::vector<Image> pages;
  std::vector<std::pair<int, int>> reach;  // per shared page: how far right and down its images reach
  // The shared pages of the group being packed, each with its open shelf:
  // where the next image on it goes and how tall the shelf is so far.
  struct Shelf {
    int page = 0, x = 0, y = 0, height = 0;
  };
  std::vector<Shelf> open;
  // Points into atlas.groups, which is not changed during packing. Null means that no image has
  // yet gone to a shared page.
  const std::string* group = nullptr;
  for (size_t i : order) {
    const Image& img = atlas.images[i];
    int page, px = 0, py = 0;
    // An oversized image is placed at (0,0) of its own page and is not entered in `open`, so
    // nothing else joins it. The reach of -1 marks the page as one that is not cut afterwards.
    if (img.width > pageSize || img.height > pageSize) {
      pages.emplace_back(img.width, img.height);
      reach.emplace_back(-1, -1);
      page = int(pages.size() - 1);
    } else {
      // The order has the images of a group together, so a change of name means the previous group
      // is finished. Forgetting its open shelves is what keeps the next group off its pages.
      if (!group || *group != atlas.groups[i]) open.clear(), group = &atlas.groups[i];
      // Once `at` is set both searches skip the remaining pages, so the first page that fits wins,
      // and a place on an open shelf of any page is preferred to starting a new shelf.
      Shelf* at = nullptr;
      for (Shelf& s : open)
        if (!at && s.x + img.width <= pageSize && s.y + img.height <= pageSize) at = &s;
      for (Shelf& s : open)
        if (!at && s.y + s.height + 1 + img.height <= pageSize) {
          // Moving below the tallest image so far, plus one pixel, gives up whatever was free to
          // the right on the old shelf. The width needs no test, since a new shelf is a whole page
          // wide and the image is known to be no wider.
          s.x = 0, s.y += s.height + 1, s.height = 0;
          at = &s;
        }
      if (!at) {
        pages.emplace_back(pageSize, pageSize);
        reach.emplace_back(0, 0);
        open.push_back({int(pages.size() - 1), 0, 0, 0});
        // The pointer into `open` is taken after push_back, which may move the elements, and is
        // used before the vector grows again.
        at = &open.back();
      }
      page = at->page;
      px = at->x, py = at->y;
      at->x += img.width + 1;
      at->height = std::max(at->height, img.height);
      auto& [right, bottom] = reach[size_t(page)];
      right = std::max(right, px + img.width);
      bottom = std::max(bottom, py + img.height);
    }
    pages[size_t(page)].Blit(img, px, py);
    // Entries are written at the image's own number, not at its position in the packing order. The
    // source rectangle is the image as stored, while target and full size are the size it stands
    // for: a 400x200 picture of a 100x50 sprite has width 400 and targetWidth 100.
    TexturePageEntry& e = g.texturePages[i];
    e.x = int16_t(px), e.y = int16_t(py), e.width = int16_t(img.width), e.height = int16_t(img.height);
    e.targetWidth = int16_t(atlas.targets[i].first), e.targetHeight = int16_t(atlas.targets[i].second);
    e.fullWidth = e.targetWidth, e.fullHeight = e.targetHeight;
    e.page = int16_t(page);
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto [right, bottom] = reach[i];
    // Only shared pages are cut; a page of its own keeps the exact size of its image. The extra
    // pixel is left out where it would pass the page size. The entries stay valid because cutting
    // takes away from the right and the bottom and so moves no image.
    if (right >= 0)
      pages[i] = Cropped(pages[i], std::min(pageSize, std::max(right, 1) + 1),
                         std::min(pageSize, std::max(bottom, 1) + 1));
  }
  for (const Image& p : pages) {
    out.pageImages.push_back(EncodePng(p));
    if (out.pageImages.back().empty()) Fail("", "", "cannot encode a texture page as PNG");
  }
  // Textures follow the order of the pages, so the `page` of an entry is also the texture's
  // number.
  for (const auto& png : out.pageImages) g.textures.push_back(Texture{0, png});
}

// Holds the state shared by one build: the resource tables, the waiting images, the id counters
// and the game being filled. Build moves the game out at the end, so a Builder serves for one
// call. The options are held by reference and must outlive it.
class Builder {
 public:
  Builder(fs::path tree, const PackOptions& options) : m_tree(std::move(tree)), m_options(options) {
    // A script's code index is its position in the script table, so the order of the table is part
    // of the data. emplace keeps the first of two equal names.
    for (size_t i = 0; i < options.scriptTable.size(); ++i) m_code.emplace(options.scriptTable[i], int32_t(i));
  }

  BuiltGame Build() {
    // All kinds are read before any is built, because references run in both directions: an object
    // may name a parent with a higher index, and rooms name objects and backgrounds. Ref needs
    // complete name tables for that.
    m_sprites = ReadKind(m_tree, "sprites");
    m_backgrounds = ReadKind(m_tree, "backgrounds");
    m_fonts = ReadKind(m_tree, "fonts");
    m_paths = ReadKind(m_tree, "paths");
    m_scripts = ReadKind(m_tree, "scripts");
    m_shaders = ReadKind(m_tree, "shaders");
    m_sounds = ReadKind(m_tree, "sounds");
    m_timelines = ReadKind(m_tree, "timelines");
    m_objects = ReadKind(m_tree, "objects");
    m_rooms = ReadKind(m_tree, "rooms");

    Game& g = m_out.game;
    g.sprites = Fill<Sprite>(m_sprites, [&](const Resource& r) { return BuildSprite(r); });
    g.backgrounds = Fill<Background>(m_backgrounds, [&](const Resource& r) { return BuildBackground(r); });
    g.fonts = Fill<Font>(m_fonts, [&](const Resource& r) { return BuildFont(r); });
    g.paths = Fill<Path>(m_paths, [&](const Resource& r) { return BuildPath(r); });
    g.scripts = m_scripts.items.empty() ? ScriptsOfTheTable() : Fill<Script>(m_scripts, [&](const Resource& r) {
      Json j = r.json();
      return Script{r.name, Code(j, "code", "ksc_Script_" + r.name)};
    });
    g.shaders = Fill<Shader>(m_shaders, [&](const Resource& r) { return BuildShader(r); });
    g.sounds = Fill<Sound>(m_sounds, [&](const Resource& r) { return BuildSound(r); });
    g.timelines = Fill<Timeline>(m_timelines, [&](const Resource& r) { return BuildTimeline(r); });
    g.objects = Fill<package::Object>(m_objects, [&](const Resource& r) { return BuildObject(r); });
    g.rooms = Fill<Room>(m_rooms, [&](const Resource& r) { return BuildRoom(r); });
    // Comes after the rooms, since it records the last instance and tile ids that they used.
    BuildHeader();
    PackPages(m_atlas, m_options.pageSize, m_out);
    // A background's size is that of its page entry, and the entries exist only after PackPages.
    // Slots without a background and backgrounds without an image are passed over.
    for (size_t i = 0; i < g.backgrounds.size(); ++i)
      if (auto& b = g.backgrounds[i]; b && b->texturePage >= 0) {
        b->width = g.texturePages[size_t(b->texturePage)].fullWidth;
        b->height = g.texturePages[size_t(b->texturePage)].fullHeight;
      }
    // Sounds keep positions in audioFiles as their dataIndex, so the order must carry over
    // unchanged.
    for (const auto& bytes : m_out.audioFiles) g.audio.push_back(AudioData{bytes});
    return std::move(m_out);
  }

 private:
  template <class T, class Fn>
  Slots<T> Fill(const Kind& kind, Fn build) {
    // The table is made at full size first and filled by index, so indices that no file claims
    // remain as gaps. With resources at 0 and 5, slots 1 to 4 stay empty and the references to 5
    // still hold.
    Slots<T> slots(kind.slots);
    for (const Resource& r : kind.items) slots[size_t(r.index)] = build(r);
    return slots;
  }

  // A tree without script files: every script of the script table is a
  // script resource of its own name, in table order, so that scripts nothing
  // calls can still be found by name.
  Slots<Script> ScriptsOfTheTable() const {
    static const std::string kPrefix = "ksc_Script_";
    Slots<Script> slots;
    // An entry "ksc_Script_jump" at table position 7 becomes the script "jump" with code index 7.
    // Entries without the prefix are left out, so a script's own slot can be lower than its code
    // index.
    for (size_t i = 0; i < m_options.scriptTable.size(); ++i) {
      const std::string& name = m_options.scriptTable[i];
      if (name.rfind(kPrefix, 0) == 0) slots.push_back(Script{name.substr(kPrefix.size()), int32_t(i)});
    }
    return slots;
  }

  // A file named by a field, relative to the folder of the asset file.
  fs::path FileField(const Json& j, const std::string& key, const std::string& value) const {
    // In "sprites/hero.json" the value "art/0.png" means "sprites/art/0.png" under the tree; an
    // absolute path is used as written. The file must exist already here, so that the fault names
    // the field and not just a failed read later.
    fs::path p = value;
    if (p.is_relative()) p = (m_tree / j.file()).parent_path() / p;
    if (!fs::is_regular_file(p)) j.Fail(key, "file \"" + value + "\" does not exist");
    return p;
  }

  // Turns a script name into its code index. An absent field falls back on `def`, and without that
  // gives -1 for "no code"; callers for which code is required test for -1. A name that is
  // present, or taken from `def`, must be in the table.
  int32_t Code(const Json& j, const std::string& key, std::optional<std::string> def = std::nullopt) const {
    std::optional<std::string> name = j.OptStr(key);
    if (!name) name = def;
    if (!name) return -1;
    auto it = m_code.find(*name);
    if (it == m_code.end()) j.Fail(key, "\"" + *name + "\" is not in the script table");
    return it->second;
  }

  // `key` is the field to blame in a fault and `value` the file name found there; they are
  // separate because frame names come out of a list. "svg_size" is read from the same object and
  // is handed on for every image loaded through it.
  Image LoadImage(const Json& j, const std::string& key, const std::string& value) const {
    fs::path p = FileField(j, key, value);
    std::optional<std::pair<int, int>> svgSize;
    if (j.Has("svg_size")) {
      auto s = j.Numbers("svg_size", 2, 2);
      svgSize = std::make_pair(int(s[0]), int(s[1]));
    }
    std::string error;
    std::optional<Image> image = LoadImageFile(p.string(), svgSize, error);
    if (!image) j.Fail(key, "cannot read \"" + value + "\": " + error);
    // Page entries keep sizes as int16_t, so a side beyond 32767 would not survive the cast in
    // PackPages.
    if (image->width > INT16_MAX || image->height > INT16_MAX) j.Fail(key, "image is too large");
    return std::move(*image);
  }

  Sprite BuildSprite(const Resource& r) {
    Json j = r.json();
    // The skeleton and vector forms have data blocks of their own and put nothing in the atlas, so
    // they branch off before the frames are read.
    if (j.Has("skeleton")) return BuildSkeletonSprite(r, j);
    if (j.Has("vector")) return BuildVectorSprite(r, j);
    Sprite s;
    s.name = r.name;
    std::vector<Image> frames;
    auto items = j.Array("frames");
    if (items.empty()) j.Fail("frames", "a sprite needs at least one frame");
    for (size_t i = 0; i < items.size(); ++i) {
      std::string field = "frames[" + std::to_string(i) + "]";
      if (!json_object_is_type(items[i], json_type_string)) j.Fail(field, "expected a file name");
      frames.push_back(LoadImage(j, field, json_object_get_string(items[i])));
      // The bounding box and the masks are worked out with one width and height for all frames,
      // and pixels are read from each frame by those, so a frame of another size cannot be let
      // through.
      if (frames[i].width != frames[0].width || frames[i].height != frames[0].height)
        j.Fail(field, "every frame must have the size of the first");
    }
    s.width = frames[0].width, s.height = frames[0].height;
    if (j.Has("origin")) {
      auto o = j.Numbers("origin", 2, 2);
      s.xOrigin = int32_t(o[0]), s.yOrigin = int32_t(o[1]);
    }
    s.transparent = j.Bool("transparent", true);
    s.smooth = j.Bool("smooth", false);
    s.preload = j.Bool("preload", true);
    s.separateMasks = j.Bool("separate_masks", false);

    // Bounding box: "auto" (solid pixels of every frame), "full" or explicit.
    auto solid = [&](const Image& f, int x, int y) { return f.Alpha(x, y) > 0; };
    // Read with Get rather than OptStr because the field can be a text or an object. Absent and
    // null both arrive as a null pointer and mean "auto".
    json_object* bbox = j.Get("bbox");
    if (!bbox || json_object_is_type(bbox, json_type_string)) {
      std::string mode = bbox ? json_object_get_string(bbox) : "auto";
      if (mode == "full") {
        s.bboxMode = 1;
        s.bboxLeft = 0, s.bboxTop = 0, s.bboxRight = s.width - 1, s.bboxBottom = s.height - 1;
      } else if (mode == "auto") {
        s.bboxMode = 0;
        // The box starts inside out, with left and top at the far edges and right and bottom at
        // -1, so the first solid pixel sets all four sides. The edges are inclusive: solid pixels
        // in columns 3 to 9 give left 3 and right 9.
        int l = s.width, t = s.height, rt = -1, b = -1;
        for (const Image& f : frames)
          for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
              if (solid(f, x, y)) l = std::min(l, x), t = std::min(t, y), rt = std::max(rt, x), b = std::max(b, y);
        // No pixel in any frame was solid, which leaves the right edge at -1; the box then covers
        // the whole image.
        if (rt < 0) l = t = 0, rt = s.width - 1, b = s.height - 1;
        s.bboxLeft = l, s.bboxTop = t, s.bboxRight = rt, s.bboxBottom = b;
      } else {
        j.Fail("bbox", R"(expected "auto", "full" or {left, top, right, bottom})");
      }
    } else {
      Json box = j.Object("bbox");
      s.bboxMode = 2;
      s.bboxLeft = box.I32("left", 0), s.bboxTop = box.I32("top", 0);
      s.bboxRight = box.I32("right", s.width - 1), s.bboxBottom = box.I32("bottom", s.height - 1);
      // The edges are inclusive, so the largest allowed right edge of a 32 pixel wide sprite is
      // 31.
      if (s.bboxLeft > s.bboxRight || s.bboxTop > s.bboxBottom || s.bboxLeft < 0 || s.bboxTop < 0 ||
          s.bboxRight >= s.width || s.bboxBottom >= s.height)
        j.Fail("bbox", "the box does not lie inside the " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                           " image");
    }

    // Masks: "precise" from the alpha of each frame (or of all frames
    // together), "rectangle" the bounding box, "none" no mask.
    const std::string kind = j.Str("mask", "precise");
    const size_t pixels = size_t(s.width) * size_t(s.height);
    if (kind == "precise") {
      // With separate masks there is one per frame, and pass k looks at frame k alone. Otherwise
      // there is a single pass over all frames, and a pixel solid in any of them is solid in the
      // mask. Three frames thus give three masks or one.
      size_t count = s.separateMasks ? frames.size() : 1;
      for (size_t k = 0; k < count; ++k) {
        std::vector<uint8_t> mask(pixels, 0);
        for (size_t f = s.separateMasks ? k : 0; f < (s.separateMasks ? k + 1 : frames.size()); ++f)
          for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
              if (solid(frames[f], x, y)) mask[size_t(y) * s.width + x] = 1;
        s.masks.push_back(std::move(mask));
      }
    } else if (kind == "rectangle") {
      // One rectangle mask serves the whole sprite, whatever "separate_masks" says. It is drawn
      // from the box settled above, so this has to follow the bounding box step.
      std::vector<uint8_t> mask(pixels, 0);
      for (int y = s.bboxTop; y <= s.bboxBottom; ++y)
        for (int x = s.bboxLeft; x <= s.bboxRight; ++x) mask[size_t(y) * s.width + x] = 1;
      s.masks.push_back(std::move(mask));
    } else if (kind != "none") {
      j.Fail("mask", R"(expected "precise", "rectangle" or "none")");
    }
    // "detail" N: the frames are also rasterised at N times the sprite's
    // size for its texture, for art that is drawn scaled up; the sprite's
    // size, box and mask stay those of the frames at their own size.
    const int detail = int(j.Int("detail", 1, 1, 8));
    // Has to come after size, box and masks, since it replaces the frames those are measured from.
    // A 100x50 sprite with detail 4 gets frames of 400x200, while the sprite itself stays 100x50.
    if (detail > 1) {
      if (kind == "precise") j.Fail("detail", R"(a sprite with detail needs the mask "rectangle" or "none")");
      for (size_t i = 0; i < items.size(); ++i) {
        const std::string file = json_object_get_string(items[i]);
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".svg") != 0)
          j.Fail("detail", "only SVG frames can be drawn at another size");
        std::string error;
        // Goes past LoadImage to give a size of its own in place of "svg_size". The entries of
        // `items` are known to be texts, since the first loop checked them.
        std::optional<Image> fine = LoadImageFile(FileField(j, "frames", file).string(),
                                                  std::make_pair(s.width * detail, s.height * detail), error);
        if (!fine) j.Fail("frames[" + std::to_string(i) + "]", "cannot read \"" + file + "\": " + error);
        frames[i] = std::move(*fine);
      }
    }
    const std::string group = TextureGroup(j);
    // The sprite's size is passed as the target in every case: without detail it equals the
    // frame's size, and with detail it is what makes the larger picture draw at the sprite's size.
    for (Image& f : frames) s.frames.push_back(m_atlas.Add(std::move(f), group, s.width, s.height));
    return s;
  }

  Background BuildBackground(const Resource& r) {
    Json j = r.json();
    Background b;
    b.name = r.name;
    b.transparent = j.Bool("transparent", false);
    b.smooth = j.Bool("smooth", false);
    b.preload = j.Bool("preload", true);
    // Width and height are not set here; Build takes them from the page entry once the pages are
    // laid out. A background without an image keeps no page.
    if (j.Has("image")) b.texturePage = m_atlas.Add(LoadImage(j, "image", j.ReqStr("image")), TextureGroup(j));
    return b;
  }

  Font BuildFont(const Resource& r) {
    Json j = r.json();
    Font f;
    f.name = r.name;
    fs::path file = FileField(j, "file", j.ReqStr("file"));
    f.size = int32_t(j.Int("size", 12, 1, 512));
    f.bold = j.Bool("bold", false), f.italic = j.Bool("italic", false);
    f.first = uint16_t(j.Int("first", 32, 0, 0xFFFF));
    // The range starts at `first`, which was read just before, so a "last" below it is refused. It
    // is held in 32 bits so that the loop over the range can step past 65535 and end.
    f.last = uint32_t(j.Int("last", 127, f.first, 0xFFFF));
    f.charset = uint8_t(j.Int("charset", 1, 0, 255));
    f.antiAlias = int32_t(j.Int("antialias", 1, 0, 254));
    f.xScale = float(j.Num("xscale", 1.0)), f.yScale = float(j.Num("yscale", 1.0));

    FT_Library lib;
    if (FT_Init_FreeType(&lib)) j.Fail("file", "cannot start FreeType");
    // Releases FreeType on each way out, including a thrown fault. Closing the library also
    // discards a face that is still open, so the faults raised before FT_Done_Face need no cleanup
    // of their own.
    std::unique_ptr<FT_LibraryRec_, FT_Error (*)(FT_Library)> libGuard(lib, FT_Done_FreeType);
    FT_Face face;
    if (FT_New_Face(lib, file.c_str(), 0, &face)) j.Fail("file", "not a font FreeType can read");
    f.typeface = j.Str("typeface", face->family_name ? face->family_name : r.name);
    // FreeType takes the size in 1/64 points, here at 96 dpi: size 12 becomes 768, which is 12 *
    // 96 / 72 = 16 pixels. A width of 0 means the same as the height.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(f.size) * 64, 96, 96))
      j.Fail("size", "the font cannot be set to this size");
    // The metrics are in 1/64 pixels, and the shift cuts them to whole ones. The descender is
    // negative below the baseline, so subtracting it adds its depth to the line height.
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int lineHeight = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);

    // Glyph cells are line-height tall with the bitmap placed on the baseline;
    // they are laid out in rows of at most 256 pixels, one pixel apart.
    struct Cell {
      Image image;
      Glyph glyph;
    };
    std::vector<Cell> cells;
    // The range first..last, then single characters beyond it ("extra").
    std::vector<uint32_t> codes;
    for (uint32_t ch = f.first; ch <= f.last; ++ch) codes.push_back(ch);
    auto extra = j.Array("extra");
    for (size_t i = 0; i < extra.size(); ++i) {
      const std::string field = "extra[" + std::to_string(i) + "]";
      if (!json_object_is_type(extra[i], json_type_int)) j.Fail(field, "expected a character code");
      const int64_t code = json_object_get_int64(extra[i]);
      // Rising order above `last` keeps the whole code list sorted and free of duplicates, and
      // 65535 is the most the 16-bit character field can hold.
      if (code <= int64_t(f.last) || code > 0xFFFF || (!codes.empty() && code <= int64_t(codes.back())))
        j.Fail(field, "extra characters lie above \"last\", in rising order, up to 65535");
      // FreeType gives index 0 for a character the font lacks and would render its "missing"
      // glyph. A character asked for by name is therefore refused, while gaps within the range are
      // let through with that glyph.
      if (FT_Get_Char_Index(face, FT_ULong(code)) == 0) j.Fail(field, "the font has no glyph for this character");
      codes.push_back(uint32_t(code));
    }
    for (uint32_t ch : codes) {
      if (FT_Load_Char(face, ch, FT_LOAD_RENDER)) j.Fail("file", "cannot render character " + std::to_string(ch));
      const FT_Bitmap& bm = face->glyph->bitmap;
      Cell c;
      c.image = Image(int(bm.width), lineHeight);
      for (unsigned y = 0; y < bm.rows; ++y) {
        // bitmap_top is the height of the glyph's top row above the baseline. With an ascender of
        // 15 and a bitmap_top of 12, the first row lands on row 3 of the cell. Rows that fall
        // outside the line height are dropped.
        int ty = ascender - face->glyph->bitmap_top + int(y);
        if (ty < 0 || ty >= lineHeight) continue;
        for (unsigned x = 0; x < bm.width; ++x) {
          uint8_t cover = bm.buffer[y * size_t(bm.pitch < 0 ? -bm.pitch : bm.pitch) + x];
          // Without antialiasing, coverage is cut to fully clear or fully solid at 128.
          if (f.antiAlias == 0) cover = cover >= 128 ? 255 : 0;
          uint8_t* p = c.image.Pixel(int(x), ty);
          // The colour is white throughout and the shape lies in alpha alone.
          p[0] = p[1] = p[2] = 255;
          p[3] = cover;
        }
      }
      c.glyph.character = uint16_t(ch);
      c.glyph.width = int16_t(bm.width), c.glyph.height = int16_t(lineHeight);
      c.glyph.advance = int16_t(face->glyph->advance.x >> 6);
      c.glyph.xOffset = int16_t(face->glyph->bitmap_left);
      cells.push_back(std::move(c));
    }
    FT_Done_Face(face);
    int x = 0, y = 0, width = 0;
    for (Cell& c : cells) {
      // The test on x lets a glyph wider than 256 pixels have a row of its own instead of leaving
      // an empty row before it. A new row starts one line height plus one pixel lower.
      if (x + c.image.width > 256 && x > 0) x = 0, y += lineHeight + 1;
      c.glyph.x = int16_t(x), c.glyph.y = int16_t(y);
      x += c.image.width + 1;
      // Since x already counts the gap after the cell, the sheet is one pixel wider than its
      // widest row.
      width = std::max(width, x);
    }
    // The layout is done first because the sheet's size is known only when the last cell has its
    // place. The minimum width of 1 covers a font with no cells.
    Image sheet(std::max(width, 1), y + lineHeight);
    for (Cell& c : cells) {
      sheet.Blit(c.image, c.glyph.x, c.glyph.y);
      f.glyphs.push_back(c.glyph);
    }
    f.texturePage = m_atlas.Add(std::move(sheet), TextureGroup(j));
    return f;
  }

  Path BuildPath(const Resource& r) {
    Json j = r.json();
    Path p;
    p.name = r.name;
    std::string kind = j.Str("kind", "straight");
    if (kind != "straight" && kind != "smooth") j.Fail("kind", R"(expected "straight" or "smooth")");
    p.kind = kind == "smooth" ? 1 : 0;
    p.closed = j.Bool("closed", false);
    p.precision = uint32_t(j.Int("precision", 4, 1, 8));
    auto points = j.Array("points");
    for (size_t i = 0; i < points.size(); ++i) {
      auto n = j.NumbersOf(points[i], "points[" + std::to_string(i) + "]", 2, 3);
      // The optional third number defaults to 100.
      p.points.push_back({float(n[0]), float(n[1]), float(n.size() > 2 ? n[2] : 100.0)});
    }
    return p;
  }

  // A skeleton sprite: its JSON and atlas texts (stored scrambled) and the
  // PNG of its one atlas page.
  Sprite BuildSkeletonSprite(const Resource& r, const Json& j) {
    Sprite s;
    s.name = r.name;
    s.typed = true;
    s.typedKind = 2;
    Json k = j.Object("skeleton");
    // Reads a file named in the "skeleton" object as raw bytes. That object's view carries the
    // same asset file name, so the paths are again relative to the folder of the sprite's JSON.
    auto bytes = [&](const char* key) {
      fs::path p = FileField(k, key, k.ReqStr(key));
      std::ifstream in(p, std::ios::binary);
      return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    SkeletonBlock& b = s.skeleton;
    b.json = bytes("json");
    b.atlas = bytes("atlas");
    b.image = bytes("image");
    // The image is stored as the file's own bytes; it is decoded here just to learn its size and
    // to refuse one that cannot be read. It does not go to the atlas, because the page travels
    // inside the sprite.
    const Image page = LoadImage(k, "image", k.ReqStr("image"));
    b.imageWidth = uint32_t(page.width), b.imageHeight = uint32_t(page.height);
    // Works in place on the stored copies, so it must run once on each text and after they are
    // read.
    SkeletonText_Scramble(b.json.data(), b.json.size());
    SkeletonText_Scramble(b.atlas.data(), b.atlas.size());
    if (j.Has("origin")) {
      auto o = j.Numbers("origin", 2, 2);
      s.xOrigin = int32_t(o[0]), s.yOrigin = int32_t(o[1]);
    }
    s.separateMasks = j.Bool("precise", true);  // the record word skeleton collisions read as precise
    s.width = s.height = 1;
    return s;
  }

  // ---- vector sprites ----
  // Colours "#RRGGBB" (opaque) or "#RRGGBBAA", kept as ARGB.
  uint32_t VectorColour(const Json& j, const std::string& key, json_object* v) const {
    const char* want = R"(expected a colour "#RRGGBB" or "#RRGGBBAA")";
    if (!v || !json_object_is_type(v, json_type_string)) j.Fail(key, want);
    const std::string text = json_object_get_string(v);
    // Checking length and digits first means stoul cannot throw, and eight hex digits at most fit
    // in 32 bits.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
      j.Fail(key, want);
    const uint32_t n = uint32_t(std::stoul(text.substr(1), nullptr, 16));
    // "#112233" gives 0xFF112233. For "#11223380" the colour moves down by one byte and the alpha
    // from the end goes on top, giving 0x80112233.
    return text.size() == 7 ? 0xFF000000u | n : (n >> 8) | (n & 0xFF) << 24;
  }
  // A list of lists of whole numbers, each of `width` entries, flattened.
  template <class T>
  std::vector<T> Tuples(const Json& j, const std::string& key, size_t width, double scale) const {
    // With a width of 2 and a scale of 20, [[1, 2], [3, 4.5]] becomes 20, 40, 60, 90. An inner
    // list of another length is a fault that names its position, so the flat result is a whole
    // number of tuples.
    std::vector<T> out;
    auto items = j.Array(key);
    for (size_t i = 0; i < items.size(); ++i) {
      for (double n : j.NumbersOf(items[i], key + "[" + std::to_string(i) + "]", width, width))
        out.push_back(T(n * scale));
    }
    return out;
  }
  package::VectorMatrix Matrix(const Json& j, const std::string& key, package::VectorMatrix def) const {
    if (!j.Has(key)) return def;
    // Six numbers, with the translation in the third and sixth place; callers pass {1, 0, 0, 0, 1,
    // 0}, the identity, as default.
    auto n = j.Numbers(key, 6, 6);
    package::VectorMatrix m;
    for (size_t i = 0; i < 6; ++i) m[i] = float(n[i]);
    return m;
  }

  // A vector sprite from shapes already cut into triangles: points and
  // bounds in pixels (stored in twentieths), fills solid or gradient,
  // frames placing shapes with a matrix in pixels.
  Sprite BuildVectorSprite(const Resource& r, const Json& j) {
    using namespace package;
    Sprite s;
    s.name = r.name;
    s.typed = true;
    s.typedKind = 1;
    Json v = j.Object("vector");
    VectorBlock b;
    b.version = uint32_t(v.Int("version", 6, 4, 6));
    auto shapes = v.Array("shapes");
    for (size_t i = 0; i < shapes.size(); ++i) {
      Json sh = v.Item("shapes", i, shapes[i]);
      VectorItem item;
      item.type = kVectorShape;
      item.id = sh.I32("id", int32_t(i + 1));
      VectorStyleGroup g;
      // Fills and lines are read before the subshapes, whose indices are checked against how many
      // of them there are.
      auto fills = sh.Array("fills");
      for (size_t k = 0; k < fills.size(); ++k) {
        Json f = sh.Item("fills", k, fills[k]);
        VectorFill fill;
        if (f.Has("solid")) {
          fill.type = kFillSolid;
          fill.colour = VectorColour(f, "solid", f.Get("solid"));
        } else if (f.Has("gradient")) {
          fill.type = kFillGradient;
          const std::string kind = f.ReqStr("gradient");
          if (kind != "linear" && kind != "radial") f.Fail("gradient", R"(expected "linear" or "radial")");
          fill.gradientKind = kind == "linear" ? kGradientLinear : kGradientRadial;
          fill.matrix = Matrix(f, "matrix", {1, 0, 0, 0, 1, 0});
          auto stops = f.Array("stops");
          for (size_t n = 0; n < stops.size(); ++n) {
            const std::string field = "stops[" + std::to_string(n) + "]";
            json_object* st = stops[n];
            if (!json_object_is_type(st, json_type_array) || json_object_array_length(st) != 2)
              f.Fail(field, "expected [ratio, colour]");
            json_object* ratio = json_object_array_get_idx(st, 0);
            // The ratio must be written as a whole number; 0 and 255 are both allowed.
            if (!json_object_is_type(ratio, json_type_int) || json_object_get_int(ratio) < 0 ||
                json_object_get_int(ratio) > 255)
              f.Fail(field, "expected a ratio 0..255");
            fill.stops.push_back(
                {json_object_get_int(ratio), VectorColour(f, field, json_object_array_get_idx(st, 1))});
          }
        } else {
          f.Fail("solid", R"(a fill is "solid" or "gradient")");
        }
        g.fills.push_back(std::move(fill));
      }
      for (json_object* c : sh.Array("lines")) g.lineColours.push_back(VectorColour(sh, "lines", c));
      auto subshapes = sh.Array("subshapes");
      for (size_t k = 0; k < subshapes.size(); ++k) {
        Json ss = sh.Item("subshapes", k, subshapes[k]);
        VectorSubshape sub;
        // The upper limit is the last index, so for a shape without fills it is -1 and "no fill"
        // is the one value accepted. The line index works the same way.
        sub.fill = int32_t(ss.Int("fill", -1, -1, int64_t(g.fills.size()) - 1));
        sub.line = int32_t(ss.Int("line", -1, -1, int64_t(g.lineColours.size()) - 1));
        // Points, line points and offsets are scaled by 20 from pixels to twentieths; triangles
        // and edges are indices and keep a scale of 1.
        sub.points = Tuples<float>(ss, "points", 2, 20);
        sub.triangles = Tuples<uint16_t>(ss, "triangles", 3, 1);
        sub.linePoints = Tuples<float>(ss, "line_points", 2, 20);
        sub.lineTriangles = Tuples<uint16_t>(ss, "line_triangles", 3, 1);
        sub.fillEdges = Tuples<uint16_t>(ss, "fill_edges", 2, 1);
        sub.fillOffsets = Tuples<float>(ss, "fill_offsets", 2, 20);
        sub.lineEdges = Tuples<uint16_t>(ss, "line_edges", 2, 1);
        sub.lineOffsets = Tuples<float>(ss, "line_offsets", 2, 20);
        g.subshapes.push_back(std::move(sub));
      }
      item.groups.push_back(std::move(g));
      b.items.push_back(std::move(item));
    }
    auto bounds = v.Numbers("bounds", 4, 4);  // left, right, top, bottom
    for (size_t i = 0; i < 4; ++i) b.bounds[i] = float(bounds[i] * 20);
    auto frames = v.Array("frames");
    if (frames.empty()) v.Fail("frames", "a vector sprite needs at least one frame");
    for (size_t i = 0; i < frames.size(); ++i) {
      Json fr = v.Item("frames", i, frames[i]);
      VectorFrame frame;
      frame.bounds = b.bounds;
      auto instances = fr.Array("instances");
      for (size_t k = 0; k < instances.size(); ++k) {
        Json in = fr.Item("instances", k, instances[k]);
        VectorInstance inst;
        inst.drawFlag = in.Bool("draw", true) ? 1 : 0;
        // Instances refer to a shape by its position in "shapes", not by its "id", and the limit
        // is the number of shapes already read.
        inst.item = int32_t(in.Int("shape", 0, 0, int64_t(b.items.size()) - 1));
        inst.depth = in.I32("depth", int32_t(k + 1));
        inst.clipDepth = in.I32("clip_depth", 0);
        // 256 is the neutral factor and 0 the neutral offset, so an instance without these fields
        // keeps its shape's colours.
        auto mul = in.Has("multiply") ? in.Numbers("multiply", 4, 4) : std::vector<double>{256, 256, 256, 256};
        auto add = in.Has("add") ? in.Numbers("add", 4, 4) : std::vector<double>{0, 0, 0, 0};
        for (size_t c = 0; c < 4; ++c) inst.multiply[c] = int32_t(mul[c]), inst.add[c] = int32_t(add[c]);
        // The matrix moves in pixels; the block's translation is in twentieths.
        inst.matrix = Matrix(in, "matrix", {1, 0, 0, 0, 1, 0});
        // Only the translation is scaled; the other four entries are ratios without a unit. A move
        // of 3 pixels is stored as 60.
        inst.matrix[2] *= 20, inst.matrix[5] *= 20;
        frame.instances.push_back(inst);
      }
      b.frames.push_back(std::move(frame));
    }
    // Masks as runs [solid (0/1), length 1..128], row after row.
    auto masks = v.Array("masks");
    if (!masks.empty()) {
      auto size = v.Numbers("mask_size", 2, 2);
      b.maskWidth = int32_t(size[0]), b.maskHeight = int32_t(size[1]);
    }
    for (size_t i = 0; i < masks.size(); ++i) {
      const std::string field = "masks[" + std::to_string(i) + "]";
      std::vector<uint8_t> rle;
      // The item may be null or of another type, and json_object_array_length must be given a real
      // list.
      auto* runs = json_object_is_type(masks[i], json_type_array) ? masks[i] : nullptr;
      if (!runs) v.Fail(field, "expected a list of runs");
      for (size_t k = 0; k < json_object_array_length(runs); ++k) {
        auto run = v.NumbersOf(json_object_array_get_idx(runs, k), field, 2, 2);
        if (run[1] < 1 || run[1] > 128) v.Fail(field, "a run is 1 to 128 pixels long");
        // One byte per run: the top bit tells solid from clear and the lower seven hold the length
        // less one. A solid run of 5 is 0x84 and a clear run of 128 is 0x7F, which is why 128 is
        // the longest run.
        rle.push_back(uint8_t((run[0] != 0 ? 0x80 : 0) | (int(run[1]) - 1)));
      }
      b.masks.push_back(std::move(rle));
    }
    s.vector = EncodeVectorBlock(b);
    // The encoded block is parsed again with the package reader and the result thrown away: a
    // block that reader rejects becomes a fault at packing time, with its own message.
    VectorBlock check;
    std::string error;
    if (!ParseVectorBlock(s.vector.data(), s.vector.size(), check, error)) v.Fail("shapes", error);
    if (j.Has("origin")) {
      auto o = j.Numbers("origin", 2, 2);
      s.xOrigin = int32_t(o[0]), s.yOrigin = int32_t(o[1]);
    }
    s.separateMasks = !b.masks.empty();
    s.width = int32_t(bounds[1]), s.height = int32_t(bounds[3]);
    s.bboxLeft = int32_t(bounds[0]), s.bboxRight = int32_t(bounds[1]);
    s.bboxTop = int32_t(bounds[2]), s.bboxBottom = int32_t(bounds[3]);
    return s;
  }

  Shader BuildShader(const Resource& r) {
    Json j = r.json();
    Shader s;
    s.name = r.name;
    s.type = uint32_t(j.Int("type", 1, 0, 0x7FFFFFFF));
    auto text = [&](const char* key) {
      fs::path p = FileField(j, key, j.ReqStr(key));
      std::ifstream in(p, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The texts are desktop GLSL unless marked as GLSL ES, which the runner compiles first.
    const std::string language = j.Str("language", "glsl");
    if (language != "glsl" && language != "glsl_es") j.Fail("language", R"(expected "glsl" or "glsl_es")");
    const bool es = language == "glsl_es";
    // The language decides which pair of text slots is filled; the other pair is left as it was.
    s.texts[es ? kGlslEsVertex : kGlslVertex] = text("vertex");
    s.texts[es ? kGlslEsFragment : kGlslFragment] = text("fragment");
    auto attrs = j.Array("attributes");
    for (size_t i = 0; i < attrs.size(); ++i) {
      if (!json_object_is_type(attrs[i], json_type_string))
        j.Fail("attributes[" + std::to_string(i) + "]", "expected a name");
      s.attributes.emplace_back(json_object_get_string(attrs[i]));
    }
    return s;
  }

  Sound BuildSound(const Resource& r) {
    Json j = r.json();
    Sound s;
    s.name = r.name;
    s.kind = uint32_t(j.Int("kind", 101, 0, 103));
    s.volume = float(j.Num("volume", 1.0));
    // The range 0..0 means that 0 is the one group a file may state; another number is reported
    // rather than ignored.
    s.group = uint32_t(j.Int("group", 0, 0, 0));
    std::string file = j.ReqStr("file");
    s.fileName = fs::path(file).filename().string();
    s.extension = fs::path(file).extension().string();
    // For kinds 1 to 100 only the file name goes into the package: the file is not opened or
    // looked for, and the sound gets no data index. The default kind, 101, is stored with its
    // bytes.
    const bool streamed = s.kind >= 1 && s.kind <= 100;
    if (!streamed) {
      fs::path p = FileField(j, "file", file);
      std::ifstream in(p, std::ios::binary);
      // The extra parentheses around the first iterator keep this from being read as the
      // declaration of a function.
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The tests below look at bytes 0 to 3 and 8 to 11, so twelve bytes must be there first.
      if (bytes.size() < 12) j.Fail("file", "too short for a sound file");
      bool wave = std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
                  std::equal(bytes.begin() + 8, bytes.begin() + 12, "WAVE");
      bool ogg = std::equal(bytes.begin(), bytes.begin() + 4, "OggS");
      if (!wave && !ogg) j.Fail("file", "not a RIFF WAVE or Ogg file");
      // Taken before the push, so it is the position the bytes are about to get.
      s.dataIndex = int32_t(m_out.audioFiles.size());
      m_out.audioFiles.push_back(std::move(bytes));
    }
    return s;
  }

  Timeline BuildTimeline(const Resource& r) {
    Json j = r.json();
    Timeline t;
    t.name = r.name;
    auto items = j.Array("moments");
    for (size_t i = 0; i < items.size(); ++i) {
      Json m = j.Item("moments", i, items[i]);
      Moment mo{m.I32("time", 0), Code(m, "code")};
      if (mo.codeIndex < 0) m.Fail("code", "is required");
      // Two moments at one time are refused, so the sort below has no ties and the order in the
      // file does not matter.
      for (const Moment& other : t.moments)
        if (other.time == mo.time) m.Fail("time", "a moment at time " + std::to_string(mo.time) + " already exists");
      t.moments.push_back(mo);
    }
    std::sort(t.moments.begin(), t.moments.end(), [](const Moment& a, const Moment& b) { return a.time < b.time; });
    return t;
  }

  package::Object BuildObject(const Resource& r) {
    Json j = r.json();
    package::Object o;
    o.name = r.name;
    o.sprite = m_sprites.Ref(j, "sprite", "sprite");
    o.mask = m_sprites.Ref(j, "mask", "sprite");
    o.parent = m_objects.Ref(j, "parent", "object");
    // The reference has already been turned into an index, so comparing indices catches an object
    // that names itself.
    if (o.parent == r.index) j.Fail("parent", "an object cannot be its own parent");
    o.depth = j.I32("depth", 0);
    o.visible = j.Bool("visible", true), o.solid = j.Bool("solid", false), o.persistent = j.Bool("persistent", false);
    if (j.Has("physics")) o.physics = ReadObjectPhysics(j.Get("physics"), r.file);
    static const std::map<std::string, int> kTypes = {
        {"create", kEvCreate},       {"destroy", kEvDestroy},   {"alarm", kEvAlarm},          {"step", kEvStep},
        {"collision", kEvCollision}, {"keyboard", kEvKeyboard}, {"mouse", kEvMouse},          {"other", kEvOther},
        {"draw", kEvDraw},           {"keypress", kEvKeyPress}, {"keyrelease", kEvKeyRelease}};
    auto items = j.Array("events");
    for (size_t i = 0; i < items.size(); ++i) {
      Json e = j.Item("events", i, items[i]);
      auto type = kTypes.find(e.ReqStr("type"));
      if (type == kTypes.end()) e.Fail("type", "unknown event type \"" + e.ReqStr("type") + "\"");
      Event ev;
      // For a collision the subtype is the index of the other object, which can go beyond 255; the
      // other types carry a plain number from 0 to 255. Because it is an index, a changed pin of
      // that object changes the stored subtype as well.
      if (type->second == kEvCollision) {
        int32_t other = m_objects.Ref(e, "object", "object");
        if (other < 0) e.Fail("object", "a collision event names the other object");
        ev.subtype = uint32_t(other);
      } else {
        ev.subtype = uint32_t(e.Int("subtype", 0, 0, 255));
      }
      ev.codeIndex = Code(e, "code");
      if (ev.codeIndex < 0) e.Fail("code", "is required");
      auto& list = o.events[size_t(type->second)];
      // Type and subtype together identify an event. The list holds one type, so comparing
      // subtypes is enough, and for collisions this refuses a second event for the same object.
      for (const Event& other : list)
        if (other.subtype == ev.subtype) e.Fail("subtype", "this event is already defined");
      list.push_back(ev);
    }
    for (auto& list : o.events)
      std::sort(list.begin(), list.end(), [](const Event& a, const Event& b) { return a.subtype < b.subtype; });
    return o;
  }

  // Colours are written "#RRGGBB" and stored as 0xBBGGRR.
  uint32_t Colour(const Json& j, const std::string& key, uint32_t def) const {
    auto text = j.OptStr(key);
    if (!text) return def;
    if (text->size() != 7 || (*text)[0] != '#' ||
        text->find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
      j.Fail(key, "expected a colour \"#RRGGBB\"");
    uint32_t rgb = uint32_t(std::stoul(text->substr(1), nullptr, 16));
    // Swaps the outer bytes and leaves green in place: "#112233" is stored as 0x332211. `def` is
    // returned as it is, so a default must already be in the stored order.
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16);
  }

  uint32_t Blend(const Json& j) const {
    // The added 0.5 rounds to the nearest step: an alpha of 0.5 gives 128, and with the default
    // colour the result is 0x80FFFFFF. Values outside 0 to 1 are pulled to the nearer end instead
    // of being refused.
    uint32_t alpha = uint32_t(std::clamp(j.Num("alpha", 1.0), 0.0, 1.0) * 255 + 0.5);
    return Colour(j, "colour", 0xFFFFFF) | alpha << 24;
  }

  Room BuildRoom(const Resource& r) {
    Json j = r.json();
    Room rm;
    rm.name = r.name;
    rm.caption = j.Str("caption", "");
    rm.width = int32_t(j.Int("width", 640, 1, INT32_MAX));
    rm.height = int32_t(j.Int("height", 480, 1, INT32_MAX));
    rm.speed = int32_t(j.Int("speed", 30, 1, 10000));
    rm.persistent = j.Bool("persistent", false);
    rm.colour = Colour(j, "colour", 0xC0C0C0);
    rm.showColour = j.Bool("show_colour", true);
    rm.creationCode = Code(j, "creation_code");
    rm.viewsEnabled = j.Bool("views_enabled", false);
    rm.clearViewBackground = j.Bool("clear_view_background", false);
    rm.clearDisplayBuffer = j.Bool("clear_display_buffer", true);

    auto backgrounds = j.Array("backgrounds");
    if (backgrounds.size() > size_t(kRoomSlots)) j.Fail("backgrounds", "a room has 8 background slots");
    // The room gets its full number of slots however few the file lists; those not listed keep the
    // defaults of their type. The views below work the same way.
    rm.backgrounds.resize(kRoomSlots);
    for (size_t i = 0; i < backgrounds.size(); ++i) {
      Json b = j.Item("backgrounds", i, backgrounds[i]);
      RoomBackground& s = rm.backgrounds[i];
      s.background = m_backgrounds.Ref(b, "background", "background");
      s.visible = b.Bool("visible", true), s.foreground = b.Bool("foreground", false);
      s.x = b.I32("x", 0), s.y = b.I32("y", 0);
      s.htiled = b.Bool("htiled", true), s.vtiled = b.Bool("vtiled", true);
      s.hspeed = b.I32("hspeed", 0), s.vspeed = b.I32("vspeed", 0);
      s.stretch = b.Bool("stretch", false);
    }
    auto views = j.Array("views");
    if (views.size() > size_t(kRoomSlots)) j.Fail("views", "a room has 8 view slots");
    rm.views.resize(kRoomSlots);
    for (size_t i = 0; i < views.size(); ++i) {
      Json v = j.Item("views", i, views[i]);
      RoomView& s = rm.views[i];
      s.visible = v.Bool("visible", true);
      s.viewX = v.I32("x", 0), s.viewY = v.I32("y", 0);
      // The defaults build on one another: the view takes the room's size, and the port takes the
      // view's. These lines therefore depend on the room size read above and on their own order.
      s.viewWidth = v.I32("width", rm.width), s.viewHeight = v.I32("height", rm.height);
      s.portX = v.I32("port_x", 0), s.portY = v.I32("port_y", 0);
      s.portWidth = v.I32("port_width", s.viewWidth), s.portHeight = v.I32("port_height", s.viewHeight);
      s.hborder = v.I32("hborder", 32), s.vborder = v.I32("vborder", 32);
      s.hspeed = v.I32("hspeed", -1), s.vspeed = v.I32("vspeed", -1);
      s.follow = m_objects.Ref(v, "follow", "object");
    }
    auto instances = j.Array("instances");
    for (size_t i = 0; i < instances.size(); ++i) {
      Json in = j.Item("instances", i, instances[i]);
      InstanceDef d;
      d.object = m_objects.Ref(in, "object", "object");
      if (d.object < 0) in.Fail("object", "is required");
      d.x = in.I32("x", 0), d.y = in.I32("y", 0);
      // The counter belongs to the builder and runs on from room to room, so ids are not repeated
      // between rooms; the first one given is 100001. Adding an instance shifts the ids of those
      // that follow it, in this room and in later ones.
      d.id = ++m_lastInstanceId;
      d.creationCode = Code(in, "code");
      d.xScale = float(in.Num("xscale", 1.0)), d.yScale = float(in.Num("yscale", 1.0));
      d.colour = Blend(in);
      d.rotation = float(in.Num("rotation", 0.0));
      rm.instances.push_back(d);
    }
    auto tiles = j.Array("tiles");
    for (size_t i = 0; i < tiles.size(); ++i) {
      Json t = j.Item("tiles", i, tiles[i]);
      TileDef d;
      d.background = m_backgrounds.Ref(t, "background", "background");
      if (d.background < 0) t.Fail("background", "is required");
      d.x = t.I32("x", 0), d.y = t.I32("y", 0);
      d.left = t.I32("left", 0), d.top = t.I32("top", 0);
      d.width = t.I32("width", 16), d.height = t.I32("height", 16);
      d.depth = t.I32("depth", 1000000);
      d.xScale = float(t.Num("xscale", 1.0)), d.yScale = float(t.Num("yscale", 1.0));
      d.colour = Blend(t);
      // Tiles count on their own from 10000001, and the tiles of the layers below continue the
      // same count.
      d.id = ++m_lastTileId;
      rm.tiles.push_back(d);
    }
    // Tile layers as a text grid: each character of the legend names a tile
    // of the background by its column and row; '.' and ' ' leave a cell empty.
    auto layers = j.Array("tile_layers");
    for (size_t i = 0; i < layers.size(); ++i) {
      Json l = j.Item("tile_layers", i, layers[i]);
      int32_t bg = m_backgrounds.Ref(l, "background", "background");
      if (bg < 0) l.Fail("background", "is required");
      auto size = l.Numbers("tile_size", 2, 2);
      const int tw = int(size[0]), th = int(size[1]);
      if (tw <= 0 || th <= 0) l.Fail("tile_size", "tiles need a positive size");
      const int32_t depth = l.I32("depth", 1000000), ox = l.I32("x", 0), oy = l.I32("y", 0);
      std::map<char, std::pair<int, int>> legend;
      Json leg = l.Object("legend");
      json_object_object_foreach(leg.raw(), key, val) {
        (void)val;
        // Keys are measured in bytes, as the rows are read byte by byte below, so a character
        // outside ASCII takes more than one and is refused. The length is tested first, which also
        // covers an empty key.
        if (std::string(key).size() != 1 || key[0] == '.' || key[0] == ' ')
          leg.Fail(key, "legend keys are single characters other than '.' and ' '");
        auto cr = leg.Numbers(key, 2, 2);
        legend[key[0]] = {int(cr[0]), int(cr[1])};
      }
      auto rows = l.Array("grid");
      // Rows may differ in length, and a short one leaves the rest of its cells empty. With tiles
      // of 16x16, a layer at (0,0) and the legend entry "a": [2, 1], an 'a' in column 3 of the
      // first row gives a tile at (48,0) cut from (32,16) of the background.
      for (size_t y = 0; y < rows.size(); ++y) {
        std::string field = "grid[" + std::to_string(y) + "]";
        if (!json_object_is_type(rows[y], json_type_string)) l.Fail(field, "expected a row of text");
        std::string row = json_object_get_string(rows[y]);
        for (size_t x = 0; x < row.size(); ++x) {
          if (row[x] == '.' || row[x] == ' ') continue;
          auto it = legend.find(row[x]);
          if (it == legend.end()) l.Fail(field, std::string("character '") + row[x] + "' is not in the legend");
          TileDef d;
          d.background = bg;
          d.x = ox + int32_t(x) * tw, d.y = oy + int32_t(y) * th;
          d.left = it->second.first * tw, d.top = it->second.second * th;
          d.width = tw, d.height = th, d.depth = depth;
          d.id = ++m_lastTileId;
          rm.tiles.push_back(d);
        }
      }
    }
    if (j.Has("physics")) ReadRoomPhysics(j.Get("physics"), r.file, rm);
    if (j.Has("map"))
      ApplyMapBlock(j.Get("map"), r.file, (m_tree / r.file).parent_path().string(),
                    MapNames{m_backgrounds.byName, m_objects.byName}, rm, m_lastTileId, m_lastInstanceId);
    return rm;
  }

  void BuildHeader() {
    const std::string file = "game.json";
    if (!fs::is_regular_file(m_tree / file)) Fail(file, "", "the asset tree has no game.json");
    JsonPtr doc = ReadJson(m_tree / file, file);
    Json j(file, doc.get());
    Header& h = m_out.game.header;
    h.gameName = j.ReqStr("name");
    // The game name becomes the save folder's name: keep it to one plain
    // path segment.
    if (h.gameName.empty() || h.gameName == "." || h.gameName == ".." ||
        h.gameName.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-. ") !=
            std::string::npos)
      j.Fail("name", "the game name names the save folder: use letters, digits, space, '_', '-' and '.'");
    h.displayName = j.Str("display_name", h.gameName);
    h.fileName = j.Str("file_name", h.gameName);
    h.configName = j.Str("config", "Default");
    // The stored byte is the reverse of the field: debug on is 0, and off, the default, is 1.
    h.debugByte = j.Bool("debug", false) ? 0 : 1;
    h.gameId = uint32_t(j.Int("game_id", 0, 0, UINT32_MAX));
    if (j.Has("version")) {
      auto v = j.Numbers("version", 4, 4);
      for (int i = 0; i < 4; ++i) h.version[size_t(i)] = uint32_t(v[size_t(i)]);
    }
    if (j.Has("window")) {
      auto w = j.Numbers("window", 2, 2);
      if (w[0] < 1 || w[1] < 1) j.Fail("window", "expected a positive width and height");
      if (w[0] > package::kMaxWindowSide || w[1] > package::kMaxWindowSide)
        j.Fail("window", "expected at most " + std::to_string(package::kMaxWindowSide) + " pixels a side");
      h.windowWidth = uint32_t(w[0]), h.windowHeight = uint32_t(w[1]);
    } else {
      h.windowWidth = 640, h.windowHeight = 480;
    }
    h.infoFlags = uint32_t(j.Int("info_flags", 0, 0, UINT32_MAX));
    // Refused here so that such a package is not written at all.
    if (h.infoFlags & (kInfoSteam | kInfoObjectRuntime))
      j.Fail("info_flags", "flags 0x1000 and 0x8000 switch on features this runner does not have");
    h.steamAppId = 0;
    h.debuggerPort = uint32_t(j.Int("debugger_port", 6502, 0, 65535));
    h.lastInstanceId = m_lastInstanceId;
    h.lastTileId = m_lastTileId;
    auto order = j.Array("room_order");
    if (order.empty()) {
      // No order, or an empty one, means all rooms by rising index. A given list is taken as it
      // stands and may leave rooms out; those are still in the package.
      for (const Resource& r : m_rooms.items) h.roomOrder.push_back(r.index);
    } else {
      for (size_t i = 0; i < order.size(); ++i) {
        std::string field = "room_order[" + std::to_string(i) + "]";
        if (!json_object_is_type(order[i], json_type_string)) j.Fail(field, "expected a room name");
        auto it = m_rooms.byName.find(json_object_get_string(order[i]));
        if (it == m_rooms.byName.end())
          j.Fail(field, std::string("no room named \"") + json_object_get_string(order[i]) + "\"");
        h.roomOrder.push_back(it->second);
      }
    }
    if (h.roomOrder.empty()) j.Fail("room_order", "the game needs at least one room");

    Options& o = m_out.game.options;
    o.fromPackage = true;
    // The starting value when the file does not mention it. A "switch_word" replaces the whole
    // word, this bit included, and "new_audio" can then set it again.
    o.SetSwitch(kOptNewAudio, true);
    o.scale = 0;
    o.windowColour = 0;
    if (j.Has("options")) {
      Json op = j.Object("options");
      // The whole switch word first, numbered switches and all; the named
      // switches below then set or clear their own bits over it.
      if (auto word = op.OptStr("switch_word")) {
        // Two characters of prefix and one to eight hex digits, so the number fits 32 bits and
        // stoul cannot throw.
        const bool hex = word->size() > 2 && word->size() <= 10 && word->compare(0, 2, "0x") == 0 &&
                         word->find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
        if (!hex) op.Fail("switch_word", "expected a 32-bit word in hex, \"0x...\"");
        o.switches = uint32_t(std::stoul(word->substr(2), nullptr, 16));
      }
      static const std::pair<const char*, int> kSwitches[] = {{"start_full_screen", kOptStartFullScreen},
                                                              {"new_audio", kOptNewAudio},
                                                              {"show_cursor", kOptShowCursor},
                                                              {"change_display_mode", kOptChangeDisplayMode},
                                                              {"alt_enter_full_screen", kOptAltEnterFullScreen},
                                                              {"freeze_when_inactive", kOptFreezeWhenInactive},
                                                              {"abort_on_every_error", kOptAbortOnEveryError},
                                                              {"unset_variable_is_error", kOptUnsetVariableIsError}};
      // The default of each named switch is the bit as it stands, so a name left out changes
      // nothing. The word "0x0" with "new_audio": true leaves just that bit set.
      for (auto [key, bit] : kSwitches) o.SetSwitch(bit, op.Bool(key, o.Switch(bit)));
      o.word14 = op.Bool("word_14", o.word14);
      o.scale = op.I32("scale", o.scale);
      o.windowColour = Colour(op, "window_colour", o.windowColour);
      if (op.Has("constants")) {
        Json k = op.Object("constants");
        // json-c walks the keys in the order of the file, so the constants keep it. Their values
        // must be texts; a number is a fault, not converted.
        json_object_object_foreach(k.raw(), key, val) {
          (void)val;
          o.constants.push_back({key, k.ReqStr(key)});
        }
      }
    }
  }

  fs::path m_tree;
  const PackOptions& m_options;
  std::map<std::string, int32_t> m_code;
  Kind m_sprites, m_backgrounds, m_fonts, m_paths, m_scripts, m_shaders, m_sounds, m_timelines, m_objects, m_rooms;
  Atlas m_atlas;
  BuiltGame m_out;
  uint32_t m_lastInstanceId = 100000, m_lastTileId = 10000000;
};

}  // namespace

// Gives, for example, `sprites/hero.json: field "origin": expected 2 numbers`. The field part is
// left out when the fault concerns the file as a whole.
std::string PackError::Text() const {
  std::string text = file.empty() ? std::string("asset tree") : file;
  if (!field.empty()) text += ": field \"" + field + "\"";
  return text + ": " + message;
}

BuildResult BuildGame(const fs::path& tree, const PackOptions& options) {
  BuildResult result;
  // Checked before the build because a missing folder of one kind is accepted later on; without
  // this a wrong path would be reported as a missing game.json.
  if (!fs::is_directory(tree)) {
    result.error = {"", "", tree.string() + " is not a folder"};
    return result;
  }
  // The border between exceptions and results: faults found in the assets are thrown below this
  // point and returned above it. `built` is set only if Build ran to its end, so a half-filled
  // game does not get out.
  try {
    Builder builder(tree, options);
    result.built = builder.Build();
  } catch (const PackFault& f) {
    result.error = f.error;
  } catch (const PackError& e) {
    result.error = e;
  }
  return result;
}

// Builds the game and then writes it. A fault of the first step is passed on with its file and
// field, while one of the second concerns the package as a whole and has just a message.
PackResult PackTree(const fs::path& tree, const PackOptions& options) {
  PackResult result;
  BuildResult built = BuildGame(tree, options);
  if (!built.ok()) {
    result.error = built.error;
    return result;
  }
  WriteResult written = WritePackage(built.built->game);
  if (!written.ok()) {
    result.error = PackError{"", "", written.error};
    return result;
  }
  result.bytes = std::move(written.bytes);
  return result;
}

// Reads one name per line; the position among the names kept is the code index that Builder uses.
// Blank lines and lines starting with '#' take no position, so they can be added freely, whereas
// moving a name renumbers scripts.
std::optional<std::vector<std::string>> ReadScriptTable(const fs::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read the script table " + file.string();
    return std::nullopt;
  }
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // A name listed twice would have two positions, and a lookup by name could reach just one of
    // them.
    if (!seen.insert(line).second) {
      error = file.string() + ": \"" + line + "\" is listed twice";
      return std::nullopt;
    }
    names.push_back(line);
  }
  return names;
}

}  // namespace packer
