#pragma once
// The head data converter: checks the 17-character head IDs of the print
// heads (maker, proper voltages, colour adjustments, frequency response, Tc
// rank, machine and check symbol) and parses them into records. The first
// fault ends the check with its status and the index of its head.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Characters of one head ID.
inline constexpr std::size_t kHeadIDChars = 17;

enum : int {
  eHDC_OK = 0,
  eHDC_DataLength = 1,
  eHDC_Maker = 2,
  eHDC_ProperVoltage = 3,
  eHDC_ColorAdjust = 4,
  eHDC_FrequencyResponse = 5,
  eHDC_TcRank = 6,
  eHDC_Machine = 7,
  eHDC_CheckID = 8,
  eHDC_CheckSum = 9,
};

// One parsed head ID.
class CZELHeadData {
 public:
  virtual ~CZELHeadData() = default;

  std::uint8_t maker = 0;
  std::uint8_t properVoltage[4] = {};
  std::uint8_t colorAdjust[4] = {};
  std::uint8_t frequencyResponse = 0;
  std::uint8_t tcRank = 0;
  std::uint8_t machine = 0;
  std::uint8_t check = 255;
};

class CZELHeadDataConvert {
 public:
  CZELHeadDataConvert() = default;
  virtual ~CZELHeadDataConvert() = default;

  // Checks and parses the IDs of `heads` heads at the start of the text;
  // characters beyond them are not read. Returns the status; on success
  // out receives one record per head, on failure it is left as it was.
  int Convert(int heads, std::u16string_view text, std::vector<CZELHeadData>* out);
  // The message of the present status, cut to the buffer (in characters,
  // the terminator included).
  void GetStatusText(char16_t* buffer, std::size_t size) const;

  int GetStatus() const { return m_eHDCStatus; }
  // The head that failed (0-based), -1 when none.
  int GetErrorIndex() const { return m_nErrorIndex; }
  // The message of a status.
  static const char* StatusText(int status);

 private:
  int ParseHead(std::u16string_view id, CZELHeadData* head) const;

  int m_eHDCStatus = eHDC_OK;
  int m_nErrorIndex = -1;
  std::vector<CZELHeadData> m_vecHeadData;
};
