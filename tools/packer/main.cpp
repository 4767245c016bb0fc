// velmorant-pack: builds a game package from an asset tree.
//
//   velmorant-pack <asset-tree> <script-table> -o <package> [--page-size N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/packer/asset_tree.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: velmorant-pack <asset-tree> <script-table> -o <package> [--page-size N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tree, table, output;
  packer::PackOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "--page-size" && i + 1 < argc) {
      options.pageSize = std::atoi(argv[++i]);
      if (options.pageSize < 16 || options.pageSize > 16384) return Usage();
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (tree.empty()) {
      tree = arg;
    } else if (table.empty()) {
      table = arg;
    } else {
      return Usage();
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
  packer::PackResult result = packer::PackTree(tree, options);
  if (!result.ok()) {
    std::fprintf(stderr, "velmorant-pack: %s\n", result.error->Text().c_str());
    return 1;
  }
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
