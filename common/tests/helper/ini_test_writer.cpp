// Child process for the ini-file tests.
//   keys PATH SECTION PREFIX COUNT   write COUNT keys PREFIX<n>=<n> in mode 3
//   finish PATH DELAY_MS             create the file anew, write a key, wait, Close
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/file_utility.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  std::string mode = argv[1];
  std::u16string path = zel::ToUtf16(argv[2]);
  if (mode == "keys" && argc >= 6) {
    CZELFileUtility f;
    if (f.ZEL_SetFilePath(path.c_str(), ZEL_FILE_READWRITEMODE, 0) != 0) return 2;
    std::u16string section = zel::ToUtf16(argv[3]);
    std::string prefix = argv[4];
    int count = std::atoi(argv[5]);
    for (int i = 0; i < count; ++i) {
      std::u16string key = zel::ToUtf16(prefix + std::to_string(i));
      if (f.WriteInt(section.c_str(), key.c_str(), i) != 0) return 3;
    }
    return 0;
  }
  if (mode == "finish" && argc >= 4) {
    CZELFileUtility f;
    if (f.ZEL_SetFilePath(path.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW) != 0) return 2;
    f.WriteString(u"ProductInfo", u"Name", u"order");
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
    return f.Close() == 0 ? 0 : 4;
  }
  return 64;
}
