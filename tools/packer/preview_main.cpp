// velmorant-preview: pictures of a built game package for looking at its art.
//
//   velmorant-preview <package> <out-folder> [<object>]
//
// Writes contact_sheet.png (first frame of every sprite, then every
// background), rig.png (the player standing), and for every room with tiles <room>.png
// (the whole room shrunk by 4) and <room>_view.png (what view 0 shows, centred on
// the room's first instance of <object> with the player standing there, else
// on its first instance away from the origin).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/packer/map_grid.h"
#include "tools/packer/preview.h"

namespace {

bool Save(const std::filesystem::path& path, const packer::Image& image) {
  auto png = packer::EncodePng(image);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return !png.empty() && bool(out.flush());
}

int32_t TileBackground(const package::Game& game, const char* name) {
  for (size_t i = 0; i < game.backgrounds.size(); ++i)
    if (game.backgrounds[i] && game.backgrounds[i]->name == name) return int32_t(i);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: velmorant-preview <package> <out-folder> [<object>]\n");
    return 2;
  }
  auto loaded = package::LoadPackageFile(argv[1]);
  if (!loaded.ok()) {
    std::fprintf(stderr, "velmorant-preview: %s: %s\n", loaded.error.chunk.c_str(), loaded.error.fault.c_str());
    return 1;
  }
  const package::Game& game = loaded.package->game();
  const std::filesystem::path dir = argv[2];
  int32_t centreOn = -1;
  for (size_t i = 0; argc == 4 && i < game.objects.size(); ++i)
    if (game.objects[i] && game.objects[i]->name == argv[3]) centreOn = int32_t(i);
  std::filesystem::create_directories(dir);
  std::string error;
  auto sheet = packer::RenderContactSheet(game, error);
  if (!sheet || !Save(dir / "contact_sheet.png", *sheet)) {
    std::fprintf(stderr, "velmorant-preview: contact sheet: %s\n", error.empty() ? "cannot write" : error.c_str());
    return 1;
  }
  auto rig = packer::RenderRig(game, error);
  if (!rig || !Save(dir / "rig.png", *rig)) {
    std::fprintf(stderr, "velmorant-preview: rig: %s\n", error.empty() ? "cannot write" : error.c_str());
    return 1;
  }
  for (size_t r = 0; r < game.rooms.size(); ++r) {
    if (!game.rooms[r] || game.rooms[r]->tiles.empty()) continue;
    auto image = packer::RenderRoom(game, int32_t(r), -1, 4, error);
    int cx = game.rooms[r]->width / 2, cy = game.rooms[r]->height / 2;
    bool placed = false;
    for (const auto& in : game.rooms[r]->instances)
      if (in.object == centreOn || (!placed && (in.x != 0 || in.y != 0))) {
        cx = in.x, cy = in.y, placed = true;
        if (in.object == centreOn) break;
      }
    // A player stands at the spawn point, dropped onto the ground below it
    // (its feet are 88 px below its position).
    bool player = false;
    if (centreOn >= 0 && placed) {
      const packer::CollisionGrid grid = packer::RebuildCollisionGrid(*game.rooms[r], packer::kCollisionDepth);
      const packer::CollisionBackgrounds bgs{TileBackground(game, "tile_ice1"), TileBackground(game, "tile_smaller1"),
                                             TileBackground(game, "tile_angle1"), TileBackground(game, "tile_angle2")};
      while (cy < game.rooms[r]->height && !packer::PointSolid(*game.rooms[r], grid, bgs, cx, cy + 89)) ++cy;
      player = cy < game.rooms[r]->height;
    }
    std::optional<packer::Image> view;
    if (image) view = packer::RenderView(game, int32_t(r), -1, cx, cy, player, error);
    if (!image || !view || !Save(dir / (game.rooms[r]->name + ".png"), *image) ||
        !Save(dir / (game.rooms[r]->name + "_view.png"), *view)) {
      std::fprintf(stderr, "velmorant-preview: %s: %s\n", game.rooms[r]->name.c_str(),
                   error.empty() ? "cannot write" : error.c_str());
      return 1;
    }
  }
  return 0;
}
