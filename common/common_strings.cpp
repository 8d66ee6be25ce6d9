#include "common/common_strings.h"

#include <cstring>
#include <new>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/number_text.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr std::uint32_t kModuleCommonStrings = 135;

constexpr const char16_t* kLangElements[kZELLangStringCount] = {
    u"default", u"_en", u"_ja", u"_de", u"_fr", u"_it", u"_es", u"_pt", u"_zh_TW", u"_zh_CN", u"_ko", u"_tr"};

void TraceError(const char* method, int code) { ZEL_TRACE_MSG(method, "Error=%d", code); }

// Every element of that name below the node (not the node itself), in
// document order.
void CollectDescendants(XmlNode node, std::u16string_view name, const std::string& narrow, XmlNodeList& out) {
  for (XmlNode child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && narrow == child.name()) out.push_back(child);
    CollectDescendants(child, name, narrow, out);
  }
}

}  // namespace

CZELCommonStrings::CZELCommonStrings() {
  m_pXmlAccess = new (std::nothrow) CXMLAccess();
  if (!m_pXmlAccess) {
    TraceError("CZELCommonStrings::CZELCommonStrings", ZELERROR_MEMORY);
    return;
  }
  Read();
}

CZELCommonStrings::~CZELCommonStrings() { delete m_pXmlAccess; }

int CZELCommonStrings::LanguageIndex(std::int32_t language) {
  const std::uint32_t number = static_cast<std::uint32_t>(language) >> 16;
  return number >= 1 && number <= 11 ? static_cast<int>(number) : 0;
}

int CZELCommonStrings::Read() {
  int rc = ZELERROR_NO_ERROR;
  try {
    if (!m_pXmlAccess) {
      rc = ZELERROR_MEMORY;
    } else {
      char16_t path[kZELPathChars] = {};
      rc = ZELUtilGetModulePath(ZELSide_Operator, kModuleCommonStrings, 1, path);
      if (rc == ZELERROR_NO_ERROR) {
        if (!m_pXmlAccess->LoadDocument(U16Field(path, kZELPathChars))) {
          rc = ZELERROR_READ_FILE;
        } else {
          auto strings = m_pXmlAccess->GetElementsByTagName(u"string");
          rc = strings ? ReadMediaStrings(*strings) : ZELERROR_READ_FILE;
        }
      }
    }
  } catch (int code) {
    rc = code;
  } catch (...) {
    rc = ZELERROR_UNKNOWN;
  }
  if (rc != ZELERROR_NO_ERROR) TraceError("CZELCommonStrings::Read", rc);
  return rc;
}

int CZELCommonStrings::ReadMediaStrings(const XmlNodeList& strings) {
  int rc = ZELERROR_NO_ERROR;
  try {
    if (strings.empty()) throw static_cast<int>(ZELERROR_UNKNOWN);
    XmlNodeList media;
    CollectDescendants(strings.front(), u"media", "media", media);
    for (XmlNode entry : media) {
      if (entry.type() != pugi::node_element) throw static_cast<int>(ZELERROR_READ_FILE);
      const std::u16string id = m_pXmlAccess->GetAttributeText(entry, u"id");
      if (id.empty()) throw static_cast<int>(ZELERROR_READ_FILE);
      const std::int32_t media_id = LeadingInteger<std::int32_t>(std::u16string_view(id));
      XmlNode paper = m_pXmlAccess->FindChildElement(entry, u"paper_type");
      if (!paper || SetString(m_PaperTypes, paper, media_id) != ZELERROR_NO_ERROR) throw static_cast<int>(ZELERROR_READ_FILE);
      XmlNode surface = m_pXmlAccess->FindChildElement(entry, u"paper_surface_type");
      if (!surface || SetString(m_PaperSurfaceTypes, surface, media_id) != ZELERROR_NO_ERROR)
        throw static_cast<int>(ZELERROR_READ_FILE);
    }
  } catch (int code) {
    rc = code;
  } catch (...) {
    rc = ZELERROR_UNKNOWN;
  }
  if (rc != ZELERROR_NO_ERROR) TraceError("CZELCommonStrings::ReadMediaStrings", rc);
  return rc;
}

int CZELCommonStrings::SetString(StringMap& map, XmlNode element, std::int32_t media_id) {
  try {
    SLangStrings strings;
    std::memset(&strings, 0, sizeof strings);
    for (int i = 0; i < kZELLangStringCount; ++i) GetElementString(kLangElements[i], strings.text[i], element);
    map[media_id] = strings;
    return ZELERROR_NO_ERROR;
  } catch (...) {
    TraceError("CZELCommonStrings::SetString", ZELERROR_UNKNOWN);
    return ZELERROR_UNKNOWN;
  }
}

int CZELCommonStrings::GetElementString(std::u16string_view name, char16_t* slot, XmlNode parent) {
  int rc = ZELERROR_NO_ERROR;
  try {
    if (!slot || !m_pXmlAccess) throw static_cast<int>(ZELERROR_UNKNOWN);
    const std::string narrow = ToUtf8(name);
    XmlNode found;
    for (XmlNode child = parent.first_child(); child; child = child.next_sibling()) {
      if (narrow == child.name()) {
        found = child;
        break;
      }
    }
    if (!found) throw static_cast<int>(ZELERROR_READ_FILE);
    // A longer name is cut at the slot.
    U16Copy(slot, kZELLangStringChars, m_pXmlAccess->GetNodeValueText(found));
  } catch (int code) {
    rc = code;
  } catch (...) {
    rc = ZELERROR_UNKNOWN;
  }
  if (rc != ZELERROR_NO_ERROR) TraceError("CZELCommonStrings::GetElementString", rc);
  return rc;
}

std::u16string CZELCommonStrings::GetString(const StringMap& map, std::int32_t media_id,
                                            std::int32_t language) const {
  try {
    if (!m_pXmlAccess) return {};
    auto it = map.find(media_id);
    if (it == map.end()) return {};
    return U16Field(it->second.text[LanguageIndex(language)], kZELLangStringChars);
  } catch (...) {
    ZEL_TRACE_MSG("CZELCommonStrings::GetString", "Error");
    return {};
  }
}

std::u16string CZELCommonStrings::GetPaperTypeString(std::int32_t media_id, std::int32_t language) const {
  return GetString(m_PaperTypes, media_id, language);
}

std::u16string CZELCommonStrings::GetPaperSurfaceTypeString(std::int32_t media_id, std::int32_t language) const {
  return GetString(m_PaperSurfaceTypes, media_id, language);
}
