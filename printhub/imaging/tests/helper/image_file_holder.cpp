// Holds a file open through the platform layer (sharing reading) until it is
// killed, to show that a page image in use elsewhere does not load. Prints
// "held" once the file is open.
#include <unistd.h>

#include <cstdio>

#include "platform/shared_file.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto file = zel::SharedFile::Open(argv[1], false, zel::FileShare::kRead);
  if (!file) return 1;
  std::printf("held\n");
  std::fflush(stdout);
  for (;;) pause();
}
