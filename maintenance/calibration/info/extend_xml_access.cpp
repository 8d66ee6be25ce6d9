#include "maintenance/calibration/info/extend_xml_access.h"

#include <sstream>

#include "common/module_path.h"
#include "platform/atomic_file.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace zel::calib {
namespace {

constexpr int kDataIdMaintenanceSettings = 7;
// Whitespace text is kept: the indentation of every element stays as it is.
constexpr unsigned kParse =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_ws_pcdata;

std::string Indent(int level) { return "\n" + std::string(static_cast<std::size_t>(level > 0 ? level : 0), '\t'); }

bool Blank(const std::string& bytes) { return bytes.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

std::u16string CExtendXMLAccess::FilePath() {
  char16_t path[kZELPathChars] = {};
  const int rc = ZELUtilGetAppDataPath(kDataIdMaintenanceSettings, path);
  if (rc != 0) throw rc;
  return U16Field(path, kZELPathChars);
}

void CExtendXMLAccess::Open() { Load(PathFromU16(FilePath())); }

void CExtendXMLAccess::Open(std::u16string_view path) { Load(PathFromU16(path)); }

void CExtendXMLAccess::Open(const std::filesystem::path& file) { Load(file); }

bool CExtendXMLAccess::ReadFile(const std::filesystem::path& file, std::string* bytes) {
  // A file that is there but cannot be read is damaged; only a missing
  // one reads as empty.
  if (ReadWholeFile(file, bytes)) return true;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) throw -1002;
  return false;
}

void CExtendXMLAccess::LoadBytes(std::string bytes) { Parse(std::move(bytes), false); }

void CExtendXMLAccess::Load(const std::filesystem::path& file) {
  std::string bytes;
  const bool read = ReadFile(file, &bytes);
  Parse(std::move(bytes), !read);
}

void CExtendXMLAccess::Parse(std::string bytes, bool missing) {
  const bool empty = missing || Blank(bytes);
  if (empty) bytes = ToUtf8(kEmptyInformationDocument);
  if (!LoadDocumentText(u"<Root/>")) throw -1;
  pugi::xml_document* doc = Document();
  if (!doc->load_buffer(bytes.data(), bytes.size(), kParse, pugi::encoding_auto) || !doc->document_element())
    throw empty ? -1 : -1002;
}

void CExtendXMLAccess::Save() { SaveAs(PathFromU16(FilePath())); }

int CExtendXMLAccess::SaveAs(std::u16string_view path) { return SaveAs(PathFromU16(path)); }

int CExtendXMLAccess::SaveAs(const std::filesystem::path& file) {
  pugi::xml_document* doc = Document();
  if (doc == nullptr) throw -1;
  // Each node of the document level on a line of its own (the parser keeps
  // no text there); everything below them exactly as it stands.
  std::ostringstream out;
  for (const XmlNode& node : doc->children()) {
    node.print(out, "\t", pugi::format_raw, pugi::encoding_utf8);
    out << '\n';
  }
  if (!WriteFileAtomic(file, out.str())) throw -1;
  return 1;
}

XmlNode CExtendXMLAccess::GetColorCalibration() {
  auto found = GetElementsByTagName(u"ColorCalibration");
  if (found && !found->empty()) return found->front();
  return CreateColorCalibration();
}

XmlNode CExtendXMLAccess::CreateColorCalibration() {
  pugi::xml_document* doc = Document();
  if (doc == nullptr) throw -1;
  XmlNode element = AppendChildElement(u"ColorCalibration", doc->document_element(), kLevelColorCalibration);
  if (!element) throw -1;
  return element;
}

XmlNode CExtendXMLAccess::AppendChildElement(std::u16string_view name, XmlNode parent, int level) {
  if (!parent) return XmlNode();
  const std::string tag = ToUtf8(name);
  XmlNode before = parent.append_child(pugi::node_pcdata);
  XmlNode element = parent.append_child(tag.c_str());
  XmlNode after = parent.append_child(pugi::node_pcdata);
  if (!before || !element || !after) return XmlNode();
  before.set_value(Indent(level).c_str());
  after.set_value(Indent(level - 1).c_str());
  return element;
}

XmlNode CExtendXMLAccess::InsertChildElementBefore(std::u16string_view name, XmlNode parent, XmlNode sibling,
                                                   int level) {
  if (!parent || !sibling || sibling.parent() != parent) return XmlNode();
  const std::string tag = ToUtf8(name);
  XmlNode element = parent.insert_child_before(tag.c_str(), sibling);
  if (!element) return XmlNode();
  XmlNode between = parent.insert_child_after(pugi::node_pcdata, element);
  if (!between) return XmlNode();
  between.set_value(Indent(level).c_str());
  return element;
}

int CExtendXMLAccess::SetAttribute(XmlNode element, std::u16string_view name, std::u16string_view value) {
  if (!element) throw -1;
  const std::string key = ToUtf8(name);
  pugi::xml_attribute a = element.attribute(key.c_str());
  if (!a) a = element.append_attribute(key.c_str());
  if (!a || !a.set_value(ToUtf8(value).c_str())) throw -1;
  return 1;
}

void CExtendXMLAccess::RemoveChildElement(XmlNode parent, XmlNode child) {
  if (!parent || !child || !parent.remove_child(child)) throw -1;
}

}  // namespace zel::calib
