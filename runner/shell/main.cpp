// Process entry of the runner.
#include "runner/shell/startup.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv); }
