// velmorant-preview: pictures of a built game package for looking at its art.
//
//   velmorant-preview <package> <out-folder>
//
// Writes contact_sheet.png (first frame of every sprite, then every
// background), rig.png (the player standing) and <room>.png for every room with tiles (shrunk by 4).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/packer/preview.h"

namespace {

bool Save(const std::filesystem::path& path, const packer::Image& image) {
  auto png = packer::EncodePng(image);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return !png.empty() && bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmorant-preview <package> <out-folder>\n");
    return 2;
  }
  auto loaded = package::LoadPackageFile(argv[1]);
  if (!loaded.ok()) {
    std::fprintf(stderr, "velmorant-preview: %s: %s\n", loaded.error.chunk.c_str(), loaded.error.fault.c_str());
    return 1;
  }
  const package::Game& game = loaded.package->game();
  const std::filesystem::path dir = argv[2];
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
    if (!image || !Save(dir / (game.rooms[r]->name + ".png"), *image)) {
      std::fprintf(stderr, "velmorant-preview: %s: %s\n", game.rooms[r]->name.c_str(),
                   error.empty() ? "cannot write" : error.c_str());
      return 1;
    }
  }
  return 0;
}
