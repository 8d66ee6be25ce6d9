// SuitePatcher: replaces the suite's files during a software update.
#include "tools/suitepatcher/suite_patcher.h"

int main(int argc, char** argv) { return zel::patcher::RunSuitePatcher(argc, argv, {}); }
