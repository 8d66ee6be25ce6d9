#pragma once
// The printer command table's document, with the table's kind words.
#include <cstdint>
#include <string_view>

#include "common/xml_access.h"

// Kind codes of the table's type words.
enum : std::uint16_t {
  kCmdKindNone = 0,
  kCmdKindNscp = 1,
  kCmdKindRemote = 2,
  kCmdKindD4 = 3,
  kCmdKindByte = 17,
  kCmdKindWord = 18,
  kCmdKindString = 19,
  kCmdKindStatic = 33,
  kCmdKindDynamic = 34,
  kCmdKindArray = 35,
};

class CPrtCtrlCmdXML : public CXMLAccess {
 public:
  // The code of a type word; 0 for a word not in the table.
  static std::uint16_t KindCode(std::string_view word);
  // The code of an element's type attribute; 0 when missing or unknown.
  static std::uint16_t KindOf(const XmlNode& element);
};
