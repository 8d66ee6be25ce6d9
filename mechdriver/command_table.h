#pragma once
// The printer command table, compiled into the library from
// command_table.xml, and its one load per process into the definition
// manager.
#include <cstddef>
#include <string_view>

extern const unsigned char kCommandTableXml[];
extern const std::size_t kCommandTableXmlSize;

// The table's UTF-8 text.
inline std::string_view CommandTableText() {
  return {reinterpret_cast<const char*>(kCommandTableXml), kCommandTableXmlSize};
}

// Loads the table into the process's definition manager on the first call;
// every call gives that load's result: 0, -9001 (no usable text) or -1005
// (the manager refused it).
int LoadCommandTable();
