#pragma once
// The IPv4 addresses of the connected network interfaces, host byte order,
// in the order of the system's address table.
#include <cstdint>

// count: capacity of array (which may be null) on entry, number of
// qualifying addresses on return (also beyond the capacity).
// 0; -1004 null count; -1015 no address of a connected interface; -1999.
int LocalIPv4AddressList(std::uint32_t* array, int* count);
