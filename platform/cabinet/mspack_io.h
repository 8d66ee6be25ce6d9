#pragma once
// The file layer libmspack reads and writes through: plain POSIX files, and
// descriptors the caller already holds, named "\x01fd:<n>" (left open on
// close). Writes are gathered and go out at the latest on close. Internal to
// the cabinet stand-in.
#include <mspack.h>

#include <string>

namespace zel::cabinet {

mspack_system* PosixMspackSystem();
std::string DescriptorName(int fd);
// True once after a file the library wrote failed to take its last bytes.
bool TakeWriteFailure();

}  // namespace zel::cabinet
