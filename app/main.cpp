// The tovimar program: the player lives in the libraries; this only hands over to them.
#include "app/Program.h"
#include "app/QuickExit.h"

int main(int argc, char* argv[]) { QuickExit(Program::Run(argc, argv)); }
