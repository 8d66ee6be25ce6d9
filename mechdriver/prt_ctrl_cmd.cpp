#include "mechdriver/prt_ctrl_cmd.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "platform/number_text.h"
#include "mechdriver/prt_ctrl_cmd_xml.h"
#include "platform/text.h"

using namespace zel;

namespace {

// The keys of the parts parsing and building look for.
constexpr std::u16string_view kHeaderKey = u"Header";
constexpr std::u16string_view kFieldDefKey = u"FieldDef";
constexpr std::u16string_view kCommandKey = u"Command";
constexpr std::u16string_view kSizeDataKey = u"SizeData";
constexpr std::u16string_view kReplyKey = u"Reply";
constexpr std::u16string_view kTerminateKey = u"Terminate";

bool KeyIs(std::u16string_view key, std::u16string_view name) { return EqualsNoCase(key, name); }

bool IsFieldKind(std::uint16_t k) { return k == kCmdKindDynamic || k == kCmdKindArray; }

CmdNode* FindNoCase(CmdNode& node, std::u16string_view key) {
  for (auto& item : node.Items())
    if (KeyIs(item.first, key)) return &item.second;
  return nullptr;
}

std::uint16_t KindOfNode(CmdNode& node) {
  const CZELByteCommand* v = node.GetValuePtr()->GetData();
  if (!v) return kCmdKindNone;
  return v->GetKind();
}

std::u16string ItemName(std::u16string_view name, std::uint32_t index) {
  char digits[16];
  const char* const end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  std::u16string out;
  out.reserve(name.size() + 1 + static_cast<std::size_t>(end - digits));
  out.append(name);
  out.push_back(u'_');
  for (const char* d = digits; d < end; ++d) out.push_back(static_cast<char16_t>(*d));
  return out;
}

// Which of the indexes 0 .. limit the node's items (ItemName) hold, in one
// pass over the node: a reply of many array items must not cost a search of
// the whole node per index for every item it adds.
std::vector<bool> UsedItemIndexes(const CmdNode& fd, std::u16string_view name, std::size_t limit) {
  std::vector<bool> used(limit + 1, false);
  for (const auto& item : fd.Items()) {
    std::u16string_view key = item.first;
    if (key.size() <= name.size() + 1 || key[name.size()] != u'_' ||
        std::memcmp(key.data(), name.data(), name.size() * sizeof(char16_t)) != 0)
      continue;
    const std::u16string_view digits = key.substr(name.size() + 1);
    if (digits.size() > 9 || (digits.size() > 1 && digits[0] == u'0')) continue;  // not as ItemName writes it
    std::size_t k = 0;
    bool number = true;
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9') {
        number = false;
        break;
      }
      k = k * 10 + static_cast<std::size_t>(c - u'0');
    }
    if (number && k <= limit) used[k] = true;
  }
  return used;
}

// The first index whose item the node does not hold: at most the count of
// items.
std::uint32_t FreeItemIndex(const CmdNode& fd, std::u16string_view name) {
  const std::vector<bool> used = UsedItemIndexes(fd, name, fd.Count());
  std::uint32_t n = 0;
  while (used[n]) ++n;
  return n;
}

// The default bytes of a dynamic field's Header part as the field's fresh
// instance holds them; null when it holds none for that part.
const CZELByte* FreshHeader(const CmdNode& field, const CmdNode& header) {
  const std::shared_ptr<const CmdNode>& fresh = field.GetValuePtr()->GetFresh();
  const CmdNode* made = fresh ? fresh->FindPtr(kHeaderKey) : nullptr;
  if (!made || made->GetValuePtr()->GetElement() != header.GetValuePtr()->GetElement()) return nullptr;
  const CZELByteCommand* v = const_cast<CmdNode*>(made)->GetValuePtr()->GetData();
  return v && !IsFieldKind(v->GetKind()) ? v : nullptr;
}

}  // namespace

const std::u16string& CZELByteCommand::GetKey() const {
  static const std::u16string kNone;
  return key_ ? *key_ : kNone;
}

std::uint32_t CZELByteCommand::ReadFrom(const unsigned char* p, std::uint32_t remaining) {
  if (!p) return 0;
  if (terminator_ && terminator_->HasData()) {
    if (remaining == 0) return GetLength();
    const std::uint32_t t = terminator_->GetLength();
    for (std::uint32_t i = 0; i + t <= remaining; ++i) {
      if (std::memcmp(p + i, terminator_->GetData(), t) == 0) {
        SetData(p, i, 0);
        return i;
      }
    }
    return GetLength();  // no terminator: the value stays
  }
  const std::uint32_t n = std::min(remaining, max_size_);
  SetData(p, n, 0);
  return n;
}

CPrtCtrlCmdData::CPrtCtrlCmdData(const XmlNode& element) : element_(element) {
  CZELByteCommand v;
  CZELByte::Assign(v, CPrtCtrlCmd::DefaultBytes(element));
  v.SetKey(CPrtCtrlCmd::KeyOf(element));
  v.SetKind(CPrtCtrlCmdXML::KindOf(element));
  const std::uint32_t max = TextToUInt32(ToUtf16(element.attribute("maxsize").value()));
  v.SetMaxSize(max != 0 ? max : v.GetLength());
  const char* term = element.attribute("terminate").value();
  if (*term) v.SetTerminator(CZELByte::FromHexText(term));
  value_ = std::move(v);
}

void CPrtCtrlCmdData::SetData(const CZELByte& bytes) {
  if (!value_) value_.emplace();
  CZELByte::Assign(*value_, bytes);
  if (value_->GetMaxSize() < bytes.GetLength()) value_->SetMaxSize(bytes.GetLength());
}

std::uint32_t CPrtCtrlCmdData::SetDataWithin(const CZELByte& bytes) {
  if (!value_ || value_->GetMaxSize() == 0) {
    SetData(bytes);
    return value_->GetLength();
  }
  const std::uint32_t n = std::min(value_->GetMaxSize(), bytes.GetLength());
  value_->SetData(bytes.HasData() ? bytes.GetData() : nullptr, n, 0);
  return value_->GetLength();
}

void CPrtCtrlCmdData::Empty() {
  if (value_) value_->Clear();
}

std::u16string CPrtCtrlCmd::KeyOf(const XmlNode& element) {
  const char* name = element.attribute("name").value();
  return ToUtf16(*name ? name : element.name());
}

CZELByte CPrtCtrlCmd::DefaultBytes(const XmlNode& element) {
  const std::string datatype = element.attribute("datatype").value();
  std::string text = CXMLAccess::NodeText(element);
  CZELByte bytes;
  if (datatype == "hex") {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }),
               text.end());
    bytes = CZELByte::FromHexText(text.c_str());
  } else if (datatype == "string") {
    bytes.SetData(text.data(), static_cast<std::uint32_t>(text.size()), 0);
  }
  if (text.empty() && element.attribute("datasize")) {
    const unsigned char zero = 0;
    bytes.SetData(&zero, 1, 0);
  }
  return bytes;
}

CmdNode CPrtCtrlCmd::MakeNode(const XmlNode& element, std::uint16_t inherited_kind) {
  CPrtCtrlCmdData data(element);
  // A field's instances are made once here; parsing and adding copy them.
  if (IsFieldKind(data.GetData()->GetKind())) data.SetFresh(std::make_shared<const CmdNode>(MakeFresh(element)));
  std::uint16_t k = inherited_kind;
  if (!IsFieldKind(k)) k = data.GetData()->GetKind();
  if (IsFieldKind(k)) data.Empty();
  CmdNode node(std::move(data));
  for (const XmlNode& c : element.children())
    if (c.type() == pugi::node_element) node.Add(KeyOf(c), MakeNode(c, k));
  return node;
}

CmdNode CPrtCtrlCmd::MakeFresh(const XmlNode& element) {
  CmdNode node{CPrtCtrlCmdData(element)};
  for (const XmlNode& c : element.children())
    if (c.type() == pugi::node_element) node.Add(KeyOf(c), MakeNode(c, kCmdKindNone));
  return node;
}

CmdNode CPrtCtrlCmd::FreshField(const CmdNode& field) {
  const std::shared_ptr<const CmdNode>& fresh = field.GetValuePtr()->GetFresh();
  if (!fresh) return MakeFresh(field.GetValuePtr()->GetElement());
  CmdNode copy = *fresh;
  copy.GetValuePtr()->SetFresh(fresh);
  return copy;
}

CPrtCtrlCmd::CPrtCtrlCmd(const XmlNode& definition) : root_(MakeFresh(definition)) {}

CPrtCtrlCmd& CPrtCtrlCmd::CopyFrom(const CPrtCtrlCmd& other) {
  root_.Assign(other.root_);
  return *this;
}

CmdNode* CPrtCtrlCmd::GetField(CmdNode* node, std::u16string_view name) {
  return &Node(node).Find(kFieldDefKey).Find(name);
}

CmdNode* CPrtCtrlCmd::AddFieldItem(CmdNode* node, std::u16string_view name) {
  CmdNode* fd = Node(node).FindPtr(kFieldDefKey);
  if (!fd) return nullptr;
  CmdNode* tmpl = fd->FindPtr(name);
  if (!tmpl) return nullptr;
  const std::uint16_t kind = KindOfNode(*tmpl);
  if (kind == kCmdKindDynamic) {
    // A dynamic field has one instance, under its own name.
    *tmpl = FreshField(*tmpl);
    return tmpl;
  }
  if (kind == kCmdKindArray) {
    CmdNode fresh = FreshField(*tmpl);
    fd->Add(ItemName(name, FreeItemIndex(*fd, name)), std::move(fresh));
    return &fd->Items().back().second;
  }
  return tmpl;
}

CmdNode* CPrtCtrlCmd::GetArrayItem(CmdNode* node, std::u16string_view name, std::uint32_t index) {
  CmdNode* fd = Node(node).FindPtr(kFieldDefKey);
  if (!fd) return nullptr;
  CmdNode* tmpl = fd->FindPtr(name);
  if (!tmpl || KindOfNode(*tmpl) != kCmdKindArray) return nullptr;
  return fd->FindPtr(ItemName(name, index));
}

std::uint32_t CPrtCtrlCmd::GetArrayItemCount(CmdNode* node, std::u16string_view name) {
  CmdNode* fd = Node(node).FindPtr(kFieldDefKey);
  if (!fd) return 0;
  CmdNode* tmpl = fd->FindPtr(name);
  if (!tmpl || KindOfNode(*tmpl) != kCmdKindArray) return 0;
  return FreeItemIndex(*fd, name);
}

IPrtCtrlCmdDataIF* CPrtCtrlCmd::GetParam(CmdNode* node, std::u16string_view key) {
  CmdNode* c = Node(node).FindPtr(key);
  return c ? c->GetValuePtr() : nullptr;
}

IPrtCtrlCmdDataIF* CPrtCtrlCmd::GetFieldParam(CmdNode* node, std::u16string_view field, std::u16string_view key,
                                              std::uint32_t index) {
  CmdNode* fd = Node(node).FindPtr(kFieldDefKey);
  if (!fd) return nullptr;
  CmdNode* f = fd->FindPtr(field);
  if (!f) return nullptr;
  // An array field answers from its item of that index.
  if (KindOfNode(*f) == kCmdKindArray) f = fd->FindPtr(ItemName(field, index));
  if (!f) return nullptr;
  CmdNode* c = f->FindPtr(key);
  return c ? c->GetValuePtr() : nullptr;
}

bool CPrtCtrlCmd::GetParamNames(CmdNode* node, std::list<std::u16string>& names) {
  for (auto& [key, child] : Node(node).Items())
    if (KindOfNode(child) != kCmdKindNone) names.push_back(key);
  return !names.empty();
}

bool CPrtCtrlCmd::GetFieldsWithData(CmdNode* node, std::list<std::u16string>& names) {
  CmdNode* fd = Node(node).FindPtr(kFieldDefKey);
  if (!fd) return false;
  for (auto& [key, child] : fd->Items())
    if (HasBytes(child)) names.push_back(key);
  return !names.empty();
}

std::uint32_t CPrtCtrlCmd::GetChannelKind() {
  switch (KindOfNode(root_)) {
    case kCmdKindNscp:
      return kChannelNscp;
    case kCmdKindRemote:
      return kChannelRemote;
    case kCmdKindD4:
      return kChannelPacket;
    default:
      return 0;
  }
}

std::uint32_t CPrtCtrlCmd::ComputeSizes(CmdNode& node) {
  // Depth first, so inner size fields are right before outer sums use them.
  std::uint32_t sum = 0;
  std::uint32_t field_def_sum = 0;
  bool has_command = false;
  for (auto& [key, child] : node.Items()) {
    if (KeyIs(key, kCommandKey)) {
      has_command = true;
      continue;
    }
    const std::uint32_t below = ComputeSizes(child);
    if (KeyIs(key, kFieldDefKey)) field_def_sum = below;
    if ((KeyIs(key, kSizeDataKey) && has_command) || KeyIs(key, kReplyKey) || KeyIs(key, kTerminateKey)) continue;
    const CZELByteCommand* v = child.GetValuePtr()->GetData();
    sum += (v ? v->GetLength() : 0) + below;
  }
  CmdNode* size_node = FindNoCase(node, kSizeDataKey);
  CZELByteCommand* size = size_node ? size_node->GetValuePtr()->GetData() : nullptr;
  if (size && size->HasData()) {
    // A frame counts what follows its size field; a field its contents.
    const std::uint32_t value = has_command ? sum : field_def_sum;
    if (size->GetKind() == kCmdKindByte) {
      const unsigned char b = static_cast<unsigned char>(value);
      size->SetData(&b, 1, 0);
    } else if (size->GetKind() == kCmdKindWord) {
      const unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
      size->SetData(b, 2, 0);
    }
  }
  return sum;
}

void CPrtCtrlCmd::AppendBytes(const CmdNode& node, CZELByte& out) {
  for (const auto& [key, child] : node.Items()) {
    if (KeyIs(key, kReplyKey)) continue;
    const CZELByteCommand* v = const_cast<CmdNode&>(child).GetValuePtr()->GetData();
    if (v && v->HasData()) CZELByte::Append(out, *v);
    AppendBytes(child, out);
  }
}

bool CPrtCtrlCmd::HasBytes(const CmdNode& node) {
  for (const auto& [key, child] : node.Items()) {
    if (KeyIs(key, kReplyKey)) continue;
    const CZELByteCommand* v = const_cast<CmdNode&>(child).GetValuePtr()->GetData();
    if ((v && v->HasData()) || HasBytes(child)) return true;
  }
  return false;
}

bool CPrtCtrlCmd::Build(CmdNode* node, CZELByte& out) {
  if (!node) ComputeSizes(root_);
  AppendBytes(Node(node), out);
  return true;
}

std::uint32_t CPrtCtrlCmd::Parse(CmdNode* node, const CZELByte& bytes) {
  if (!bytes.HasData()) return 0;
  return ParseNode(Node(node), bytes.GetData(), bytes.GetLength());
}

std::uint32_t CPrtCtrlCmd::ParseNode(CmdNode& node, const unsigned char* p, std::uint32_t length) {
  // Invariant: pos + left never exceeds length, so no read passes the end.
  std::uint64_t pos = 0;
  std::int64_t left = length;
  bool matched = false, sized = false;
  auto& items = node.Items();
  bool has_terminate = false, has_size = false;
  for (const auto& item : items) {
    has_terminate = has_terminate || KeyIs(item.first, kTerminateKey);
    has_size = has_size || KeyIs(item.first, kSizeDataKey);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!(left > 0 || (left == 0 && matched && has_terminate))) break;
    // Parsing adds below the node's parts, never to the node itself.
    const std::u16string& key = items[i].first;
    CmdNode& child = items[i].second;
    CZELByteCommand* v = child.GetValuePtr()->GetData();
    if (KeyIs(key, kCommandKey)) {
      const std::uint32_t n = v ? v->GetLength() : 0;
      if (left < n || (n > 0 && std::memcmp(p + pos, v->GetData(), n) != 0)) return 0;
      pos += n;
      left -= n;
      matched = true;
      sized = has_size;
      continue;
    }
    if (KeyIs(key, kTerminateKey)) {
      pos += v ? v->GetMaxSize() : 0;
      break;
    }
    if (KeyIs(key, kFieldDefKey)) {
      const std::uint32_t c = ParseFields(node, child, p + pos, static_cast<std::uint32_t>(left));
      pos += c;
      left -= c;
      continue;
    }
    if (!v) continue;
    const std::uint32_t c = v->ReadFrom(p + pos, static_cast<std::uint32_t>(left));
    pos += c;
    if (left == 0 || left < c) break;
    left -= c;
    if (sized && KeyIs(key, kSizeDataKey)) {
      // A size that promises more than arrived is cut to what is there.
      const std::uint64_t promised = CZELByte::ToUInt32(*v);
      left = static_cast<std::int64_t>(std::min<std::uint64_t>(promised, length - pos));
    }
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(pos, length));
}

std::uint32_t CPrtCtrlCmd::ParseFields(CmdNode& node, CmdNode& field_def, const unsigned char* p,
                                       std::uint32_t remaining) {
  // The templates are the parts the definition had when parsing began (array
  // items are added behind them); neither their keys nor their kinds change
  // while parsing.
  const std::size_t templates = field_def.Count();
  std::uint32_t pos = 0;
  std::uint32_t left = remaining;
  for (std::size_t t = 0; t < templates; ++t) {
    if (left == 0) break;
    const std::uint16_t kind = KindOfNode(field_def.Items()[t].second);
    if (kind != kCmdKindDynamic && kind != kCmdKindArray && kind != kCmdKindStatic) continue;
    // Valid until array items are added to the definition.
    const std::u16string_view name = field_def.Items()[t].first;
    CmdNode* tmpl = field_def.FindPtr(name);
    if (!tmpl) continue;
    if (kind == kCmdKindDynamic) {
      CmdNode* header = tmpl->FindPtr(kHeaderKey);
      if (!header) continue;
      CZELByte made;
      const CZELByte* h = FreshHeader(*tmpl, *header);
      if (!h) {
        made = DefaultBytes(header->GetValuePtr()->GetElement());
        h = &made;
      }
      if (!h->HasData() || left < h->GetLength() || std::memcmp(p + pos, h->GetData(), h->GetLength()) != 0) continue;
      CmdNode* item = AddFieldItem(&node, name);
      const std::uint32_t c = ParseNode(*item, p + pos, left);
      pos += c;
      left -= c;
    } else if (kind == kCmdKindArray) {
      const std::u16string owned(name);  // the items added move the keys
      CmdNode* size_node = FindNoCase(node, kSizeDataKey);
      const CZELByteCommand* size = size_node ? size_node->GetValuePtr()->GetData() : nullptr;
      std::uint32_t count = size && size->HasData() ? size->GetData()[0] : 0;
      // Items are added as AddFieldItem adds them (a fresh item under the
      // first free index), with the fresh item made and the indexes in use
      // found once for the whole array.
      CmdNode* fd = node.FindPtr(kFieldDefKey);
      if (!fd || count == 0) continue;
      const CmdNode fresh = FreshField(*tmpl);
      // Each item takes a byte at least.
      fd->Items().reserve(fd->Count() + std::min(count, left));
      // At most count items are added: their indexes lie below this.
      std::vector<bool> used = UsedItemIndexes(*fd, owned, fd->Count() + count);
      std::uint32_t next = 0;
      while (count > 0 && left > 0) {
        while (used[next]) ++next;
        used[next] = true;
        fd->Add(ItemName(owned, next), fresh);
        CmdNode* item = &fd->Items().back().second;
        const std::uint32_t c = ParseNode(*item, p + pos, left);
        pos += c;
        left -= c;
        if (c == 0 || c >= count) break;
        count -= c;
      }
    } else if (kind == kCmdKindStatic) {
      const std::uint32_t c = ParseNode(*tmpl, p + pos, left);
      pos += c;
      left -= c;
    }
  }
  return pos;
}

namespace {

const CZELByteCommand* ValueOf(IPrtCtrlCmdIF* cmd, std::u16string_view key, CmdNode* node) {
  if (!cmd) return nullptr;
  IPrtCtrlCmdDataIF* d = cmd->GetParam(node, key);
  const CZELByteCommand* v = d ? d->GetData() : nullptr;
  return v && v->HasData() ? v : nullptr;
}

bool SetWithin(IPrtCtrlCmdIF* cmd, std::u16string_view key, const CZELByte& bytes) {
  IPrtCtrlCmdDataIF* d = cmd ? cmd->GetParam(nullptr, key) : nullptr;
  if (!d) return false;
  d->SetDataWithin(bytes);
  return true;
}

}  // namespace

bool GetByteParam(IPrtCtrlCmdIF* cmd, std::u16string_view key, CmdNode* node, std::uint8_t& out) {
  const CZELByteCommand* v = ValueOf(cmd, key, node);
  if (!v) return false;
  out = v->GetData()[0];
  return true;
}

bool GetUInt16Param(IPrtCtrlCmdIF* cmd, std::u16string_view key, CmdNode* node, std::uint16_t& out) {
  const CZELByteCommand* v = ValueOf(cmd, key, node);
  if (!v) return false;
  out = CZELByte::ToUInt16(*v);
  return true;
}

bool GetUInt32Param(IPrtCtrlCmdIF* cmd, std::u16string_view key, std::uint32_t& out) {
  const CZELByteCommand* v = ValueOf(cmd, key, nullptr);
  if (!v) return false;
  out = CZELByte::ToUInt32(*v);
  return true;
}

bool GetTextParam(IPrtCtrlCmdIF* cmd, std::u16string_view key, CmdNode* node, std::string& out) {
  const CZELByteCommand* v = ValueOf(cmd, key, node);
  if (!v) return false;
  const auto* b = reinterpret_cast<const char*>(v->GetData());
  out.assign(b, strnlen(b, v->GetLength()));
  return true;
}

bool GetBytesParam(IPrtCtrlCmdIF* cmd, std::u16string_view key, CZELByte& out, CmdNode* node) {
  const CZELByteCommand* v = ValueOf(cmd, key, node);
  if (!v) return false;
  CZELByte::Assign(out, *v);
  return true;
}

bool SetByteParam(IPrtCtrlCmdIF* cmd, std::u16string_view key, std::uint8_t value) {
  return SetWithin(cmd, key, CZELByte(&value, 1));
}

bool SetUInt16Param(IPrtCtrlCmdIF* cmd, std::u16string_view key, bool big_endian, std::uint16_t value) {
  return SetWithin(cmd, key, CZELByte::FromUInt16(value, big_endian));
}

bool SetUInt32Param(IPrtCtrlCmdIF* cmd, std::u16string_view key, std::uint32_t value, bool big_endian) {
  return SetWithin(cmd, key, CZELByte::FromUInt32(value, big_endian));
}
