// velmorant-pack: builds a game package from an asset tree.
//
//   velmorant-pack <asset-tree> <script-table> -o <package> [--page-size N]
//                  [--manifest <resource-list>] [--header <indices.h>]
//
// --manifest refuses a tree that leaves out a listed resource or moves a
// pinned one; --header writes the C++ constants of every resource index.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/packer/asset_tree.h"
#include "tools/packer/manifest.h"
#include "tools/packer/package_writer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: velmorant-pack <asset-tree> <script-table> -o <package> [--page-size N]\n"
               "                      [--manifest <resource-list>] [--header <indices.h>]\n");
  return 2;
}

// Writes a file whole: a temporary file, then renamed over the target. An
// unchanged header is left alone so that what includes it is not rebuilt.
bool WriteWhole(const std::string& path, const std::string& text) {
  {
    std::ifstream old(path, std::ios::binary);
    std::string current((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (old && current == text) return true;
  }
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::fprintf(stderr, "velmorant-pack: cannot write %s\n", temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "velmorant-pack: cannot rename %s to %s: %s\n", temp.c_str(), path.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tree, table, output, manifest, header;
  packer::PackOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "--manifest" && i + 1 < argc) {
      manifest = argv[++i];
    } else if (arg == "--header" && i + 1 < argc) {
      header = argv[++i];
    } else if (arg == "--page-size" && i + 1 < argc) {
      options.pageSize = std::atoi(argv[++i]);
      if (options.pageSize < 16 || options.pageSize > 16384) return Usage();
    } else if (arg.starts_with('-') || !table.empty()) {
      return Usage();  // an unknown option, or a third operand
    } else if (tree.empty()) {
      tree = arg;
    } else {
      table = arg;
    }
  }
  if (tree.empty() || table.empty() || output.empty()) return Usage();

  std::string error;
  auto names = packer::ReadScriptTable(table, error);
  if (!names) {
    std::fprintf(stderr, "velmorant-pack: %s\n", error.c_str());
    return 1;
  }
  options.scriptTable = std::move(*names);
  packer::BuildResult built = packer::BuildGame(tree, options);
  if (!built.ok()) {
    std::fprintf(stderr, "velmorant-pack: %s\n", built.error.Text().c_str());
    return 1;
  }
  if (!manifest.empty()) {
    if (auto fault = packer::CheckManifest(built.built->game, manifest)) {
      std::fprintf(stderr, "velmorant-pack: %s\n", fault->Text().c_str());
      return 1;
    }
  }
  packer::WriteResult result = packer::WritePackage(built.built->game);
  if (!result.ok()) {
    std::fprintf(stderr, "velmorant-pack: %s\n", result.error.c_str());
    return 1;
  }
  if (!header.empty() && !WriteWhole(header, packer::IndexHeader(built.built->game))) return 1;
  // Written whole to a temporary file, then renamed over the target.
  const std::string temp = output + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(result.bytes.data()), std::streamsize(result.bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "velmorant-pack: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "velmorant-pack: cannot rename %s to %s: %s\n", temp.c_str(), output.c_str(),
                 std::strerror(errno));
    return 1;
  }
  return 0;
}
