/*
 * Turns a reply definition and the values set for it into the bytes of the reply. Callers fill a
 * tree of Values, and Build then walks the definition's parts in order, recursing into fields and
 * array items. Each level is first collected as segments, because a size field stands before the
 * bytes it counts and can be filled in only once they exist.
 */
#include "emulator/reply_frame.h"

#include <stdexcept>

namespace qm_emu {

namespace {

struct Segment {
  Bytes bytes;
  // Points into the part list being built, so it is valid only within that BuildLevel call.
  const Part* size_part = nullptr;  // a size field to fill in
  bool set = false;                 // the size field was given by the caller
  bool trailer = false;
  bool fields = false;
};

// Parts that are neither byte nor word take their width from the length of their default value.
std::size_t SizeWidth(const Part& p) {
  if (p.kind == PartKind::kByte) return 1;
  if (p.kind == PartKind::kWord) return 2;
  return p.value.size();
}

void Append(Bytes* to, const Bytes& b) { to->insert(to->end(), b.begin(), b.end()); }

}  // namespace

ReplyFrame::Values& ReplyFrame::Values::Set(std::string_view key, Bytes value) {
  params_[std::string(key)] = std::move(value);
  return *this;
}

ReplyFrame::Values& ReplyFrame::Values::Set(std::string_view key, std::string_view text) {
  return Set(key, Bytes(text.begin(), text.end()));
}

ReplyFrame::Values& ReplyFrame::Values::SetWord(std::string_view key, std::uint16_t v) {
  return Set(key, Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
}

// Asking for a field is enough to make a dynamic one appear, even with no values set in it. The
// reference stays valid as more fields are added, since map nodes do not move.
ReplyFrame::Values& ReplyFrame::Values::Field(std::string_view name) {
  auto it = fields_.find(name);
  if (it == fields_.end()) it = fields_.emplace(std::string(name), Values{}).first;
  return it->second;
}

// Fill an item before adding the next one to the same array: the vector may grow and move its
// items, which leaves earlier references dangling.
ReplyFrame::Values& ReplyFrame::Values::AddItem(std::string_view array) {
  auto it = items_.find(array);
  if (it == items_.end()) it = items_.emplace(std::string(array), std::vector<Values>{}).first;
  it->second.emplace_back();
  return it->second.back();
}

// Only a pointer to the definition is kept, so the definition must outlive this object.
ReplyFrame::ReplyFrame(const CommandTable& table, std::int32_t reply_id) : def_(table.Reply(reply_id)) {
  if (!def_) throw std::invalid_argument("no reply definition " + std::to_string(reply_id));
}

Bytes ReplyFrame::BuildLevel(const std::vector<Part>& parts, const Values& v) {
  static const Values kEmpty;
  std::vector<Segment> segs;
  bool has_header = false;
  for (const Part& p : parts) {
    if (p.key == kKeyReply) continue;
    Segment s;
    if (p.key == kKeyFields) {
      s.fields = true;
      for (const Part& f : p.parts) {
        if (f.kind == PartKind::kStatic || f.kind == PartKind::kDynamic) {
          auto it = v.fields_.find(f.key);
          if (it == v.fields_.end() && f.kind == PartKind::kDynamic) continue;
          // A static field nobody set is built from kEmpty, so its parts show their defaults.
          Append(&s.bytes, BuildLevel(f.parts, it == v.fields_.end() ? kEmpty : it->second));
        } else if (f.kind == PartKind::kArray) {
          auto it = v.items_.find(f.key);
          if (it == v.items_.end()) continue;
          for (const Values& item : it->second) Append(&s.bytes, BuildLevel(f.parts, item));
        }
      }
      segs.push_back(std::move(s));
      continue;
    }
    if (p.key == kKeyCommand) has_header = true;
    auto set = v.params_.find(p.key);
    if (p.key == kKeySize) {
      s.size_part = &p;
      s.set = set != v.params_.end();
    }
    s.trailer = p.key == kKeyTerminate;
    s.bytes = set != v.params_.end() ? set->second : p.value;
    segs.push_back(std::move(s));
  }
  bool has_fields = false;
  for (const Segment& s : segs) has_fields = has_fields || s.fields;
  // A size field counts what follows it (never the trailer); inside a field
  // that holds a FieldDef it counts the FieldDef's items only.
  for (std::size_t i = 0; i < segs.size(); ++i) {
    // A size the caller set is sent as it stands, even if it does not match the content.
    if (!segs[i].size_part || segs[i].set) continue;
    std::size_t n = 0;
    for (std::size_t j = i + 1; j < segs.size(); ++j) {
      if (segs[j].trailer) continue;
      // With a size word, a 3-byte parameter and 5 bytes of fields, the size is 5 here; in a level
      // with a command part it is 8.
      if (!has_header && has_fields && !segs[j].fields) continue;
      n += segs[j].bytes.size();
    }
    std::size_t width = SizeWidth(*segs[i].size_part);
    segs[i].bytes.assign(width, 0);
    // Low byte first: a count of 0x0123 in a word becomes 23 01.
    for (std::size_t k = 0; k < width; ++k) segs[i].bytes[k] = static_cast<std::uint8_t>(n >> (8 * k));
  }
  Bytes out;
  for (const Segment& s : segs) Append(&out, s.bytes);
  return out;
}

Bytes ReplyFrame::Build() const { return BuildLevel(def_->parts, root_); }

Bytes ResultReply(const CommandTable& table, std::int32_t reply_id, std::string_view result) {
  ReplyFrame r(table, reply_id);
  r.Set("Result", result);
  return r.Build();
}

}  // namespace qm_emu
