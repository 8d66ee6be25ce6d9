/*
 * Turns resource descriptions into the binary blocks that the Win32 resource formats use and hands
 * each to writer_ under a type and an id. Bitmap, icon and cursor files are checked by their first
 * bytes and version data is built as a tree of nested nodes, while strings gather in strings_
 * because sixteen ids share one block. Dialog scripts take the longest path: Lexer cuts the text
 * into tokens, ScriptParser reads them with one token of lookahead into DialogTemplate values, and
 * WriteDialogTemplate makes the bytes. A script reaches the writer after all of it has parsed, so
 * a failing one adds nothing.
 */
#include "platform/ui/resources/resource_sources.h"

#include <cctype>
#include <optional>
#include <set>

#include "platform/text.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/resources/resources.h"

namespace zel::ui {
namespace {

// Low byte first whatever the host's byte order: 0x04B0 is stored as B0 04. Put32 keeps the same
// order.
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// Pads to a multiple of four counted from the start of this buffer, so a block built apart stays
// aligned inside another one only when it is placed there at a multiple of four.
void Align4(std::vector<std::uint8_t>& b) {
  while (b.size() % 4 != 0) b.push_back(0);
}

// A version node: header, key, value, children; the length is patched in.
std::vector<std::uint8_t> Node(const std::u16string& key, const std::vector<std::uint8_t>& value, bool text,
                               const std::vector<std::vector<std::uint8_t>>& children) {
  std::vector<std::uint8_t> b;
  // Placeholder for the length, which is not known until the children are in; the last steps
  // overwrite these two bytes.
  Put16(b, 0);
  // The value length counts 16-bit units for text and bytes for binary. The text "1.0" with its
  // NUL takes 8 bytes and is recorded as 4; the fixed version data is recorded as its full 52
  // bytes.
  Put16(b, static_cast<std::uint16_t>(text ? value.size() / 2 : value.size()));
  Put16(b, text ? 1 : 0);
  for (char16_t c : key) Put16(b, c);
  Put16(b, 0);
  // The value starts on a 4-byte boundary. With the key VS_VERSION_INFO the header takes 6 bytes
  // and the key with its NUL 32, so 2 bytes of padding move the value from 38 to 40.
  Align4(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const auto& c : children) {
    // Each child was aligned from its own first byte, so it has to start at a multiple of four
    // here for its inner offsets to stay aligned.
    Align4(b);
    b.insert(b.end(), c.begin(), c.end());
  }
  // The length covers header, key, value, children and the padding between them, but not the
  // padding a parent puts after this node.
  b[0] = b.size() & 0xFF;
  b[1] = (b.size() >> 8) & 0xFF;
  return b;
}

// The closing NUL is part of the bytes, so Node counts it in the value length.
std::vector<std::uint8_t> Utf16z(const std::u16string& s) {
  std::vector<std::uint8_t> b;
  for (char16_t c : s) Put16(b, c);
  Put16(b, 0);
  return b;
}

}  // namespace

// Builds the tree from the leaves up, since Node needs its children as finished bytes. The fixed
// part is thirteen 32-bit values, 52 bytes in all.
std::vector<std::uint8_t> VersionBlock(const VersionInfo& info) {
  std::vector<std::uint8_t> fixed;
  Put32(fixed, 0xFEEF04BD);  // signature
  Put32(fixed, 0x00010000);  // structure version
  Put32(fixed, (std::uint32_t{info.file_version[0]} << 16) | info.file_version[1]);
  Put32(fixed, (std::uint32_t{info.file_version[2]} << 16) | info.file_version[3]);
  Put32(fixed, (std::uint32_t{info.product_version[0]} << 16) | info.product_version[1]);
  Put32(fixed, (std::uint32_t{info.product_version[2]} << 16) | info.product_version[3]);
  for (int i = 0; i < 7; ++i) Put32(fixed, 0);  // flags mask, flags, OS, type, subtype, date
  std::vector<std::vector<std::uint8_t>> strings;
  for (const auto& [k, v] : info.strings) strings.push_back(Node(k, Utf16z(v), true, {}));
  // Room for eight hex digits and the NUL. Language 0x0409 with code page 1200 gives the key
  // "040904b0"; the NUL stays out of table_key because Node appends its own.
  char table[9];
  std::snprintf(table, sizeof table, "%04x%04x", info.language, info.code_page);
  const std::u16string table_key(table, table + 8);
  // The same language and code page as in the table key, here as two binary words. Readers take
  // this pair to form the key of the string table, so the two must agree.
  std::vector<std::uint8_t> translation;
  Put16(translation, info.language);
  Put16(translation, info.code_page);
  return Node(u"VS_VERSION_INFO", fixed, false,
              {Node(u"StringFileInfo", {}, true, {Node(table_key, {}, true, strings)}),
               Node(u"VarFileInfo", {}, true, {Node(u"Translation", translation, false, {})})});
}

// String resources are stored in blocks of sixteen consecutive ids. The new strings are merged
// into strings_ first, then each block they touch is built again in full, so strings of the same
// block from earlier calls are kept. A repeated id takes the newer text.
void ResourceSources::AddStrings(const std::map<unsigned, std::u16string>& strings) {
  std::set<unsigned> blocks;
  for (const auto& [id, s] : strings) {
    // Ids from 0xFFF0 up are skipped without an error.
    if (id > 0xFFEF) continue;
    strings_[id] = s;
    blocks.insert(id / 16);
  }
  for (unsigned block : blocks) {
    std::vector<std::uint8_t> b;
    // All sixteen slots are written, because a reader finds a string by counting from the start of
    // the block. An id without a string becomes a length of zero.
    for (unsigned i = 0; i < 16; ++i) {
      auto it = strings_.find(block * 16 + i);
      // The length in front of each string has 16 bits, so longer text is cut to 0xFFFF units. No
      // NUL follows the text.
      const std::u16string s = it != strings_.end() ? it->second.substr(0, 0xFFFF) : u"";
      Put16(b, static_cast<std::uint16_t>(s.size()));
      for (char16_t c : s) Put16(b, c);
    }
    // Block names start at 1. Id 100 is in block 6 (ids 96 to 111), at slot 4, and is stored under
    // the name 7.
    writer_.Add(ResourceKey(RT_STRING), ResourceKey(static_cast<std::uint16_t>(block + 1)), b);
  }
}

bool ResourceSources::AddBitmapFile(const ResourceKey& id, std::span<const std::uint8_t> file) {
  // Asks for the 14-byte file header and at least 12 bytes more, the size of the smallest bitmap
  // info header. Nothing past the "BM" mark is examined.
  if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M') return false;
  // A bitmap resource begins at the info header, so the file header is left off.
  writer_.Add(ResourceKey(RT_BITMAP), id, file.subspan(14));
  return true;
}

void ResourceSources::AddData(const ResourceKey& type, const ResourceKey& id, std::span<const std::uint8_t> bytes) {
  writer_.Add(type, id, bytes);
}

bool ResourceSources::AddIconFile(const ResourceKey& id, std::span<const std::uint8_t> file) {
  // An icon file opens with a reserved word of 0 and the type word 1, low byte first. The image
  // count in bytes 4 and 5 must be present but is not checked.
  if (file.size() < 6 || file[0] != 0 || file[1] != 0 || file[2] != 1 || file[3] != 0) return false;
  // The whole file, directory and images together, goes to the writer as one entry under the group
  // type.
  writer_.Add(ResourceKey(RT_GROUP_ICON), id, file);
  return true;
}

bool ResourceSources::AddCursorFile(const ResourceKey& id, std::span<const std::uint8_t> file) {
  // Same layout as an icon file, told apart by the type word 2; an icon file is therefore refused
  // here, and a cursor file by AddIconFile.
  if (file.size() < 6 || file[0] != 0 || file[1] != 0 || file[2] != 2 || file[3] != 0) return false;
  writer_.Add(ResourceKey(RT_GROUP_CURSOR), id, file);
  return true;
}

void ResourceSources::AddVersion(const VersionInfo& info) {
  // Version information has the fixed resource id 1, which is where Windows looks for it.
  writer_.Add(ResourceKey(RT_VERSION), ResourceKey(std::uint16_t{1}), VersionBlock(info));
}

// ---- The DIALOG / DIALOGEX text form ----

namespace {

// kind decides which field counts: text for words and punctuation, str for strings, number for
// numbers. A default token is kEnd, which the parser relies on after a lexer failure. line is
// where the token starts.
struct Token {
  enum Kind { kEnd, kWord, kNumber, kString, kPunct } kind = kEnd;
  std::string text;
  std::u16string str;
  long long number = 0;
  int line = 1;
};

std::u16string Widen(std::string_view s) { return ToUtf16(s); }

// Holds a view of the script, so the text must outlive the lexer.
class Lexer {
 public:
  explicit Lexer(std::string_view t) : t_(t) {}
  // Returns true with a kEnd token at the end of the text, and again on further calls. On false
  // the error is set and *out is left as it was.
  bool Next(Token* out, std::string* error) {
    Skip();
    Token tok;
    tok.line = line_;
    if (pos_ >= t_.size()) {
      *out = tok;
      return true;
    }
    const char c = t_[pos_];
    if (c == '"') {
      ++pos_;
      std::string raw;
      for (;;) {
        // A string has to close on the line it starts on.
        if (pos_ >= t_.size() || t_[pos_] == '\n') {
          *error = "line " + std::to_string(line_) + ": string not closed";
          return false;
        }
        if (t_[pos_] == '"') {
          // A doubled quote stands for one quote character: "a""b" reads as a"b. This test must
          // come before the one that closes the string.
          if (pos_ + 1 < t_.size() && t_[pos_ + 1] == '"') {
            raw.push_back('"');
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        if (t_[pos_] == '\\' && pos_ + 1 < t_.size()) {
          const char e = t_[pos_ + 1];
          raw.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
          pos_ += 2;
          continue;
        }
        raw.push_back(t_[pos_++]);
      }
      tok.kind = Token::kString;
      tok.str = Widen(raw);
      // A template string ends at its first NUL; one inside would move
      // everything after it.
      if (tok.str.find(u'\0') != std::u16string::npos) {
        *error = "line " + std::to_string(tok.line) + ": string holds a NUL character";
        return false;
      }
    } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && pos_ + 1 < t_.size() &&
                                                                std::isdigit(static_cast<unsigned char>(t_[pos_ + 1])))) {
      const bool negative = c == '-';
      if (negative) ++pos_;
      std::size_t start = pos_;
      // Without 0x the base is fixed at ten, so a leading zero does not mean octal: 010 is 10.
      int base = 10;
      if (t_.substr(pos_, 2) == "0x" || t_.substr(pos_, 2) == "0X") {
        base = 16;
        pos_ += 2;
        start = pos_;
      }
      while (pos_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
      const std::string digits(t_.substr(start, pos_ - start));
      // Ten digits are enough for the largest 32-bit value, 4294967295, and keep std::stoll far
      // from overflow.
      if (digits.empty() || digits.size() > 10) {
        *error = "line " + std::to_string(line_) + ": bad number";
        return false;
      }
      try {
        tok.number = std::stoll(digits, nullptr, base);
      } catch (...) {
        *error = "line " + std::to_string(line_) + ": bad number";
        return false;
      }
      if (negative) tok.number = -tok.number;
      // A long suffix, as in 0x80L, is accepted and has no effect.
      if (pos_ < t_.size() && (t_[pos_] == 'L' || t_[pos_] == 'l')) ++pos_;
      tok.kind = Token::kNumber;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '#') {
      const std::size_t start = pos_;
      while (pos_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[pos_])) || t_[pos_] == '_' ||
                                  t_[pos_] == '#'))
        ++pos_;
      tok.kind = Token::kWord;
      tok.text = std::string(t_.substr(start, pos_ - start));
    } else if (c == ',' || c == '|' || c == '{' || c == '}') {
      tok.kind = Token::kPunct;
      tok.text = std::string(1, c);
      ++pos_;
    } else {
      *error = "line " + std::to_string(line_) + ": unexpected character";
      return false;
    }
    *out = std::move(tok);
    return true;
  }

 private:
  void Skip() {
    while (pos_ < t_.size()) {
      const char c = t_[pos_];
      if (c == '\n') {
        // Lines are counted here, and a // comment stops before its line break so that the next
        // round of the loop counts it.
        ++line_;
        ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (t_.substr(pos_, 2) == "//") {
        while (pos_ < t_.size() && t_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }
  std::string_view t_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// One table serves styles, extended styles and a few control ids, so a name is accepted wherever a
// number is. Nothing checks that a style fits the control it is given to. Names must match in
// case, unlike the statement keywords, which are compared in upper case.
const std::map<std::string, DWORD>& StyleNames() {
  static const std::map<std::string, DWORD> names = {
      {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD},
      {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED}, {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
      {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER},
      {"WS_DLGFRAME", WS_DLGFRAME}, {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL},
      {"WS_SYSMENU", WS_SYSMENU}, {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP},
      {"WS_TABSTOP", WS_TABSTOP}, {"WS_MINIMIZEBOX", WS_MINIMIZEBOX}, {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
      {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW}, {"WS_POPUPWINDOW", WS_POPUPWINDOW},
      {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME}, {"WS_EX_TOPMOST", WS_EX_TOPMOST}, {"WS_EX_ACCEPTFILES", WS_EX_ACCEPTFILES},
      {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW}, {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT},
      {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_STATICEDGE", 0x20000}, {"WS_EX_TRANSPARENT", 0x20},
      {"DS_SETFONT", DS_SETFONT}, {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_CONTROL", DS_CONTROL},
      {"DS_CENTER", DS_CENTER}, {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8}, {"DS_SHELLFONT", DS_SETFONT | 0x8},
      {"DS_SETFOREGROUND", 0x200}, {"DS_ABSALIGN", 0x1}, {"DS_SYSMODAL", 0x2},
      {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
      {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON}, {"BS_3STATE", 0x5},
      {"BS_GROUPBOX", 0x7}, {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON}, {"BS_OWNERDRAW", 0xB},
      {"BS_BITMAP", 0x80}, {"BS_ICON", 0x40}, {"BS_MULTILINE", 0x2000}, {"BS_FLAT", 0x8000},
      {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_ICON", 0x3},
      {"SS_BITMAP", 0xE}, {"SS_OWNERDRAW", 0xD}, {"SS_NOTIFY", SS_NOTIFY}, {"SS_NOPREFIX", 0x80},
      {"SS_CENTERIMAGE", 0x200}, {"SS_SUNKEN", 0x1000}, {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_ETCHEDHORZ", 0x10},
      {"SS_BLACKFRAME", 0x7},
      {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4}, {"ES_PASSWORD", 0x20},
      {"ES_AUTOHSCROLL", 0x80}, {"ES_AUTOVSCROLL", 0x40}, {"ES_READONLY", 0x800}, {"ES_NUMBER", 0x2000},
      {"ES_WANTRETURN", 0x1000},
      {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3}, {"CBS_SORT", 0x100}, {"CBS_AUTOHSCROLL", 0x40},
      {"CBS_SIMPLE", 0x1}, {"CBS_OWNERDRAWFIXED", 0x10}, {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_HASSTRINGS", 0x200},
      {"CBS_NOINTEGRALHEIGHT", 0x400}, {"CBS_DISABLENOSCROLL", 0x800},
      {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_STANDARD", 0xA00003},
      {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_HASSTRINGS", 0x40}, {"LBS_EXTENDEDSEL", 0x800},
      {"LVS_REPORT", 0x1}, {"LVS_SINGLESEL", 0x4}, {"LVS_SHOWSELALWAYS", 0x8},
      {"UDS_SETBUDDYINT", 0x2}, {"UDS_ALIGNRIGHT", 0x4}, {"UDS_AUTOBUDDY", 0x10}, {"UDS_ARROWKEYS", 0x20},
      {"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDC_STATIC", static_cast<DWORD>(-1)},
  };
  return names;
}

class ScriptParser {
 public:
  // Reads the first token at once; from then on tok_ is the next token not yet used.
  ScriptParser(std::string_view text, std::string* error) : lex_(text), error_(error) { Advance(); }

  bool AtEnd() const { return tok_.kind == Token::kEnd; }

  // One DIALOG / DIALOGEX statement.
  bool Dialog(ResourceKey* id, DialogTemplate* t) {
    if (!Key(id)) return false;
    if (!IsWord("DIALOG") && !IsWord("DIALOGEX")) return Fail("DIALOG or DIALOGEX expected");
    t->extended = IsWord("DIALOGEX");
    Advance();
    while (tok_.kind == Token::kWord && Upper(tok_.text) != "BEGIN" && !IsNumberStart()) Advance();  // memory flags
    std::int16_t r[4];
    for (int i = 0; i < 4; ++i) {
      if (i > 0 && !Comma()) return false;
      long long v;
      if (!Number(&v)) return false;
      r[i] = static_cast<std::int16_t>(v);
    }
    t->x = r[0];
    t->y = r[1];
    t->cx = r[2];
    t->cy = r[3];
    if (t->extended && IsPunct(",")) {
      Advance();
      long long v;
      if (!Number(&v)) return false;
      t->help_id = static_cast<DWORD>(v);
    }
    // The default style counts only without a STYLE statement. STYLE starts again from 0, so
    // WS_CAPTION added by an earlier CAPTION is dropped, and a later CAPTION adds nothing.
    bool style_given = false;
    DWORD style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    for (;;) {
      const std::string w = tok_.kind == Token::kWord ? Upper(tok_.text) : "";
      if (w == "STYLE") {
        Advance();
        if (!Style(0, &style)) return false;
        style_given = true;
      } else if (w == "EXSTYLE") {
        Advance();
        if (!Style(0, &t->exstyle)) return false;
      } else if (w == "CAPTION") {
        Advance();
        if (!String(&t->title)) return false;
        if (!style_given) style |= WS_CAPTION;
      } else if (w == "CLASS") {
        Advance();
        std::u16string c;
        if (!String(&c)) return false;
        t->cls.name = c;
      } else if (w == "FONT") {
        Advance();
        long long pt;
        if (!Number(&pt) || !Comma() || !String(&t->face)) return false;
        t->has_font = true;
        t->point_size = static_cast<std::uint16_t>(pt);
        if (IsPunct(",")) {
          Advance();
          // Weight, italic and charset may be left off from the right; a charset not given is 1,
          // the default character set.
          long long weight = 0, italic = 0, charset = 1;
          if (!Number(&weight)) return false;
          if (IsPunct(",")) {
            Advance();
            if (!Number(&italic)) return false;
          }
          if (IsPunct(",")) {
            Advance();
            if (!Number(&charset)) return false;
          }
          t->weight = static_cast<std::uint16_t>(weight);
          t->italic = static_cast<std::uint8_t>(italic);
          t->charset = static_cast<std::uint8_t>(charset);
        } else if (t->extended) {
          t->charset = 1;
        }
      } else if (w == "MENU" || w == "LANGUAGE" || w == "CHARACTERISTICS" || w == "VERSION") {
        // These statements are read and dropped. For LANGUAGE 9, 1 the loop passes 9 with its
        // comma, then 1, and stops at the next statement or the opening of the control list.
        Advance();
        while (!IsWord("BEGIN") && tok_.kind != Token::kPunct && !AtEnd() && !IsStatement()) {
          Advance();
          if (IsPunct(",")) Advance();
        }
      } else {
        break;
      }
    }
    // DS_SETFONT tells a template's reader that font fields follow, so it is set whenever FONT was
    // given, even if STYLE left it out.
    t->style = style | (t->has_font ? DS_SETFONT : 0);
    if (!Begin()) return false;
    while (!IsEnd()) {
      if (AtEnd()) return Fail("END expected");
      DialogItem item;
      if (!Control(t->extended, &item)) return false;
      if (t->items.size() >= kMaxDialogItems) return Fail("too many controls");
      t->items.push_back(std::move(item));
    }
    Advance();
    return true;
  }

 private:
  static std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  void Advance() {
    // After a failure the parser stays where it is, so the first error is the one reported.
    if (failed_) return;
    if (!lex_.Next(&tok_, error_)) {
      failed_ = true;
      // An end token makes the parsing loops stop after a lexer error. AtEnd is then true as well,
      // so callers must also look at the error text.
      tok_ = Token();
    }
  }
  bool Fail(const std::string& what) {
    if (!failed_) *error_ = "line " + std::to_string(tok_.line) + ": " + what;
    failed_ = true;
    return false;
  }
  bool IsWord(const char* w) const { return tok_.kind == Token::kWord && Upper(tok_.text) == w; }
  bool IsPunct(const char* p) const { return tok_.kind == Token::kPunct && tok_.text == p; }
  bool IsNumberStart() const { return tok_.kind == Token::kNumber; }
  bool IsStatement() const {
    static const std::set<std::string> words = {"STYLE", "EXSTYLE", "CAPTION", "CLASS", "FONT", "BEGIN"};
    return tok_.kind == Token::kWord && words.count(Upper(tok_.text)) != 0;
  }
  bool Begin() {
    if (IsWord("BEGIN") || IsPunct("{")) {
      Advance();
      return true;
    }
    return Fail("BEGIN expected");
  }
  bool IsEnd() const { return IsWord("END") || IsPunct("}"); }
  bool Comma() {
    if (IsPunct(",")) {
      Advance();
      return true;
    }
    return Fail("comma expected");
  }
  // Takes a literal or a name from StyleNames. Names pass through a signed 32-bit value, so
  // IDC_STATIC gives -1; a cast back to DWORD restores the same bits.
  bool Number(long long* v) {
    if (tok_.kind == Token::kNumber) {
      *v = tok_.number;
      Advance();
      return true;
    }
    if (tok_.kind == Token::kWord) {
      auto it = StyleNames().find(tok_.text);
      if (it != StyleNames().end()) {
        *v = static_cast<std::int32_t>(it->second);
        Advance();
        return true;
      }
    }
    return Fail("number expected");
  }
  bool String(std::u16string* s) {
    if (tok_.kind != Token::kString) return Fail("string expected");
    *s = tok_.str;
    Advance();
    return true;
  }
  bool Key(ResourceKey* id) {
    if (tok_.kind == Token::kNumber) {
      if (tok_.number < 0 || tok_.number > 0xFFFF) return Fail("id out of range");
      *id = ResourceKey(static_cast<std::uint16_t>(tok_.number));
    } else if (tok_.kind == Token::kWord) {
      *id = ResourceKey(Widen(tok_.text));
    } else {
      return Fail("resource id expected");
    }
    Advance();
    return true;
  }
  // term { "|" term }, a term "NOT" name-or-number clearing its bits.
  bool Style(DWORD base, DWORD* out) {
    // Terms apply from left to right on top of base: NOT WS_VISIBLE removes a bit that the control
    // has by default.
    DWORD v = base;
    for (;;) {
      bool negate = false;
      if (IsWord("NOT")) {
        negate = true;
        Advance();
      }
      long long n;
      if (!Number(&n)) return false;
      if (negate) {
        v &= ~static_cast<DWORD>(n);
      } else {
        v |= static_cast<DWORD>(n);
      }
      if (!IsPunct("|")) break;
      Advance();
    }
    *out = v;
    return true;
  }
  bool Rect(DialogItem* item) {
    long long r[4];
    for (int i = 0; i < 4; ++i) {
      if (i > 0 && !Comma()) return false;
      if (!Number(&r[i])) return false;
    }
    item->x = static_cast<std::int16_t>(r[0]);
    item->y = static_cast<std::int16_t>(r[1]);
    item->cx = static_cast<std::int16_t>(r[2]);
    item->cy = static_cast<std::int16_t>(r[3]);
    return true;
  }
  // After the rectangle: [, style] (when the statement takes one), then
  // [, exstyle [, help id]].
  bool Tail(bool extended, DialogItem* item, bool style) {
    if (style) {
      // The style cannot be skipped to reach the extended style, since the first value after the
      // rectangle is always read as the style here.
      if (!IsPunct(",")) return true;
      Advance();
      if (!Style(item->style, &item->style)) return false;
    }
    if (IsPunct(",")) {
      Advance();
      if (!Style(0, &item->exstyle)) return false;
      // In a plain DIALOG a further comma stays unread, and the next Control call fails on it.
      if (extended && IsPunct(",")) {
        Advance();
        long long h;
        if (!Number(&h)) return false;
        item->help_id = static_cast<DWORD>(h);
      }
    }
    return true;
  }
  bool Text(NameOrOrdinal* title) {
    if (tok_.kind == Token::kString) {
      title->name = tok_.str;
      Advance();
      return true;
    }
    long long v;
    if (!Number(&v)) return false;
    title->is_ordinal = true;
    title->ordinal = static_cast<std::uint16_t>(v);
    return true;
  }
  bool Id(DialogItem* item) {
    long long v;
    if (!Number(&v)) return false;
    item->id = static_cast<DWORD>(v);
    if (!item->id) item->id = 0;
    return true;
  }
  bool Control(bool extended, DialogItem* item) {
    if (tok_.kind != Token::kWord) return Fail("control expected");
    const std::string kind = Upper(tok_.text);
    Advance();
    // Every control starts as a visible child; its own style is added to this, and NOT can take
    // bits away.
    const DWORD base = WS_CHILD | WS_VISIBLE;
    auto ord = [](std::uint16_t o) {
      NameOrOrdinal n;
      n.is_ordinal = true;
      n.ordinal = o;
      return n;
    };
    struct Simple {
      const char* word;
      std::uint16_t cls;
      DWORD style;
      bool has_text;
    };
    static const Simple simple[] = {
        {"PUSHBUTTON", 0x80, BS_PUSHBUTTON | WS_TABSTOP, true},
        {"DEFPUSHBUTTON", 0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, true},
        {"LTEXT", 0x82, SS_LEFT | WS_GROUP, true},
        {"RTEXT", 0x82, SS_RIGHT | WS_GROUP, true},
        {"CTEXT", 0x82, SS_CENTER | WS_GROUP, true},
        {"GROUPBOX", 0x80, 0x7, true},
        {"CHECKBOX", 0x80, BS_CHECKBOX | WS_TABSTOP, true},
        {"AUTOCHECKBOX", 0x80, BS_AUTOCHECKBOX | WS_TABSTOP, true},
        {"RADIOBUTTON", 0x80, BS_RADIOBUTTON, true},
        {"AUTORADIOBUTTON", 0x80, BS_AUTORADIOBUTTON, true},
        {"ICON", 0x82, 0x3, true},
        {"EDITTEXT", 0x81, WS_BORDER | WS_TABSTOP, false},
        {"LISTBOX", 0x83, WS_BORDER | 0x1, false},
        {"COMBOBOX", 0x85, 0, false},
    };
    if (kind == "CONTROL") {
      // CONTROL text, id, class, style, x, y, cx, cy [, exstyle [, help id]]
      if (!Text(&item->title) || !Comma() || !Id(item) || !Comma()) return false;
      if (tok_.kind == Token::kString) {
        item->cls.name = tok_.str;
        Advance();
      } else {
        long long c;
        if (!Number(&c)) return false;
        item->cls = ord(static_cast<std::uint16_t>(c));
      }
      if (!Comma() || !Style(base, &item->style) || !Comma() || !Rect(item)) return false;
      return Tail(extended, item, false);
    }
    for (const Simple& s : simple) {
      if (kind != s.word) continue;
      item->cls = ord(s.cls);
      item->style = base | s.style;
      // Edit, list and combo boxes have no text and start with the id: EDITTEXT 101, 10, 10, 50,
      // 14.
      if (s.has_text) {
        if (!Text(&item->title) || !Comma()) return false;
      }
      if (!Id(item) || !Comma() || !Rect(item)) return false;
      return Tail(extended, item, true);
    }
    return Fail("unknown control " + kind);
  }

  Lexer lex_;
  std::string* error_;
  Token tok_;
  bool failed_ = false;
};

}  // namespace

bool ResourceSources::AddDialogScript(std::string_view text, std::string* error) {
  std::string local;
  // The parser writes through this pointer without a test, and the text must start empty because
  // it is checked after the loop.
  if (error == nullptr) error = &local;
  error->clear();
  ScriptParser p(text, error);
  std::vector<std::pair<ResourceKey, DialogTemplate>> made;
  while (!p.AtEnd()) {
    ResourceKey id(std::uint16_t{0});
    DialogTemplate t;
    if (!p.Dialog(&id, &t)) return false;
    made.emplace_back(id, std::move(t));
  }
  // Catches a lexer error right after the END of a dialog: Dialog has returned true and AtEnd ends
  // the loop, so the error text is the one sign of failure.
  if (!error->empty()) return false;
  for (const auto& [id, t] : made) writer_.Add(ResourceKey(RT_DIALOG), id, WriteDialogTemplate(t));
  return true;
}

}  // namespace zel::ui
