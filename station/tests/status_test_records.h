#pragma once
// Status records and event records of the status monitor's tests.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/error_ctrl_tbl.h"
#include "testsupport/temp_root.h"

namespace statustest {

using Record = std::vector<std::uint8_t>;

template <typename T>
void Put(std::uint8_t* p, std::size_t at, T v) {
  std::memcpy(p + at, &v, sizeof v);
}
template <typename T>
T Get(const void* p, std::size_t at) {
  T v{};
  std::memcpy(&v, static_cast<const std::uint8_t*>(p) + at, sizeof v);
  return v;
}

inline void PutText(std::uint8_t* p, std::size_t at, const std::u16string& text) {
  std::memcpy(p + at, text.data(), text.size() * 2);
}

inline std::array<std::uint8_t, 48> Event(std::uint32_t id, std::int64_t time, std::uint32_t attr = 1,
                                          std::int32_t param = 0) {
  std::array<std::uint8_t, 48> e{};
  Put(e.data(), 0, id);
  Put(e.data(), 4, attr);
  Put(e.data(), 16, time);
  Put(e.data(), 24, param);
  return e;
}

// A status record of a printer with a control PC.
inline Record StatusRecord(std::int32_t printer, std::uint32_t flags, std::uint32_t control_pc = 0x7F000001,
                           bool has_pc = true, const std::u16string& name = u"QM-8200 Queue") {
  Record r(2992, 0);
  Put<std::uint32_t>(r.data(), 0, 0x40000);
  Put<std::uint32_t>(r.data(), 16, flags);
  Put<std::uint32_t>(r.data(), 1900, control_pc);
  const std::uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, static_cast<std::uint8_t>(printer)};
  std::memcpy(r.data() + 1904, mac, 6);
  r[1910] = has_pc ? 1 : 0;
  PutText(r.data(), 1912, u"USB001");
  Put<std::int32_t>(r.data(), 2072, printer);
  PutText(r.data(), 2072 + 4, u"SN" + std::u16string(1, static_cast<char16_t>(u'0' + printer % 10)));
  PutText(r.data(), 2072 + 36, name);
  PutText(r.data(), 2072 + 164, u"QM-8200");
  PutText(r.data(), 2072 + 420, u"USB001");
  Put<std::uint32_t>(r.data(), 2072 + 580, control_pc);
  return r;
}

inline void SetEvents(Record& r, const std::vector<std::array<std::uint8_t, 48>>& events) {
  Put<std::int32_t>(r.data(), 24, static_cast<std::int32_t>(events.size()));
  std::memset(r.data() + 32, 0, 32 * 48);
  for (std::size_t i = 0; i < events.size(); ++i) std::memcpy(r.data() + 32 + i * 48, events[i].data(), 48);
}

// Loads an error control table for this process: codes with SelfEventOff
// and codes without.
inline void LoadErrorTable(const zel::test::TempRoot& root, const std::vector<int>& self_off,
                           const std::vector<int>& plain, const std::vector<int>& for_requester = {}) {
  std::string text = "test table\n";
  for (int c : self_off) text += "[" + std::to_string(c) + "]\nSelfEventOff=1\nHelpFile=h.htm\n";
  for (int c : plain) text += "[" + std::to_string(c) + "]\nReplyNotice=1\nHelpFile=h.htm\n";
  for (int c : for_requester) text += "[" + std::to_string(c) + "]\nForRequester=1\nHelpFile=h.htm\n";
  const auto file = root.path() / "ErrorControlTable.txt";
  zel::test::WriteFile(file, text);
  CZELErrorCtrlTbl::GetInstance()->Clear();
  const std::u16string path(file.u16string());
  CZELErrorCtrlTbl::GetInstance()->Load(path.c_str());
}

}  // namespace statustest
