#pragma once
// The toolkit's file finder: the class library's, unchanged. FindFile with
// a full path answering TRUE means the file exists.
#include "platform/ui/classlib/file_find.h"

namespace zel::uikit {

class CNvfFileFind : public ui::CFileFind {
 public:
  CNvfFileFind() = default;
};

}  // namespace zel::uikit
