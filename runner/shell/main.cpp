// Process entry of the runner. Until the runner shell lands this only prints
// the banner and reports that no game package is present.
#include <cstdio>

#include "runner/core/console.h"
#include "runner/core/memory.h"

int main(int, char**) {
  Memory_StartUp();
  DebugConsole->Output(
      "\n***************************************\n*     Vexo Games Runner v%d.%d(%d)[r%d]    *\n"
      "***************************************\t \n",
      1, 0, 999, 32908);
  DebugConsole->Output("No game package found: nothing to run.\n");
  return 1;
}
