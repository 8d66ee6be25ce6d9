#include "tools/mediaselector/media/media_set.h"

#include <algorithm>
#include <limits>
#include <new>

#include "common/common_strings.h"
#include "common/media_property.h"
#include "common/xml_access.h"
#include "platform/number_text.h"
#include "platform/trace.h"
#include "tools/servicetools/negotiator/mc_negotiator.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReadFailed = -1002;
constexpr int kNoMemory = -1003;

// A failed step: its trace line and the load's error.
int Fail(const char* text) {
  ZEL_TRACE_MSG("CMediaSet::Load", "%s", text);
  return kReadFailed;
}

// Decimal text as _wtoi reads it: blanks, a sign, digits up to the first
// other character; no digits read as 0.
std::int32_t ToNumber(const std::u16string& text) { return zel::TextToInt32(text); }

// The media IDs of every media_id element below the element.
int ReadMediaList(CXMLAccess& xml, XmlNode element, const char* no_list, std::vector<std::int32_t>* out) {
  const auto ids = xml.GetElementsByTagName(element, u"media_id");
  if (!ids) return Fail(no_list);
  for (const XmlNode& id : *ids) {
    if (!id) return Fail("Failed to get media ID element.");
    out->push_back(ToNumber(xml.GetNodeValueText(id)));
  }
  return 0;
}

}  // namespace

CMediaSet::CMediaSet() : CMediaSet(ToolFolder(), zel::uikit::CLocale()) {}

CMediaSet::CMediaSet(const fs::path& folder, const zel::uikit::CLocale& locale)
    : folder_(folder),
      language_(locale.GetLanguage() == u"ja" ? kLanguageJapanese : kLanguageEnglish),
      strings_(std::make_unique<CZELCommonStrings>()),
      media_(std::make_unique<CMediaProperty>(1, nullptr)) {
  Load();
}

CMediaSet::~CMediaSet() = default;

void CMediaSet::Load() {
  loaded_ = Read() == 0;
}

int CMediaSet::Read() {
  if (folder_.empty()) return Fail("Failed to get file name.");
  std::unique_ptr<CXMLAccess> xml(new (std::nothrow) CXMLAccess());
  if (!xml) {
    ZEL_TRACE_MSG("CMediaSet::Load", "No memory");
    return kNoMemory;
  }
  if (!xml->LoadDocument((folder_ / kMediaSetFile).u16string())) return Fail("Failed to set document.");
  const auto sets = xml->GetElementsByTagName(u"media_set");
  if (!sets) return Fail("Failed to get the root node for media set definition.");
  const bool japanese = language_ == kLanguageJapanese;
  for (const XmlNode& element : *sets) {
    Set set;
    const XmlNode name = xml->GetFirstElementByTagName(element, u"set_name");
    if (!name) return Fail("Failed to get name element.");
    const XmlNode lang = xml->GetFirstElementByTagName(name, japanese ? u"_ja" : u"_en");
    if (!lang) return Fail("Failed to get lang element");
    set.name = xml->GetNodeValueText(lang);
    const std::u16string id = xml->GetAttributeText(element, u"id");
    if (id.empty()) return Fail("Failed to read media set ID.");
    set.id = ToNumber(id);
    const auto groups = xml->GetElementsByTagName(element, u"media_group");
    if (!groups) return Fail("Failed to get node list of media group definition.");
    for (const XmlNode& g : *groups) {
      Group group;
      const std::u16string gid = xml->GetAttributeText(g, u"id");
      if (gid.empty()) return Fail("Failed to get media group ID.");
      group.id = ToNumber(gid);
      if (int r = ReadMediaList(*xml, g, "Failed to get node list of media list.", &group.media); r != 0) return r;
      set.groups.push_back(std::move(group));
    }
    sets_.push_back(std::move(set));
  }
  const auto rolls = xml->GetElementsByTagName(u"roll");
  if (!rolls) return Fail("Failed to get the root node for roll features.");
  for (const XmlNode& element : *rolls) {
    const std::u16string id = xml->GetAttributeText(element, u"id");
    if (id.empty()) return Fail("Failed to get media ID of roll node.");
    std::vector<std::int32_t> list;
    if (int r = ReadMediaList(*xml, element, "Failed to get media ID list.", &list); r != 0) return r;
    rolls_.emplace(ToNumber(id), std::move(list));  // a repeated roll keeps its first list
  }
  return 0;
}

CMediaSet::Set& CMediaSet::FindSet(std::int32_t set_id) {
  for (Set& s : sets_)
    if (s.id == set_id) return s;
  throw kMediaSetUnknown;
}

CMediaSet::Group& CMediaSet::FindGroup(std::int32_t set_id, std::int32_t group_id) {
  for (Group& g : FindSet(set_id).groups)
    if (g.id == group_id) return g;
  throw kMediaSetUnknown;
}

std::u16string CMediaSet::GetSetName(std::int32_t set_id) { return FindSet(set_id).name; }

std::int32_t CMediaSet::GetMediaID(std::int32_t set_id, std::int32_t group_id, std::size_t index) {
  const Group& g = FindGroup(set_id, group_id);
  return index < g.media.size() ? g.media[index] : -1;
}

std::u16string CMediaSet::GetMediaName(std::int32_t set_id, std::int32_t group_id, std::size_t index) {
  const Group& g = FindGroup(set_id, group_id);
  return index < g.media.size() ? MediaName(g.media[index]) : std::u16string();
}

std::u16string CMediaSet::MediaName(std::int32_t media_id) {
  // The common strings are kept by the printer's media code.
  std::uint64_t code = 0;
  media_->ConvertMediaID(static_cast<std::uint32_t>(media_id), code, false);
  const auto media_code = static_cast<std::int32_t>(static_cast<std::uint32_t>(code));
  if (media_code < 0) return std::u16string();
  return strings_->GetPaperTypeString(media_code, language_);
}

bool CMediaSet::IsMediaInRoll(std::int32_t roll_id, std::int32_t media_id) {
  const auto it = rolls_.find(roll_id);
  if (it == rolls_.end()) throw kMediaSetUnknown;
  return std::find(it->second.begin(), it->second.end(), media_id) != it->second.end();
}

std::int32_t CMediaSet::AddSet(const std::u16string& name) {
  std::int64_t next = 0;
  for (std::size_t i = 0; i < sets_.size(); ++i)
    next = i == 0 ? std::int64_t{sets_[i].id} + 1 : std::max(next, std::int64_t{sets_[i].id} + 1);
  if (next > std::numeric_limits<std::int32_t>::max()) {
    // The largest ID is the largest there is: the smallest one not in use.
    next = 0;
    while (std::any_of(sets_.begin(), sets_.end(), [&](const Set& s) { return s.id == next; })) ++next;
  }
  const auto id = static_cast<std::int32_t>(next);
  sets_.push_back(Set{name, id, {}});
  return id;
}

std::int32_t CMediaSet::AddGroup(std::int32_t set_id) {
  Set& s = FindSet(set_id);
  const auto id = static_cast<std::int32_t>(s.groups.size());
  s.groups.push_back(Group{id, {}});
  return id;
}
