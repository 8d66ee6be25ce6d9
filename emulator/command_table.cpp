#include "emulator/command_table.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <stdexcept>

extern const unsigned char kEmulatorCommandTableXml[];
extern const std::size_t kEmulatorCommandTableXmlSize;

namespace qm_emu {

namespace {

PartKind KindOf(std::string_view word) {
  static constexpr std::pair<std::string_view, PartKind> kWords[] = {
      {"nsc/p", PartKind::kNscp},   {"remote", PartKind::kRemote},   {"d4", PartKind::kD4},
      {"byte", PartKind::kByte},    {"word", PartKind::kWord},       {"string", PartKind::kString},
      {"static", PartKind::kStatic}, {"dynamic", PartKind::kDynamic}, {"array", PartKind::kArray}};
  for (const auto& [w, k] : kWords)
    if (w == word) return k;
  return PartKind::kNone;
}

Bytes HexPairs(std::string_view text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

Part MakePart(const pugi::xml_node& e) {
  Part p;
  std::string_view name = e.attribute("name").value();
  p.key = name.empty() ? e.name() : std::string(name);
  p.kind = KindOf(e.attribute("type").value());
  std::string_view datatype = e.attribute("datatype").value();
  std::string_view text = e.child_value();
  if (datatype == "hex")
    p.value = HexPairs(text);
  else if (datatype == "string")
    p.value.assign(text.begin(), text.end());
  if (p.value.empty() && text.empty() && !e.attribute("datasize").empty()) p.value.assign(1, 0);
  unsigned long max = e.attribute("maxsize").as_ullong(0);
  p.max_size = max ? max : p.value.size();
  if (auto t = e.attribute("terminate"); !t.empty()) p.terminator = HexPairs(t.value());
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) p.parts.push_back(MakePart(c));
  return p;
}

const Part* FindIn(const std::vector<Part>& parts, std::string_view key) {
  for (const Part& p : parts)
    if (p.key == key) return &p;
  return nullptr;
}

std::uint32_t LittleEndian(const std::uint8_t* p, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n && i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

const Part* Part::Find(std::string_view k) const { return FindIn(parts, k); }

const Part* Definition::Find(std::string_view key) const { return FindIn(parts, key); }

const CommandTable& CommandTable::Embedded() {
  static const CommandTable table = [] {
    CommandTable t;
    std::string error;
    std::string_view xml(reinterpret_cast<const char*>(kEmulatorCommandTableXml),
                         kEmulatorCommandTableXmlSize);
    if (!t.Load(xml, &error)) throw std::runtime_error("command table: " + error);
    return t;
  }();
  return table;
}

bool CommandTable::Load(std::string_view xml, std::string* error) {
  pugi::xml_document doc;
  pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size());
  if (!r) {
    *error = r.description();
    return false;
  }
  owned_.clear();
  command_ids_.clear();
  reply_ids_.clear();
  pugi::xml_node root = doc.child("Root");
  struct SectionRule {
    const char* tag;
    std::map<std::int32_t, const Definition*>* index;
    std::int32_t first_group;
  };
  const SectionRule sections[] = {{"CommandDefine", &command_ids_, 0}, {"ReplyDefine", &reply_ids_, 0x100}};
  for (const SectionRule& rule : sections) {
    pugi::xml_node section = root.child(rule.tag);
    if (!section) {
      *error = std::string("no section ") + rule.tag;
      return false;
    }
    for (pugi::xml_node n = section.first_child(); n; n = n.next_sibling()) {
      if (n.type() == pugi::node_comment) continue;
      if (n.type() != pugi::node_element) {
        *error = std::string("stray text in ") + rule.tag;
        return false;
      }
      auto def = std::make_unique<Definition>();
      def->id = static_cast<std::int32_t>(n.attribute("id").as_llong(0));
      def->name = n.attribute("name").value();
      def->kind = KindOf(n.attribute("type").value());
      std::int32_t group = def->id >> 16;
      if (group < rule.first_group || group > rule.first_group + 4) continue;
      if (rule.index->count(def->id)) continue;  // the first definition of an id stands
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) def->parts.push_back(MakePart(c));
      if (const Part* h = def->Find(kKeyCommand)) def->header = h->value;
      if (const Part* s = def->Find(kKeySize)) def->size_width = s->kind == PartKind::kByte ? 1 : 2;
      if (const Part* a = def->Find(kKeySelector)) def->selector = a->value;
      if (const Part* t = def->Find(kKeyTerminate)) def->trailer = t->value.size();
      (*rule.index)[def->id] = def.get();
      owned_.push_back(std::move(def));
    }
  }
  commands_.clear();
  replies_.clear();
  for (const auto& [id, def] : command_ids_) commands_.push_back(def);
  for (const auto& [id, def] : reply_ids_) replies_.push_back(def);
  return true;
}

const Definition* CommandTable::Command(std::int32_t id) const {
  auto it = command_ids_.find(id);
  return it == command_ids_.end() ? nullptr : it->second;
}

const Definition* CommandTable::Reply(std::int32_t id) const {
  auto it = reply_ids_.find(id);
  return it == reply_ids_.end() ? nullptr : it->second;
}

std::optional<CommandMatch> CommandTable::MatchCommand(const std::uint8_t* data, std::size_t size) const {
  std::optional<CommandMatch> best;
  std::size_t best_score = 0;
  for (const Definition* def : commands_) {
    const Bytes& h = def->header;
    if (h.empty() || size < h.size() || std::memcmp(data, h.data(), h.size()) != 0) continue;
    std::size_t pos = h.size();
    std::size_t body = 0;
    bool sized = false;
    if (def->size_width) {
      if (size >= pos + def->size_width) {
        body = LittleEndian(data + pos, def->size_width);
        sized = true;
      }
      pos += def->size_width;
    }
    const Bytes& sel = def->selector;
    if (!sel.empty() && (size < pos + sel.size() || std::memcmp(data + pos, sel.data(), sel.size()) != 0))
      continue;
    std::size_t score = h.size() + sel.size();
    if (best && score <= best_score) continue;
    CommandMatch m;
    m.def = def;
    if (def->size_width) {
      m.length = sized ? h.size() + def->size_width + body + def->trailer
                       : std::numeric_limits<std::size_t>::max();
    } else {
      std::size_t fixed = h.size();
      for (const Part& p : def->parts) {
        if (p.key == kKeyCommand || p.key == kKeyFields || p.key == kKeyReply) continue;
        fixed += p.value.size();
      }
      m.length = fixed;
    }
    best = m;
    best_score = score;
  }
  return best;
}

const Bytes* CommandParams::Get(std::string_view key) const {
  for (const auto& [k, v] : values)
    if (k == key) return &v;
  return nullptr;
}

std::uint32_t CommandParams::Number(std::string_view key, std::uint32_t def) const {
  const Bytes* b = Get(key);
  if (!b || b->empty()) return def;
  return LittleEndian(b->data(), b->size());
}

CommandParams ParseParams(const Definition& def, const std::uint8_t* frame, std::size_t length) {
  CommandParams out;
  std::size_t pos = std::min(def.header.size(), length);
  std::size_t end = length >= def.trailer ? length - def.trailer : 0;
  if (def.size_width && pos + def.size_width <= length) {
    std::size_t body = LittleEndian(frame + pos, def.size_width);
    pos += def.size_width;
    end = std::min(end, pos + body);
  }
  end = std::max(end, pos);
  for (const Part& p : def.parts) {
    if (p.key == kKeyCommand || p.key == kKeySize || p.key == kKeyReply) continue;
    if (p.key == kKeySelector) {
      pos = std::min(end, pos + p.value.size());
      continue;
    }
    if (p.key == kKeyTerminate) {
      bool ok = def.trailer == p.value.size() && length >= def.trailer &&
                std::equal(p.value.begin(), p.value.end(), frame + length - def.trailer);
      out.guards_ok = out.guards_ok && ok;
      continue;
    }
    std::size_t rest = end - pos;
    std::size_t take;
    if (p.key == kKeyFields) {
      take = rest;
    } else if (!p.terminator.empty()) {
      const std::uint8_t* from = frame + pos;
      const std::uint8_t* at =
          std::search(from, frame + end, p.terminator.begin(), p.terminator.end());
      take = static_cast<std::size_t>(at - from);
    } else if (!p.value.empty()) {
      take = std::min(p.value.size(), rest);
    } else {
      take = p.max_size ? std::min(p.max_size, rest) : rest;
    }
    Bytes value(frame + pos, frame + pos + take);
    if (p.key == "FixData") out.guards_ok = out.guards_ok && value == p.value;
    out.values.emplace_back(p.key, std::move(value));
    pos += take;
  }
  return out;
}

}  // namespace qm_emu
