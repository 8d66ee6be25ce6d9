#include "platform/ui/dialogs/dialog_template.h"

#include <cstring>

namespace zel::ui {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }

  template <class T>
  T Get() {
    T v{};
    if (!ok_ || b_.size() - pos_ < sizeof(T)) {
      ok_ = false;
      return v;
    }
    std::memcpy(&v, b_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }
  // A terminated UTF-16 string.
  std::u16string String() {
    std::u16string s;
    for (;;) {
      const auto c = Get<std::uint16_t>();
      if (!ok_ || c == 0) return s;
      s.push_back(static_cast<char16_t>(c));
    }
  }
  NameOrOrdinal Field() {
    NameOrOrdinal f;
    const auto first = Get<std::uint16_t>();
    if (!ok_ || first == 0) return f;
    if (first == 0xFFFF) {
      f.is_ordinal = true;
      f.ordinal = Get<std::uint16_t>();
      return f;
    }
    f.name.push_back(static_cast<char16_t>(first));
    f.name += String();
    return f;
  }
  void Align4() {
    const std::size_t next = (pos_ + 3) & ~std::size_t{3};
    if (next > b_.size()) {
      // Padding after the last item may be left out.
      pos_ = b_.size();
      return;
    }
    pos_ = next;
  }
  bool Bytes(std::size_t n, std::vector<std::uint8_t>* out) {
    if (!ok_ || b_.size() - pos_ < n) {
      ok_ = false;
      return false;
    }
    out->assign(b_.begin() + static_cast<std::ptrdiff_t>(pos_), b_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return true;
  }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

class Writer {
 public:
  template <class T>
  void Put(T v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
  }
  void String(const std::u16string& s) {
    for (char16_t c : s) Put<std::uint16_t>(c);
    Put<std::uint16_t>(0);
  }
  void Field(const NameOrOrdinal& f) {
    if (f.is_ordinal) {
      Put<std::uint16_t>(0xFFFF);
      Put<std::uint16_t>(f.ordinal);
    } else {
      String(f.name);
    }
  }
  void Align4() {
    while (out.size() % 4 != 0) out.push_back(0);
  }
  std::vector<std::uint8_t> out;
};

}  // namespace

int ParseDialogTemplate(std::span<const std::uint8_t> bytes, DialogTemplate* out) {
  if (out == nullptr) return kTemplateBadField;
  Reader r(bytes);
  DialogTemplate t;
  std::uint16_t count = 0;
  if (bytes.size() >= 4 && bytes[2] == 0xFF && bytes[3] == 0xFF) {
    t.extended = true;
    if (r.Get<std::uint16_t>() != 1) return kTemplateBadField;  // version
    r.Get<std::uint16_t>();
    t.help_id = r.Get<DWORD>();
    t.exstyle = r.Get<DWORD>();
    t.style = r.Get<DWORD>();
  } else {
    t.style = r.Get<DWORD>();
    t.exstyle = r.Get<DWORD>();
  }
  count = r.Get<std::uint16_t>();
  t.x = r.Get<std::int16_t>();
  t.y = r.Get<std::int16_t>();
  t.cx = r.Get<std::int16_t>();
  t.cy = r.Get<std::int16_t>();
  if (!r.ok()) return kTemplateShort;
  if (count > kMaxDialogItems) return kTemplateBadField;
  t.menu = r.Field();
  t.cls = r.Field();
  t.title = r.String();
  if (t.style & DS_SETFONT) {
    t.has_font = true;
    t.point_size = r.Get<std::uint16_t>();
    if (t.extended) {
      t.weight = r.Get<std::uint16_t>();
      t.italic = r.Get<std::uint8_t>();
      t.charset = r.Get<std::uint8_t>();
    }
    t.face = r.String();
  }
  if (!r.ok()) return kTemplateShort;
  for (std::uint16_t i = 0; i < count; ++i) {
    r.Align4();
    DialogItem item;
    if (t.extended) {
      item.help_id = r.Get<DWORD>();
      item.exstyle = r.Get<DWORD>();
      item.style = r.Get<DWORD>();
    } else {
      item.style = r.Get<DWORD>();
      item.exstyle = r.Get<DWORD>();
    }
    item.x = r.Get<std::int16_t>();
    item.y = r.Get<std::int16_t>();
    item.cx = r.Get<std::int16_t>();
    item.cy = r.Get<std::int16_t>();
    item.id = t.extended ? r.Get<DWORD>() : r.Get<std::uint16_t>();
    item.cls = r.Field();
    item.title = r.Field();
    const auto extra = r.Get<std::uint16_t>();
    if (!r.ok()) return kTemplateShort;
    // The classic form counts the size word itself in a non-zero count.
    const std::size_t n = t.extended ? extra : (extra >= 2 ? extra - 2u : 0u);
    if (n > 0) {
      if (!r.Bytes(n, &item.extra)) return kTemplateShort;
    }
    t.items.push_back(std::move(item));
  }
  *out = std::move(t);
  return kTemplateOk;
}

std::vector<std::uint8_t> WriteDialogTemplate(const DialogTemplate& t) {
  Writer w;
  if (t.extended) {
    w.Put<std::uint16_t>(1);
    w.Put<std::uint16_t>(0xFFFF);
    w.Put<DWORD>(t.help_id);
    w.Put<DWORD>(t.exstyle);
    w.Put<DWORD>(t.style);
  } else {
    w.Put<DWORD>(t.style);
    w.Put<DWORD>(t.exstyle);
  }
  w.Put<std::uint16_t>(static_cast<std::uint16_t>(t.items.size()));
  w.Put(t.x);
  w.Put(t.y);
  w.Put(t.cx);
  w.Put(t.cy);
  w.Field(t.menu);
  w.Field(t.cls);
  w.String(t.title);
  if (t.style & DS_SETFONT) {
    w.Put<std::uint16_t>(t.point_size);
    if (t.extended) {
      w.Put<std::uint16_t>(t.weight);
      w.Put<std::uint8_t>(t.italic);
      w.Put<std::uint8_t>(t.charset);
    }
    w.String(t.face);
  }
  for (const auto& item : t.items) {
    w.Align4();
    if (t.extended) {
      w.Put<DWORD>(item.help_id);
      w.Put<DWORD>(item.exstyle);
      w.Put<DWORD>(item.style);
    } else {
      w.Put<DWORD>(item.style);
      w.Put<DWORD>(item.exstyle);
    }
    w.Put(item.x);
    w.Put(item.y);
    w.Put(item.cx);
    w.Put(item.cy);
    if (t.extended) {
      w.Put<DWORD>(item.id);
    } else {
      w.Put<std::uint16_t>(static_cast<std::uint16_t>(item.id));
    }
    w.Field(item.cls);
    w.Field(item.title);
    if (item.extra.empty()) {
      w.Put<std::uint16_t>(0);
    } else {
      w.Put<std::uint16_t>(static_cast<std::uint16_t>(item.extra.size() + (t.extended ? 0 : 2)));
      w.out.insert(w.out.end(), item.extra.begin(), item.extra.end());
    }
  }
  return std::move(w.out);
}

int CopyDialogTemplateWithTitle(std::span<const std::uint8_t> bytes, const char16_t* title,
                                std::vector<std::uint8_t>* out) {
  if (out == nullptr) return kTemplateBadField;
  DialogTemplate t;
  if (const int rc = ParseDialogTemplate(bytes, &t); rc != kTemplateOk) return rc;
  // Where the title starts and ends, where the font fields end and where
  // the first item starts.
  Reader r(bytes);
  const std::size_t header = t.extended ? 26 : 18;
  std::vector<std::uint8_t> skip;
  r.Bytes(header, &skip);
  r.Field();
  r.Field();
  const std::size_t title_start = r.pos();
  r.String();
  const std::size_t title_end = r.pos();
  if (t.has_font) {
    r.Get<std::uint16_t>();
    if (t.extended) r.Get<DWORD>();
    r.String();
  }
  const std::size_t font_end = r.pos();
  r.Align4();
  const std::size_t items = r.pos();
  if (!r.ok()) return kTemplateShort;

  std::vector<std::uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(title_start));
  for (const char16_t* p = title; p != nullptr && *p != 0; ++p) {
    copy.push_back(static_cast<std::uint8_t>(*p & 0xFF));
    copy.push_back(static_cast<std::uint8_t>(*p >> 8));
  }
  copy.push_back(0);
  copy.push_back(0);
  copy.insert(copy.end(), bytes.begin() + static_cast<std::ptrdiff_t>(title_end),
              bytes.begin() + static_cast<std::ptrdiff_t>(font_end));
  if (!t.items.empty()) {
    while (copy.size() % 4 != 0) copy.push_back(0);
    copy.insert(copy.end(), bytes.begin() + static_cast<std::ptrdiff_t>(items), bytes.end());
  }
  *out = std::move(copy);
  return kTemplateOk;
}

DialogItem MakeDialogItem(std::uint16_t ordinal, const char16_t* name, std::u16string text, DWORD id, DWORD style,
                          int x, int y, int cx, int cy) {
  DialogItem i;
  if (name != nullptr) {
    i.cls.name = name;
  } else {
    i.cls.is_ordinal = true;
    i.cls.ordinal = ordinal;
  }
  i.title.name = std::move(text);
  i.id = id;
  i.style = WS_CHILD | WS_VISIBLE | style;
  i.x = static_cast<std::int16_t>(x);
  i.y = static_cast<std::int16_t>(y);
  i.cx = static_cast<std::int16_t>(cx);
  i.cy = static_cast<std::int16_t>(cy);
  return i;
}

std::u16string ControlClassName(std::uint16_t ordinal) {
  switch (ordinal) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
    default: return u"";
  }
}

}  // namespace zel::ui
