// A program the updater's tests run as an optional process or end by name.
//   exit <code> <record file>: appends its arguments and working folder, exits with code
//   sleep: waits until it is ended
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "exit") == 0) {
    std::ofstream out(argv[3], std::ios::app);
    out << argv[2];
    for (int i = 4; i < argc; ++i) out << ' ' << argv[i];
    out << " @" << std::filesystem::current_path().filename().string() << '\n';
    out.close();
    return static_cast<int>(std::strtoul(argv[2], nullptr, 0));
  }
  if (argc >= 2 && std::strcmp(argv[1], "sleep") == 0) {
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
  }
  return 2;
}
