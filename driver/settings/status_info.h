#pragma once
// The status-monitor library's information record of one printer and kind
// (nsm::kInfoKind: the module texts; nsm::kOptionInfoKind: the option
// state): the library loaded by path for one query, NSM_GetInfoW asked
// twice (the size, then the record into a cleared block), under the
// printer's status lock when asked to, and the library freed again.
#include <cstddef>
#include <cstdint>
#include <vector>

class StatusMonitorInfo {
 public:
  static constexpr int kAsked = 0;
  static constexpr int kNoLibrary = -1;  // no path, no library or no entry point
  static constexpr int kNoBlock = -2;    // no size told, or no memory

  // One of the outcomes above; after kAsked, Result() is the library's answer.
  int Query(const char16_t* module_path, const char16_t* printer_name, const char16_t* driver_name, bool lock,
            std::uint16_t kind);

  std::int32_t Result() const { return result_; }
  // A text field of the record (a pointer at that offset), null when the
  // record is too short or the pointer null.
  const char16_t* Text(std::size_t offset) const;
  std::uint32_t Mode() const;
  const std::vector<std::uint8_t>& Record() const { return record_; }

 private:
  std::int32_t result_ = -1;
  std::vector<std::uint8_t> record_;
};
