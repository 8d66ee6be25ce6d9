#include "maintenance/core/maintenance_xml.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <sstream>

#include "common/errors.h"
#include "platform/atomic_file.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/text.h"

using namespace zel;

namespace {

std::u16string_view View(const char16_t* s) { return s ? std::u16string_view(s, U16Len(s)) : std::u16string_view(); }

// The document of a settings or resource file whose root element is "Root".
bool LoadRooted(CMaintenanceXmlDocument& xml, const char16_t* path) {
  if (!xml.LoadDocument(View(path))) return false;
  const pugi::xml_document* doc = xml.Document();
  return doc && std::string_view(doc->document_element().name()) == "Root";
}

std::u16string Hex(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return ToUtf16(text);
}

}  // namespace

std::filesystem::path SettingsLockFile(const std::filesystem::path& settings) {
  std::filesystem::path lock = settings;
  lock += ".lock";
  return lock;
}

int UpdateXmlSettings(const char16_t* path, const std::function<int(CMaintenanceXmlDocument&)>& change) {
  try {
    if (!path || !path[0]) return ZELERROR_PARAMETER;
    const std::filesystem::path file = PathFromU16(View(path));
    LockFile lock(SettingsLockFile(file), true);
    if (!lock.Held()) return ZELERROR_SYSTEM;
    CMaintenanceXmlDocument xml;
    // A missing or broken file is replaced by a new one.
    if (!xml.LoadDocument(View(path)) && !xml.LoadDocumentText(kEmptySettingsDocument)) return ZELERROR_UNKNOWN;
    const int rc = change(xml);
    if (rc != ZELERROR_NO_ERROR) return rc;
    return SaveXmlIndented(path, xml.Document()) ? ZELERROR_NO_ERROR : ZELERROR_SYSTEM;
  } catch (const std::bad_alloc&) {
    return ZELERROR_MEMORY;
  } catch (int code) {
    return code;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

bool ReadXmlValue(const char16_t* path, const char16_t* key, char16_t* out) {
  try {
    if (!path || !key || !out) return false;
    CMaintenanceXmlDocument xml;
    if (!LoadRooted(xml, path)) return false;
    auto nodes = xml.GetElementsByTagName(View(key));
    if (!nodes || nodes->empty()) return false;
    U16Copy(out, kXmlValueChars, xml.GetNodeValueText(nodes->front()));
    return true;
  } catch (...) {
    return false;
  }
}

int ReadXmlIntValue(const char16_t* path, const char16_t* key) {
  char16_t text[kXmlValueChars] = {};
  if (!ReadXmlValue(path, key, text)) return 0;
  return LeadingInteger<int>(View(text));
}

int ReadXmlTimeValue(const char16_t* path, const char16_t* key, int fallback_ms) {
  char16_t text[kXmlValueChars] = {};
  if (!ReadXmlValue(path, key, text)) return fallback_ms;
  const int ms = LeadingInteger<int>(View(text));
  return ms < 0 ? fallback_ms : std::min(ms, 10 * fallback_ms);
}

int WriteXmlValue(const char16_t* path, const char16_t* key, const char16_t* value) {
  if (!path || !key || !value) return -1001;
  return UpdateXmlSettings(path, [&](CMaintenanceXmlDocument& xml) {
    pugi::xml_document* doc = xml.Document();
    pugi::xml_node root = doc->document_element();
    const std::string name = ToUtf8(View(key));
    for (pugi::xml_node child = root.first_child(); child;) {
      pugi::xml_node next = child.next_sibling();
      if (name == child.name()) root.remove_child(child);
      child = next;
    }
    return AppendXmlValue(doc, root, key, value) ? ZELERROR_NO_ERROR : ZELERROR_UNKNOWN;
  });
}

int WriteXmlIntValue(const char16_t* path, const char16_t* key, int value) {
  const std::u16string text = ToUtf16(std::to_string(value));
  return WriteXmlValue(path, key, text.c_str());
}

void WriteXmlHexValue(const char16_t* path, const char16_t* key, int value) {
  const std::u16string text = Hex(static_cast<std::uint32_t>(value));
  WriteXmlValue(path, key, text.c_str());
}

void WriteXmlHwnd(const char16_t* path, std::uintptr_t handle) {
  const std::u16string text = Hex(handle);
  WriteXmlValue(path, u"HWND", text.c_str());
}

std::uintptr_t ReadXmlHwnd(const char16_t* path) {
  char16_t text[kXmlValueChars] = {};
  if (!ReadXmlValue(path, u"HWND", text)) return 0;
  return LeadingInteger<std::uintptr_t>(View(text), 16);
}

void WriteXmlUserLevel(const char16_t* path) { WriteXmlValue(path, u"UserLevel", u"1"); }

bool SaveXmlIndented(const char16_t* path, const pugi::xml_document* document) {
  try {
    if (!path || !path[0] || !document) return false;
    pugi::xml_document copy;
    copy.reset(*document);
    while (copy.first_child().type() == pugi::node_declaration) copy.remove_child(copy.first_child());
    pugi::xml_node decl = copy.prepend_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    decl.append_attribute("standalone") = "yes";
    std::ostringstream out;
    copy.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
    return WriteFileAtomic(PathFromU16(View(path)), out.str());
  } catch (...) {
    return false;
  }
}

XmlNode AppendXmlValue(pugi::xml_document* document, XmlNode root, const char16_t* key, const char16_t* value) {
  if (!document || !root || !key || !value) return XmlNode();
  XmlNode element = root.append_child(ToUtf8(View(key)).c_str());
  if (!element) return element;
  element.append_child(pugi::node_pcdata).set_value(ToUtf8(View(value)).c_str());
  return element;
}

const char16_t* RegionElementName(std::int32_t region) {
  switch (static_cast<std::uint32_t>(region)) {
    case 0x10000: return u"_en";
    case 0x20000: return u"_ja";
    case 0x30000: return u"_de";
    case 0x40000: return u"_fr";
    case 0x50000: return u"_it";
    case 0x60000: return u"_es";
    case 0x70000: return u"_pt";
    case 0x80000: return u"_zh_TW";
    case 0x90000: return u"_zh_CN";
    case 0xA0000: return u"_ko";
    case 0xB0000: return u"_tr";
    default: return u"default";
  }
}

std::u16string GetChildText(XmlNode node, const char16_t* name, int index) {
  try {
    if (!node || !name || index < 0) return {};
    const std::string narrow = ToUtf8(View(name));
    int seen = 0;
    for (XmlNode child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element || narrow != child.name()) continue;
      if (seen++ == index) return ToUtf16(CXMLAccess::NodeText(child));
    }
    return {};
  } catch (...) {
    return {};
  }
}

bool ReadCaptionText(const char16_t* path, const char16_t* key, char16_t* out, std::int32_t region, int capacity) {
  try {
    if (!path || !key || !out || capacity <= 0) return false;
    CMaintenanceXmlDocument xml;
    if (!LoadRooted(xml, path)) return false;
    XmlNode node = xml.Document()->document_element();
    for (std::u16string_view level : {std::u16string_view(u"msg"), std::u16string_view(u"Confirm"), View(key),
                                      std::u16string_view(u"Caption")}) {
      node = xml.FindChildElement(node, level);
      if (!node) return false;
    }
    std::u16string text = GetChildText(node, RegionElementName(region), 0);
    if (text.empty()) text = GetChildText(node, u"default", 0);
    U16Copy(out, static_cast<std::size_t>(capacity), text);
    return true;
  } catch (...) {
    return false;
  }
}

bool ReadLanguageList(const char16_t* path, char16_t* out) {
  try {
    if (!path || !out) return false;
    CMaintenanceXmlDocument xml;
    if (!LoadRooted(xml, path)) return false;
    XmlNode node = xml.Document()->document_element();
    for (const char16_t* level : {u"LanguageList", u"Caption"}) {
      node = xml.FindChildElement(node, level);
      if (!node) return false;
    }
    U16Copy(out, kXmlValueChars, GetChildText(node, u"default", 0));
    return true;
  } catch (...) {
    return false;
  }
}
