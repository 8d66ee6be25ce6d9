#pragma once
// The network neighbourhood as far as this machine has one: from the
// context scope one container, "\\<host name>", and in it the shared
// print queues of this root as "\\<host name>\<share name>". Nothing is
// found while bit 0 of SM_NETWORK is clear. A network takes its time:
// ResourceMs of [Timing] in <root>/network/neighbourhood.ini (milliseconds,
// at most 60000; none: 0) passes before each answer of WNetEnumResourceW
// that gives resources.
#include <cstdint>
#include <filesystem>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

struct NETRESOURCEW {
  DWORD dwScope = 0;
  DWORD dwType = 0;
  DWORD dwDisplayType = 0;
  DWORD dwUsage = 0;
  char16_t* lpLocalName = nullptr;
  char16_t* lpRemoteName = nullptr;
  char16_t* lpComment = nullptr;
  char16_t* lpProvider = nullptr;
};

constexpr DWORD RESOURCE_CONNECTED = 0x1;
constexpr DWORD RESOURCE_GLOBALNET = 0x2;
constexpr DWORD RESOURCE_CONTEXT = 0x5;
constexpr DWORD RESOURCETYPE_ANY = 0x0;
constexpr DWORD RESOURCETYPE_DISK = 0x1;
constexpr DWORD RESOURCETYPE_PRINT = 0x2;
constexpr DWORD RESOURCEUSAGE_CONNECTABLE = 0x1;
constexpr DWORD RESOURCEUSAGE_CONTAINER = 0x2;
constexpr DWORD RESOURCEUSAGE_ATTACHED = 0x10;
constexpr DWORD RESOURCEDISPLAYTYPE_SERVER = 0x2;
constexpr DWORD RESOURCEDISPLAYTYPE_SHARE = 0x3;

constexpr DWORD kErrorSuccess = 0;
constexpr DWORD kErrorInvalidHandle = 6;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorMoreData = 234;
constexpr DWORD kErrorNoMoreItems = 259;
constexpr DWORD kErrorBadNetName = 67;
constexpr DWORD kErrorNoNetwork = 1222;

struct NetEnum;
using HNETENUM = NetEnum*;

// start null (or a container's resource): RESOURCE_CONTEXT lists the host
// container, RESOURCE_GLOBALNET on the container its shares; other scopes
// list nothing. usage 0 means any.
DWORD WNetOpenEnumW(DWORD scope, DWORD type, DWORD usage, const NETRESOURCEW* start, HNETENUM* out);
// Up to *count resources (0xFFFFFFFF: as many as fit) into the buffer,
// their texts after the records; kErrorMoreData with *size the bytes the
// next one needs; kErrorNoMoreItems at the end.
DWORD WNetEnumResourceW(HNETENUM e, DWORD* count, void* buffer, DWORD* size);
DWORD WNetCloseEnum(HNETENUM e);

// The file whose settings the neighbourhood follows.
std::filesystem::path NeighbourhoodSettingsFile();

}  // namespace zel::ui
