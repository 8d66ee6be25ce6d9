/*
 * Turns a text of concatenated head IDs into numeric records and remembers the outcome for later
 * queries. Convert checks the length, cuts the text into 17-character pieces and hands each to
 * ParseHead, which decodes the fields in order through hex digits and the symbol tables and then
 * verifies the check symbol. The status and error index stay in the object until the next Convert,
 * and GetStatusText reads its message from that status.
 */
#include "printhub/maintenance/head_data_convert.h"


#include "common/trace.h"

namespace {

// One range of symbols and the value of its first character.
struct SymbolRange {
  char16_t first;
  char16_t last;
  int value;
};

// The letters I and O belong to no table.
constexpr SymbolRange kTableA[] = {{u'A', u'H', 82}, {u'J', u'N', 90}, {u'P', u'Z', 95}, {u'0', u'9', 106},
                                   {u'%', u'%', 116}, {u'*', u'*', 117}, {u'+', u'+', 118}, {u'-', u'-', 119},
                                   {u'$', u'$', 120}, {u':', u':', 121}};
constexpr SymbolRange kTableB[] = {{u'A', u'H', 0}, {u'J', u'N', 8}, {u'P', u'Z', 13}, {u'0', u'9', 24}};
// The same symbols as table B, each one higher, so that a check value is never 0.
constexpr SymbolRange kTableC[] = {{u'A', u'H', 1}, {u'J', u'N', 9}, {u'P', u'Z', 14}, {u'0', u'9', 25}};

// Ranges are inclusive, and the value grows by one per character: J is 8 in table B, so L is 10.
// On a miss the output is left alone.
template <std::size_t N>
bool Lookup(const SymbolRange (&table)[N], char16_t c, std::uint8_t* value) {
  for (const SymbolRange& r : table) {
    if (c >= r.first && c <= r.last) {
      *value = static_cast<std::uint8_t>(r.value + (c - r.first));
      return true;
    }
  }
  return false;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

constexpr const char* kStatusTexts[] = {
    "Successful Completion.",       "Data Lenght Error.",  "Maker Data Error.",   "Proper Voltage Data Error.",
    "Color Adjust Data Error.",     "Frequency Response Data Error.", "Tc Rank Data Error.", "Machine Data Error.",
    "Check ID Error.",              "Check Sum Error."};

}  // namespace

// The texts are indexed by status, so their order must follow the eHDC_ values.
const char* CZELHeadDataConvert::StatusText(int status) {
  if (status < 0 || static_cast<std::size_t>(status) >= std::size(kStatusTexts)) return "";
  return kStatusTexts[status];
}

void CZELHeadDataConvert::GetStatusText(char16_t* buffer, std::size_t size) const {
  if (!buffer || size == 0) return;
  const char* text = StatusText(m_eHDCStatus);
  std::size_t i = 0;
  // One place is kept for the terminator, so a size of 1 gives an empty string.
  for (; text[i] != '\0' && i + 1 < size; ++i) buffer[i] = static_cast<char16_t>(text[i]);
  buffer[i] = u'\0';
}

// The id must hold 17 characters, which Convert guarantees by its length check. On a fault the
// head may be partly filled; Convert then drops it.
int CZELHeadDataConvert::ParseHead(std::u16string_view id, CZELHeadData* head) const {
  if (id[0] != u'3') return eHDC_Maker;
  head->maker = 3;
  for (std::size_t i = 0; i < 4; ++i) {
    const int high = HexDigit(id[1 + 2 * i]);
    const int low = HexDigit(id[2 + 2 * i]);
    if (high < 0 || low < 0) return eHDC_ProperVoltage;
    head->properVoltage[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  for (std::size_t i = 0; i < 4; ++i)
    if (!Lookup(kTableA, id[9 + i], &head->colorAdjust[i])) return eHDC_ColorAdjust;
  if (!Lookup(kTableA, id[13], &head->frequencyResponse)) return eHDC_FrequencyResponse;
  if (!Lookup(kTableB, id[14], &head->tcRank)) return eHDC_TcRank;
  if (id[15] != u'2') return eHDC_Machine;
  head->machine = 2;
  if (!Lookup(kTableC, id[16], &head->check)) return eHDC_CheckID;

  const std::uint8_t weighted[12] = {head->maker,          head->properVoltage[0], head->properVoltage[1],
                                     head->properVoltage[2], head->properVoltage[3], head->colorAdjust[0],
                                     head->colorAdjust[1],  head->colorAdjust[2],   head->colorAdjust[3],
                                     head->frequencyResponse, head->tcRank,         head->machine};
  unsigned sum = 0;
  // Each field is weighted by its position, from 1 to 12, so most swaps of two unequal fields
  // change the sum.
  for (unsigned k = 1; k <= 12; ++k) sum += weighted[k - 1] * k;
  // The expected value lies between 1 and 31. A sum of 100 leaves 7, so the check must be 24,
  // which is the symbol Z in table C.
  const bool bCheckSum = head->check == 31 - sum % 31;
  if (!bCheckSum) {
    ZEL_TRACE_CHECK("bCheckSum != false", eHDC_CheckSum);
    return eHDC_CheckSum;
  }
  return eHDC_OK;
}

int CZELHeadDataConvert::Convert(int heads, std::u16string_view text, std::vector<CZELHeadData>* out) {
  m_eHDCStatus = eHDC_OK;
  m_nErrorIndex = -1;
  m_vecHeadData.clear();
  // Dividing avoids an overflow of heads * 17. A text of 35 characters is enough for two heads,
  // and zero heads succeed with no records.
  if (heads < 0 || text.size() / kHeadIDChars < static_cast<std::size_t>(heads)) {
    m_eHDCStatus = eHDC_DataLength;
    ZEL_TRACE_CHECK("m_eHDCStatus == eHDC_OK", m_eHDCStatus);
    return m_eHDCStatus;
  }
  // From here the index follows the head being parsed, so an early return leaves it on the faulty
  // one. A length error keeps -1.
  m_nErrorIndex = 0;
  for (int i = 0; i < heads; ++i) {
    CZELHeadData head;
    const int status = ParseHead(text.substr(kHeadIDChars * static_cast<std::size_t>(i), kHeadIDChars), &head);
    if (status != eHDC_OK) {
      m_eHDCStatus = status;
      return m_eHDCStatus;
    }
    m_vecHeadData.push_back(head);
    ++m_nErrorIndex;
  }
  m_nErrorIndex = -1;
  if (out) *out = m_vecHeadData;
  return eHDC_OK;
}
