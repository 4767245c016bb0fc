// velmorant-colour-grid <out.ini>: writes the colour picker's grid file.
#include <cstdio>
#include <fstream>

#include "tools/assets/colour_wheel.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmorant-colour-grid <colours.ini>\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << colour_wheel::ColoursIni();
  // Closing first flushes the buffered text, so the test below also catches a failure that only
  // shows at the flush, as well as a failed open.
  out.close();
  if (!out) {
    std::fprintf(stderr, "velmorant-colour-grid: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
