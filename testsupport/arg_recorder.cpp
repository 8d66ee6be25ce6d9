// Stands in for a program that tests expect to be started: appends its
// argument vector to the file named by ZEL_ARG_RECORD (one argument a line,
// then an empty line) and ends.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* record = std::getenv("ZEL_ARG_RECORD");
  if (!record) return 2;
  FILE* f = std::fopen(record, "a");
  if (!f) return 3;
  for (int i = 0; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fprintf(f, "\n");
  std::fclose(f);
  return 0;
}
