#pragma once
// Command numbers, payload tags, protocols and structure version of the
// requests that operator PCs and the control PC exchange. Both sides must
// agree on every number here.
#include <cstdint>

// Command numbers.
enum : std::int32_t {
  ZELCOM_CMD_REGIST_TERMINAL = 1,
  ZELCOM_CMD_UNREGIST_TERMINAL = 2,
  ZELCOM_CMD_LOCK = 3,
  ZELCOM_CMD_UNLOCK = 4,
  ZELCOM_CMD_BOOT_CTRL_PC = 5,
  ZELCOM_CMD_EXECUTE_CHECKUP = 6,
  ZELCOM_CMD_EXECUTE_MAINTENANCE = 7,
  ZELCOM_CMD_GET_PRINTER_STATUS = 8,
  ZELCOM_CMD_SEND_PRODUCT_DATA = 9,
  ZELCOM_CMD_SEND_PRINT_DATA = 10,
  ZELCOM_CMD_CTRL_PRINTING_STATUS = 11,
  ZELCOM_CMD_CTRL_PC_TIME = 12,
  ZELCOM_CMD_PRINTER_REQUEST = 13,
  ZELCOM_CMD_REPLY_EVENT = 14,
  ZELCOM_CMD_GET_CONTROL_PC_INFO = 15,
  ZELCOM_CMD_GET_MAGAZINE_LIST = 16,
  ZELCOM_CMD_GET_SOFTWARE_VERSION_INFO = 17,
  ZELCOM_CMD_GET_PRINT_HISTORY = 18,
  ZELCOM_CMD_DISCOVERY_SERVER = 19,
  ZELCOM_CMD_GET_FIRMWARE_VERSION_INFO = 20,
  ZELCOM_CMD_NOTIFY_BOOT_SYSTEM = 21,
  ZELCOM_CMD_NOTIFY_EVENT_OCCURRED = 22,
  ZELCOM_CMD_NOTIFY_CTRL_PRINT = 23,
  ZELCOM_CMD_NOTIFY_PRINTING = 24,
  ZELCOM_CMD_NOTIFY_MAINTENANCE = 25,
  ZELCOM_CMD_NOTIFY_DISCOVERY_SERVER = 26,
  ZELCOM_CMD_NOTIFY_IS_REACHABLE = 27,
  ZELCOM_CMD_GET_REACHABLE_IP = 28,
};
inline constexpr std::int32_t kZELComCommandCount = 28;

// User commands: any variant agreed between two applications.
inline constexpr std::int32_t ZELCOM_USER_REQUEST_TCP = 0x10000000;
inline constexpr std::int32_t ZELCOM_USER_REQUEST_UDP = 0x20000000;

// Protocols of the transports; kZELComNoClass for a number without a class.
enum : int {
  ZELCOM_PROTOCOL_TCP = 6,
  ZELCOM_PROTOCOL_UDP = 17,
  ZELCOM_PROTOCOL_LOCAL = 1023,
};
inline constexpr int kZELComNoClass = 256;

// Payload tags.
enum : std::uint32_t {
  ZELCOM_TAG_ADDRESS = 9001,
  ZELCOM_TAG_CLIENT = 9002,
  ZELCOM_TAG_MAINTENANCE = 9003,
  ZELCOM_TAG_LOCK = 9004,
  ZELCOM_TAG_PRINTER_QUERY = 9005,
  ZELCOM_TAG_STATUS_QUERY = 9006,
  ZELCOM_TAG_PRODUCT = 9007,
  ZELCOM_TAG_PAGE_SEND = 9008,
  ZELCOM_TAG_PAGE = 9009,
  ZELCOM_TAG_PRINT_CONTROL = 9010,
  ZELCOM_TAG_TIME = 9011,
  ZELCOM_TAG_PRINTER_REQUEST = 9012,
  ZELCOM_TAG_EVENT_REPLY = 9013,
  ZELCOM_TAG_EVENT = 9014,
  ZELCOM_TAG_PROGRESS = 9015,
  ZELCOM_TAG_CHECKUP = 9016,
  ZELCOM_TAG_PRINTER_STATUS = 9017,
  ZELCOM_TAG_TIME_REPLY = 9018,
  ZELCOM_TAG_CONTROL_PC_INFO = 9019,
  ZELCOM_TAG_MAGAZINE_LIST = 9020,
  ZELCOM_TAG_SOFTWARE_VERSIONS = 9021,
  ZELCOM_TAG_PRINT_HISTORY = 9022,
  ZELCOM_TAG_FIRMWARE_VERSIONS = 9023,
  ZELCOM_TAG_NO_ARGUMENT = 9030,
};

// Structure version of a request.
inline constexpr std::uint32_t kZELComStructureVersion = 1;

// Ports.
inline constexpr int kZELComServerPort = 33200;
inline constexpr int kZELComClientPort = 32200;
inline constexpr int kZELComClientFilePort = 32201;

// Multicast group of discovery, host byte order (239.128.32.0).
inline constexpr std::uint32_t kZELComDiscoveryGroup = 0xEF802000u;

// Module IDs of the transports in the module directory file.
enum : std::uint32_t {
  ZELModuleID_ClientComRpc = 7,
  ZELModuleID_ClientComUDP = 8,
  ZELModuleID_ClientComTCP = 9,
  ZELModuleID_PssComRpc = 52,
  ZELModuleID_PssComUDP = 53,
  ZELModuleID_PssComTCP = 54,
};
