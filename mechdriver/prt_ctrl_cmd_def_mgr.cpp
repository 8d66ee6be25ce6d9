#include "mechdriver/prt_ctrl_cmd_def_mgr.h"

#include <cstring>
#include <mutex>

#include "platform/number_text.h"
#include "platform/text.h"

namespace {

constexpr const char kPsHeader[] = "@BDC PS\r\n";
constexpr const char kLbHeader[] = "@BDC LB\r";
constexpr const unsigned char kRemoteOnSequence[] = {0x1B, '@', 0x1B, '@', 0x1B, '(', 'R', 0x08, 0x00, 0x00,
                                                     'R',  'E', 'M',  'O', 'T',  'E', '1'};

bool StartsWith(const CZELByte& b, const void* prefix, std::size_t n) {
  return b.GetLength() >= n && std::memcmp(b.GetData(), prefix, n) == 0;
}

int CommandClass(const CZELByte& b) {
  const std::uint32_t n = b.GetLength();
  if (n <= 2) return 0;
  const unsigned char c = b.GetData()[0];
  if (c >= 'A' && c <= 'Z') return 1;
  if (c >= 'a' && c <= 'z') return 2;
  if (c == 0x1B) {
    const unsigned char c2 = b.GetData()[1];
    if (c2 == 0x7C || c2 == 0x7D || c2 == 0x7E) return 3;
    if (n > 17 && StartsWith(b, kRemoteOnSequence, sizeof kRemoteOnSequence)) return 1;
    const unsigned char off[4] = {0x1B, 0, 0, 0};
    if (n > 4 && StartsWith(b, off, 4)) return 1;
    return 0;
  }
  return StartsWith(b, "||", 2) ? 4 : 0;
}

int ReplyClass(const CZELByte& b) {
  const std::uint32_t n = b.GetLength();
  if (n < 3) return 0;
  const unsigned char c = b.GetData()[0];
  if (c >= 'a' && c <= 'z') return 2;
  if (c != '@') return StartsWith(b, "||", 2) ? 4 : 0;
  if (n > 9 && StartsWith(b, kLbHeader, 8)) return 2;
  if (n <= 11) return 4;
  if (!StartsWith(b, kPsHeader, 8)) return 4;
  const char* next = reinterpret_cast<const char*>(b.GetData()) + 9;
  if (std::memcmp(next, "VI", 2) == 0 || std::memcmp(next, "ST", 2) == 0) return 1;
  return 4;
}

constexpr int kCommandOrder[5][5] = {{0, 2, 4, 1, 3}, {1, 2, 4, 3, 0}, {2, 4, 1, 3, 0}, {3, 2, 4, 1, 0}, {4, 2, 1, 3, 0}};
constexpr int kReplyOrder[5][5] = {{0, 2, 4, 1, 3}, {1, 2, 4, 3, 0}, {2, 4, 1, 3, 0}, {3, 4, 2, 1, 0}, {4, 3, 2, 1, 0}};

// A definition tree: each node an element, keyed by name or tag name.
CmdDefTree MakeTree(const XmlNode& element) {
  CmdDefTree tree(element);
  for (const XmlNode& c : element.children())
    if (c.type() == pugi::node_element) tree.Add(CPrtCtrlCmd::KeyOf(c), MakeTree(c));
  return tree;
}

// Whether the definition's frame starts the bytes; its frame length.
template <typename Definition>
bool Matches(const Definition& def, const CZELByte& b, std::int32_t* frame_length) {
  if (!def.has_header) throw -1;
  const CZELByte& h = def.header;
  if (!h.HasData()) return false;
  const std::uint32_t n = b.GetLength();
  if (n < h.GetLength() || std::memcmp(b.GetData(), h.GetData(), h.GetLength()) != 0) return false;
  std::uint64_t pos = h.GetLength();
  std::uint64_t frame = h.GetLength();
  if (def.has_size) {
    const std::uint32_t w = def.size_width;
    std::uint64_t s = 0;
    if (pos + w <= n)
      for (std::uint32_t i = 0; i < w && i < 8; ++i) s |= static_cast<std::uint64_t>(b.GetData()[pos + i]) << (8 * i);
    frame += w + s;
    pos += w;
  }
  if (def.has_add) {
    const CZELByte& a = def.add;
    if (pos < n) {
      if (n - pos < a.GetLength() || std::memcmp(b.GetData() + pos, a.GetData(), a.GetLength()) != 0) return false;
    }
  }
  *frame_length = static_cast<std::int32_t>(std::min<std::uint64_t>(frame, 0x7FFFFFFF));
  return true;
}

}  // namespace

CPrtCtrlCmdDefMgr::CPrtCtrlCmdDefMgr() = default;
CPrtCtrlCmdDefMgr::~CPrtCtrlCmdDefMgr() = default;

CPrtCtrlCmdDefMgr* GetPrtCtrlCmdDefMgr() {
  static CPrtCtrlCmdDefMgr manager;
  return &manager;
}

bool CPrtCtrlCmdDefMgr::LoadDefinitionText(std::u16string_view text) {
  return Load([&](CPrtCtrlCmdXML& xml) { return xml.LoadDocumentText(text); });
}

bool CPrtCtrlCmdDefMgr::LoadDefinitionFile(std::u16string_view path) {
  return Load([&](CPrtCtrlCmdXML& xml) { return xml.LoadDocument(path); });
}

bool CPrtCtrlCmdDefMgr::Load(const std::function<bool(CPrtCtrlCmdXML&)>& read) {
  try {
    auto xml = std::make_unique<CPrtCtrlCmdXML>();
    if (!read(*xml)) return false;
    return Index(std::move(xml));
  } catch (...) {
    return false;
  }
}

bool CPrtCtrlCmdDefMgr::Index(std::unique_ptr<CPrtCtrlCmdXML> document) {
  std::unique_lock guard(lock_);
  CPrtCtrlCmdXML& xml = *document;
  documents_.push_back(std::move(document));  // kept: trees may point into it
  for (int g = 0; g < 5; ++g) {
    if (!FillIndex(xml, u"CommandDefine", g, commands_[g])) return false;
    if (!FillIndex(xml, u"ReplyDefine", 0x100 + g, replies_[g])) return false;
  }
  return true;
}

bool CPrtCtrlCmdDefMgr::FillIndex(CPrtCtrlCmdXML& xml, std::u16string_view section, std::int32_t group,
                                  DefIndex& index) {
  auto list = xml.GetElementsByTagName(section);
  if (!list || list->empty()) return false;
  for (const XmlNode& def : list->front().children()) {
    if (def.type() == pugi::node_comment) continue;
    if (def.type() != pugi::node_element) return false;
    const std::int32_t id = zel::TextToInt32(zel::ToUtf16(def.attribute("id").value()));
    if ((id >> 16) != group) continue;
    if (index.count(id)) continue;  // the first definition of an id stays
    Definition d;
    d.tree = MakeTree(def);
    try {
      d.fresh = std::make_shared<const CPrtCtrlCmd>(def);
    } catch (...) {
      d.fresh = nullptr;  // made, and refused, when asked for
    }
    XmlNode element;
    if (const CmdDefTree* header = d.tree.FindPtr(u"Command")) {
      header->GetValue(element);
      d.has_header = true;
      d.header = CPrtCtrlCmd::DefaultBytes(element);
    }
    if (const CmdDefTree* size = d.tree.FindPtr(u"SizeData")) {
      size->GetValue(element);
      d.has_size = true;
      d.size_width = CPrtCtrlCmd::DefaultBytes(element).GetLength();
    }
    if (const CmdDefTree* add = d.tree.FindPtr(u"AddData")) {
      add->GetValue(element);
      d.has_add = true;
      d.add = CPrtCtrlCmd::DefaultBytes(element);
    }
    index.emplace(id, std::move(d));
  }
  return true;
}

bool CPrtCtrlCmdDefMgr::Create(const DefIndex* indexes, std::int32_t id, std::unique_ptr<IPrtCtrlCmdIF>* out) {
  if (!out) return false;
  const int which = (id >> 16) & 0xFF;
  if (which > 4) return false;
  std::shared_lock guard(lock_);
  auto it = indexes[which].find(id);
  if (it == indexes[which].end()) return false;
  // A copy of the fresh one: the same as one made from the definition.
  if (it->second.fresh) {
    *out = std::make_unique<CPrtCtrlCmd>(*it->second.fresh);
  } else {
    XmlNode element;
    it->second.tree.GetValue(element);
    *out = std::make_unique<CPrtCtrlCmd>(element);
  }
  return true;
}

bool CPrtCtrlCmdDefMgr::CreateCommand(std::int32_t id, std::unique_ptr<IPrtCtrlCmdIF>* out) {
  return Create(commands_, id, out);
}

bool CPrtCtrlCmdDefMgr::CreateReply(std::int32_t id, std::unique_ptr<IPrtCtrlCmdIF>* out) {
  return Create(replies_, id, out);
}

bool CPrtCtrlCmdDefMgr::Identify(const DefIndex* indexes, const int* order, const CZELByte& bytes, std::int32_t* id,
                                 std::int32_t* frame_length) {
  if (!bytes.HasData()) return false;
  std::shared_lock guard(lock_);
  for (int k = 0; k < 5; ++k) {
    for (const auto& [def_id, def] : indexes[order[k]]) {
      std::int32_t frame = 0;
      if (!Matches(def, bytes, &frame)) continue;
      if (id) *id = def_id;
      if (frame_length) *frame_length = frame;
      return true;
    }
  }
  return false;
}

bool CPrtCtrlCmdDefMgr::IdentifyCommandEx(const CZELByte& bytes, std::int32_t* id, std::int32_t* frame_length) {
  return Identify(commands_, kCommandOrder[CommandClass(bytes)], bytes, id, frame_length);
}

bool CPrtCtrlCmdDefMgr::IdentifyCommand(const CZELByte& bytes, std::int32_t* id) {
  return IdentifyCommandEx(bytes, id, nullptr);
}

bool CPrtCtrlCmdDefMgr::IdentifyReplyEx(const CZELByte& bytes, std::int32_t* id, std::int32_t* frame_length) {
  return Identify(replies_, kReplyOrder[ReplyClass(bytes)], bytes, id, frame_length);
}

bool CPrtCtrlCmdDefMgr::IdentifyReply(const CZELByte& bytes, std::int32_t* id) {
  return IdentifyReplyEx(bytes, id, nullptr);
}

std::vector<std::int32_t> CPrtCtrlCmdDefMgr::Ids(int index) const {
  std::shared_lock guard(lock_);
  std::vector<std::int32_t> ids;
  if (index < 0 || index > 9) return ids;
  const DefIndex& idx = index < 5 ? commands_[index] : replies_[index - 5];
  for (const auto& [id, tree] : idx) ids.push_back(id);
  return ids;
}

std::size_t CPrtCtrlCmdDefMgr::LoadedDocuments() const {
  std::shared_lock guard(lock_);
  return documents_.size();
}
