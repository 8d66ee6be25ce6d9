#pragma once
// The maintenance programs' XML files: the shared settings file (root
// element "Root", one child element per key, every value a text) and the
// localizing resource file (texts at Root/msg/Confirm/<key>/Caption/<language>).
//
// The settings file is written by several programs at once: every change
// loads, changes and saves the file under an exclusive lock file beside it
// and replaces the file atomically, so no writer loses another's key and a
// reader sees the old or the new file, never a mix.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/xml_access.h"

// Characters of a settings value and of the language list, terminator included.
inline constexpr int kXmlValueChars = 260;

// The settings document with the document itself reachable for writers.
class CMaintenanceXmlDocument : public CXMLAccess {
 public:
  using CXMLAccess::Document;
};

// The empty settings document: declaration, line feed, empty root.
inline constexpr const char16_t* kEmptySettingsDocument = u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Root/>";

// The lock file that the writers of a settings file share.
std::filesystem::path SettingsLockFile(const std::filesystem::path& settings);

// Loads the settings file (the empty settings document when it is missing or
// does not load), lets change alter it and saves it indented by atomic
// replacement, all under the settings lock. change returns 0 to save, else
// a code that is returned with nothing saved. -1001 when the lock cannot be
// taken or the file cannot be written; -1003 when out of memory.
int UpdateXmlSettings(const char16_t* path, const std::function<int(CMaintenanceXmlDocument&)>& change);

// Settings file. out holds kXmlValueChars characters; a longer value is cut.
bool ReadXmlValue(const char16_t* path, const char16_t* key, char16_t* out);
int ReadXmlIntValue(const char16_t* path, const char16_t* key);
// A time in milliseconds from the settings file: fallback_ms without the
// key or for a negative number, else the value's leading number (as
// ReadXmlIntValue reads it), at most ten times fallback_ms.
int ReadXmlTimeValue(const char16_t* path, const char16_t* key, int fallback_ms);
// The writers return 0, else UpdateXmlSettings' code (-1001 for missing
// arguments).
int WriteXmlValue(const char16_t* path, const char16_t* key, const char16_t* value);
int WriteXmlIntValue(const char16_t* path, const char16_t* key, int value);
// "0x%x" of the value.
void WriteXmlHexValue(const char16_t* path, const char16_t* key, int value);
// Key "HWND": the window handle number as "0x%x"; 0 when missing.
void WriteXmlHwnd(const char16_t* path, std::uintptr_t handle);
std::uintptr_t ReadXmlHwnd(const char16_t* path);
// Key "UserLevel" with the value 1.
void WriteXmlUserLevel(const char16_t* path);

// Writes the document with the declaration (version "1.0", encoding
// "utf-8", standalone "yes") and indentation, by atomic replacement.
bool SaveXmlIndented(const char16_t* path, const pugi::xml_document* document);
// A new element named key with the value's text, appended to root.
XmlNode AppendXmlValue(pugi::xml_document* document, XmlNode root, const char16_t* key, const char16_t* value);

// Resource file. The element of a region code ("_en" ... "_tr", "default").
const char16_t* RegionElementName(std::int32_t region);
// The text of the key in the region's language, else its "default" text;
// out holds capacity characters, a longer text is cut.
bool ReadCaptionText(const char16_t* path, const char16_t* key, char16_t* out, std::int32_t region, int capacity);
// Root/LanguageList/Caption/default into kXmlValueChars characters.
bool ReadLanguageList(const char16_t* path, char16_t* out);
// The text of the index-th child element of that name; empty when there
// are fewer.
std::u16string GetChildText(XmlNode node, const char16_t* name, int index);
