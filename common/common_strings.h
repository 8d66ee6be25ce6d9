#pragma once
// The localized media names of the installation's common-strings file
// (module ID 135): per media code the paper-type and the paper-surface-type
// name in each language, read once at construction.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/xml_access.h"

// Texts of one name: index 0 "default", then "_en", "_ja", "_de", "_fr",
// "_it", "_es", "_pt", "_zh_TW", "_zh_CN", "_ko", "_tr".
inline constexpr int kZELLangStringCount = 12;
inline constexpr int kZELLangStringChars = 128;
struct SLangStrings {
  char16_t text[kZELLangStringCount][kZELLangStringChars];
};

class CZELCommonStrings {
 public:
  using StringMap = std::map<std::int32_t, SLangStrings>;

  CZELCommonStrings();
  virtual ~CZELCommonStrings();
  CZELCommonStrings(const CZELCommonStrings&) = delete;
  CZELCommonStrings& operator=(const CZELCommonStrings&) = delete;

  // 0, -1003 without the XML access object, the module resolver's code,
  // -1002 for a file that does not load or an incomplete entry, -1999 else.
  int Read();
  int ReadMediaStrings(const XmlNodeList& strings);
  int SetString(StringMap& map, XmlNode element, std::int32_t media_id);
  // -1002 when the parent has no child element of that name.
  int GetElementString(std::u16string_view name, char16_t* slot, XmlNode parent);
  // The text of the language (high 16 bits of the value); empty when the
  // media code is unknown.
  std::u16string GetString(const StringMap& map, std::int32_t media_id, std::int32_t language) const;
  std::u16string GetPaperTypeString(std::int32_t media_id, std::int32_t language) const;
  std::u16string GetPaperSurfaceTypeString(std::int32_t media_id, std::int32_t language) const;

  const StringMap& PaperTypes() const { return m_PaperTypes; }
  const StringMap& PaperSurfaceTypes() const { return m_PaperSurfaceTypes; }

  // The index of the language value in SLangStrings.
  static int LanguageIndex(std::int32_t language);

 private:
  StringMap m_PaperTypes;
  StringMap m_PaperSurfaceTypes;
  CXMLAccess* m_pXmlAccess = nullptr;
};
