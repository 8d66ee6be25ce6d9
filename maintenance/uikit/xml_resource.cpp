#include "maintenance/uikit/xml_resource.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "maintenance/uikit/resource_values.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {

namespace {

std::u16string Dotted(std::u16string_view path) {
  std::u16string out(path);
  std::replace(out.begin(), out.end(), u'.', u'/');
  return out;
}

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::u16string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

// All text below the node, in document order (the walk keeps its own
// stack, so deep files do not exhaust the thread's).
class TextCollector : public pugi::xml_tree_walker {
 public:
  std::string text;
  bool for_each(pugi::xml_node& node) override {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
    return true;
  }
};

// The ASCII names of all elements below the node.
template <class Names>
class NameCollector : public pugi::xml_tree_walker {
 public:
  explicit NameCollector(Names* names) : names_(names) {}
  bool for_each(pugi::xml_node& node) override {
    if (node.type() != pugi::node_element) return true;
    std::u16string name;
    for (const char* p = node.name(); *p != 0; ++p) {
      if (static_cast<unsigned char>(*p) >= 0x80) return true;
      name.push_back(static_cast<char16_t>(*p));
    }
    names_->insert(std::move(name));
    return true;
  }

 private:
  Names* names_;
};

void CollectText(pugi::xml_node node, std::string& out) {
  TextCollector collector;
  node.traverse(collector);
  out = std::move(collector.text);
}

// The element names of the attribute kinds.
constexpr std::u16string_view kAttributeNames[] = {
    u"Type",     u"Size",     u"Position", u"Image",     u"DrawMethod", u"Color",  u"CaptionProp",
    u"Caption",  u"Tooltip",  u"TooltipStyle", u"Item",  u"FontFace",   u"FontSize", u"FontStyle",
    u"FontColor", u"Enable",  u"Visible",  u"Transmissivity", u"LineJoin"};
static_assert(std::size(kAttributeNames) == kAttrLineJoin + 1);

// The not-found answer, compared as bytes (the lookups compare it often).
bool IsNotFound(std::u16string_view text) {
  return text.size() == kResourceNotFound.size() &&
         std::memcmp(text.data(), kResourceNotFound.data(), text.size() * sizeof(char16_t)) == 0;
}

// The folder and the file as the path operator joins them, as the C library
// takes them: an absolute file stands alone, otherwise one separator goes
// between.
std::string JoinPathUtf8(std::u16string_view folder, std::u16string_view file) {
  std::string name = ToUtf8(file);
  if (folder.empty() || (!name.empty() && name.front() == '/')) return name;
  std::string joined = ToUtf8(folder);
  if (!joined.empty() && joined.back() != '/') joined.push_back('/');
  joined += name;
  return joined;
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view file) {
  if (folder.empty()) return std::u16string(file);
  return ToUtf16(JoinPathUtf8(folder, file));
}

}  // namespace

// --- XmlLocalizeManager ---------------------------------------------------

XmlLocalizeManager::XmlLocalizeManager() : document_(std::make_unique<pugi::xml_document>()) {
  Changed();
  MakeLogPath();
}

void XmlLocalizeManager::Changed() {
  static std::atomic<std::uint64_t> generations{0};
  generation_ = ++generations;
}

XmlLocalizeManager::~XmlLocalizeManager() = default;

void XmlLocalizeManager::BuildVariants() {
  for (auto& v : variants_) v.clear();
  const std::u16string lang = locale_.GetLanguage();
  const std::u16string country = locale_.GetCountry();
  const std::u16string region = locale_.GetRegion();
  std::vector<std::u16string> list;
  if (!region.empty()) {
    const std::u16string p = u"[@region='" + region + u"']";
    list = {u"_" + lang + u"_" + country + p, u"_" + lang + p, u"default" + p, u"_" + lang + u"_" + country,
            u"_" + lang, u"default"};
  } else if (!country.empty()) {
    list = {u"_" + lang + u"_" + country, u"_" + lang, u"default"};
  } else if (!lang.empty()) {
    list = {u"_" + lang, u"default"};
  } else {
    list = {u"default"};
  }
  for (std::size_t i = 0; i < list.size() && i < 6; ++i) variants_[i] = list[i];
  for (std::size_t i = 0; i < 6; ++i) variants_utf8_[i] = ToUtf8(variants_[i]);
}

int XmlLocalizeManager::Load(std::u16string_view name, const CLocale& locale) {
  if (!document_) return kNoDocument;
  // The variants depend on the locale alone.
  const bool same_locale = variants_built_ && locale.GetLanguage() == locale_.GetLanguage() &&
                           locale.GetCountry() == locale_.GetCountry() && locale.GetRegion() == locale_.GetRegion();
  locale_ = locale;
  if (!same_locale) BuildVariants();
  variants_built_ = true;
  xml_name_ = name;
  if (log_name_ != name) {
    log_name_ = name;
    MakeLogPath();
  }
  const std::string path = JoinPathUtf8(xml_folder_, std::u16string(name) + u".xml");
  document_->reset();
  element_names_.clear();
  has_root_ = false;
  loaded_ = false;
  const pugi::xml_parse_result r = document_->load_file(path.c_str(), pugi::parse_default);
  if (!r) {
    document_->reset();
    Changed();
    return kLoadFailed;
  }
  NameCollector names(&element_names_);
  document_->traverse(names);
  has_root_ = element_names_.contains(std::u16string_view(u"Root"));
  loaded_ = true;
  Changed();
  return 0;
}

void XmlLocalizeManager::Unload() {
  if (document_) document_->reset();
  element_names_ = {};
  has_root_ = false;
  loaded_ = false;
  Changed();
}

namespace {

// Lookups compile the same few hundred expressions again and again, of any
// document: each is compiled once and kept (one that does not compile as an
// empty entry). The set is bounded; past its size it starts over.
std::shared_ptr<const pugi::xpath_query> CompiledQuery(const std::string& expr) {
  static std::mutex lock;
  static auto* queries = new std::unordered_map<std::string, std::shared_ptr<const pugi::xpath_query>>;
  constexpr std::size_t kMaxQueries = 4096;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = queries->find(expr); it != queries->end()) return it->second;
  }
  std::shared_ptr<const pugi::xpath_query> query;
  try {
    query = std::make_shared<const pugi::xpath_query>(expr.c_str());
  } catch (const pugi::xpath_exception&) {
    // Finds nothing, now and later.
  }
  std::lock_guard<std::mutex> hold(lock);
  if (queries->size() >= kMaxQueries) queries->clear();
  queries->emplace(expr, query);
  return query;
}

}  // namespace

bool XmlLocalizeManager::FindsNothing(const std::string& expr) const {
  const std::shared_ptr<const pugi::xpath_query> query = CompiledQuery(expr);
  if (!query || query->return_type() != pugi::xpath_type_node_set) return false;
  try {
    return !query->evaluate_node(*document_);
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// ASCII name characters of a path step: 1 starts a name, 2 goes on one.
constexpr std::array<std::uint8_t, 128> kNameChars = [] {
  std::array<std::uint8_t, 128> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = t[c + 'a' - 'A'] = 3;
  for (int c = '0'; c <= '9'; ++c) t[c] = 2;
  t['_'] = 3;
  t['-'] = 2;
  return t;
}();

bool IsNameStart(char16_t c) { return c < 128 && (kNameChars[c] & 1) != 0; }
bool IsNameChar(char16_t c) { return c < 128 && kNameChars[c] != 0; }

// Past the condition that opens at `at` (a '['), its quotes and inner
// brackets included; npos when it does not close.
std::size_t SkipCondition(std::u16string_view path, std::size_t at) {
  int depth = 0;
  char16_t quote = 0;
  const char16_t* p = path.data();
  for (; at < path.size(); ++at) {
    const char16_t c = p[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u'[') {
      ++depth;
    } else if (c == u']' && --depth == 0) {
      return at + 1;
    }
  }
  return std::u16string_view::npos;
}

// The paths a thread's lookups classified last, with the document they
// were classified against: a control's attributes are read kind after kind
// below one key (and its parents), each asking for the key's steps again.
struct StepsMemo {
  static constexpr std::size_t kMaxPath = 48;
  std::uint64_t generation = 0;  // none
  std::size_t size = 0;
  char16_t path[kMaxPath];
  // Per below_absent; -1 not classified yet.
  std::int8_t found[2] = {-1, -1};
};
struct StepsMemos {
  std::array<StepsMemo, 4> entries;
  std::size_t next = 0;
};
thread_local StepsMemos t_steps;

}  // namespace

XmlLocalizeManager::StepsFound XmlLocalizeManager::FindSteps(std::u16string_view path, bool below_absent) const {
  const std::size_t size = path.size();
  if (size == 0 || size > StepsMemo::kMaxPath) return ScanSteps(path, below_absent);
  const int below = below_absent ? 1 : 0;
  for (StepsMemo& memo : t_steps.entries) {
    if (memo.generation != generation_ || memo.size != size ||
        std::memcmp(memo.path, path.data(), size * sizeof(char16_t)) != 0)
      continue;
    if (memo.found[below] < 0) memo.found[below] = static_cast<std::int8_t>(ScanSteps(path, below_absent));
    return static_cast<StepsFound>(memo.found[below]);
  }
  StepsMemo& memo = t_steps.entries[t_steps.next];
  t_steps.next = (t_steps.next + 1) % t_steps.entries.size();
  memo.generation = generation_;
  memo.size = size;
  std::memcpy(memo.path, path.data(), size * sizeof(char16_t));
  const StepsFound found = ScanSteps(path, below_absent);
  memo.found[below] = static_cast<std::int8_t>(found);
  memo.found[1 - below] = -1;
  return found;
}

XmlLocalizeManager::StepsFound XmlLocalizeManager::ScanSteps(std::u16string_view path, bool below_absent) const {
  // The lookup's path is "/Root/" and the path with its dots made steps.
  bool absent = below_absent || !has_root_;
  const char16_t* p = path.data();
  const std::size_t n = path.size();
  std::size_t at = 0;
  while (true) {
    const std::size_t start = at;
    while (at < n && IsNameChar(p[at])) ++at;
    if (at == start || !IsNameStart(p[start])) return kStepsOther;
    if (!absent) absent = !element_names_.contains(std::u16string_view(p + start, at - start));
    while (at < n && p[at] == u'[') {
      at = SkipCondition(path, at);
      if (at == std::u16string_view::npos) return kStepsOther;
    }
    if (at == n) return absent ? kStepsAbsent : kStepsPresent;
    if (p[at] != u'.' && p[at] != u'/') return kStepsOther;
    ++at;
  }
}

std::u16string XmlLocalizeManager::GetText(std::u16string_view path, std::u16string_view fallback,
                                           int log_missing) {
  if (!document_) return std::u16string(fallback);
  // Conditions only narrow a step: a plain path with a step of a name the
  // document lacks finds nothing, in any variant.
  if (NamesAbsentElement(path)) {
    if (log_missing & 1) WriteLog(path);
    return std::u16string(fallback);
  }
  // The path converted once for all variants (they join at a '/').
  const std::string stem = "/Root/" + ToUtf8(Dotted(path));
  // A variant is a child step after the path's last location path: when the
  // path alone is a node set and finds nothing, no variant can find a node,
  // and one lookup answers for all six (the usual case of an absent key).
  if (FindsNothing(stem)) {
    if (log_missing & 1) WriteLog(path);
    return std::u16string(fallback);
  }
  const std::string prefix = stem + "/";
  for (std::size_t i = 0; i < 6; ++i) {
    if (variants_[i].empty()) continue;
    const std::string expr = prefix + variants_utf8_[i];
    try {
      const std::shared_ptr<const pugi::xpath_query> query = CompiledQuery(expr);
      if (!query) continue;
      const pugi::xpath_node found = query->evaluate_node(*document_);
      if (!found.node()) continue;
      std::string text;
      CollectText(found.node(), text);
      return ToUtf16(text);
    } catch (const std::exception&) {
      // An expression that does not compile finds nothing.
    }
  }
  if (log_missing & 1) WriteLog(path);
  return std::u16string(fallback);
}

void XmlLocalizeManager::SetLogFolder(std::u16string_view folder) {
  log_folder_ = folder;
  MakeLogPath();
}

void XmlLocalizeManager::MakeLogPath() { log_path_ = JoinPathUtf8(log_folder_, log_name_ + u".log"); }

int XmlLocalizeManager::WriteLog(std::u16string_view text) {
  // Appended with one write, without a stream's buffer.
  const int fd = ::open(log_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return kLogFailed;
  std::string line = ToUtf8(text);
  line.push_back('\n');
  bool ok = true;
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  return ok && closed ? 0 : kLogFailed;
}

// --- XmlResAccessor --------------------------------------------------------

XmlResAccessor* XmlResAccessor::GetInstance(int index) {
  static std::array<XmlResAccessor, 10> instances;
  if (index < 0 || index >= static_cast<int>(instances.size())) return nullptr;
  return &instances[static_cast<std::size_t>(index)];
}

void XmlResAccessor::UnloadAll() {
  for (int i = 0; i < 10; ++i) GetInstance(i)->manager_.Unload();
}

bool XmlResAccessor::Load(std::u16string_view folder, std::u16string_view name, const CLocale& locale) {
  EnsureDocument();
  manager_.SetXmlFolder(folder);
  return manager_.Load(name, locale) == 0;
}

bool XmlResAccessor::Load(std::u16string_view folder, std::u16string_view name) {
  return Load(folder, name, CLocale());
}

bool XmlResAccessor::SetLogFolder(std::u16string_view folder) {
  EnsureDocument();
  manager_.SetLogFolder(folder);
  log_folder_ = folder;
  return true;
}

std::u16string XmlResAccessor::GetXmlPath() {
  return JoinPath(manager_.XmlFolder(), manager_.XmlName() + u".xml");
}

std::u16string XmlResAccessor::GetNamedValue(std::u16string_view key, std::u16string_view name, int text_mode,
                                             int log_missing) {
  const std::u16string base = std::u16string(key) + u"/" + std::u16string(name);
  std::u16string v = GetText(base + u"[attribute::os=\"Win\"]", text_mode, log_missing);
  if (IsNotFound(v)) v = GetText(base + u"[attribute::os=\"Com\"]", text_mode, log_missing);
  return v;
}

std::u16string XmlResAccessor::GetText(std::u16string_view path, int text_mode, int log_missing) {
  std::u16string text = manager_.GetText(path, kResourceNotFound, log_missing);
  if (text_mode != 1 || IsNotFound(text)) return text;
  if (text_hook_ != nullptr) {
    std::u16string hook_path = Dotted(path);
    const std::size_t bracket = hook_path.rfind(u'[');
    if (bracket != std::u16string::npos) hook_path.resize(bracket);
    text = text_hook_(hook_path, text);
  }
  ReplaceAll(text, u"\\r", u"\r");
  ReplaceAll(text, u"\\n", u"\n");
  return text;
}

namespace {

// The attribute's element name below a key: the kind's name, an item's
// with its index.
std::u16string AttributeStep(int kind, int index) {
  std::u16string name = XmlResAccessor::GetAttributeName(kind);
  if (kind == kAttrItem) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", index);
    name += ToUtf16(buf);
  }
  return name;
}

}  // namespace

std::u16string XmlResAccessor::GetAttributeText(std::u16string_view key, int kind, std::u16string_view os,
                                                int index) {
  const std::u16string name = AttributeStep(kind, index);
  constexpr std::u16string_view kOpen = u"[attribute::os=\"", kClose = u"\"]";
  std::u16string path;
  path.reserve(key.size() + 1 + name.size() + kOpen.size() + os.size() + kClose.size());
  path.append(key).append(1, u'/').append(name).append(kOpen).append(os).append(kClose);
  return GetText(path, GetTextMode(kind), 0);
}

std::u16string XmlResAccessor::GetAttribute(std::u16string_view key, int kind, int index) {
  const bool plain_name = kind >= 0 && kind <= kAttrLineJoin;
  const bool from_parents = GetTextMode(kind) == 2;
  // The attribute is a step below the key's element: a key the document
  // lacks has none, nor has a key the document holds when no element has
  // the attribute's name.
  const bool step_absent =
      plain_name && !(kind == kAttrItem ? manager_.HasElement(AttributeStep(kind, index))
                                        : manager_.HasElement(kAttributeNames[kind]));
  std::u16string_view current(key);
  while (true) {
    if (!plain_name || manager_.FindSteps(current, step_absent) != XmlLocalizeManager::kStepsAbsent) {
      std::u16string v = GetAttributeText(current, kind, u"Win", index);
      if (IsNotFound(v)) v = GetAttributeText(current, kind, u"Com", index);
      if (!IsNotFound(v) || !from_parents) return v;
    } else if (!from_parents) {
      return std::u16string(kResourceNotFound);
    }
    const std::size_t dot = current.rfind(u'.');
    if (dot == std::u16string_view::npos) return std::u16string(kResourceNotFound);
    current = current.substr(0, dot);
  }
}

std::u16string XmlResAccessor::GetImageFolder() {
  std::u16string folder = image_folder_;
  if (folder.empty()) folder = manager_.XmlFolder();
  if (folder.empty()) folder = ToUtf16(ProgramFolder().string());
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  return folder;
}

int XmlResAccessor::ReportFormatError(std::u16string_view key, int kind, std::u16string_view message) {
  const std::u16string name = GetAttributeName(kind);
  constexpr std::u16string_view kBetween = u" : ";
  std::u16string line;
  line.reserve(key.size() + name.size() + message.size() + 2 * kBetween.size());
  line.append(key).append(kBetween).append(name).append(kBetween).append(message);
  return WriteLog(line);
}

std::u16string XmlResAccessor::GetInitialText(ui::HWND window) {
  {
    std::lock_guard<std::mutex> hold(initial_texts_lock_);
    // Entries of destroyed windows go, so that no later window meets them.
    for (auto it = initial_texts_.begin(); it != initial_texts_.end();) {
      if (it->first != window && !ui::IsWindow(it->first))
        it = initial_texts_.erase(it);
      else
        ++it;
    }
    auto it = initial_texts_.find(window);
    if (it != initial_texts_.end()) return it->second;
  }
  // Read without the lock: the window's own thread may answer it.
  std::u16string text = ui::GetWindowTextString(window);
  if (!ui::IsWindow(window)) return text;
  std::lock_guard<std::mutex> hold(initial_texts_lock_);
  return initial_texts_.try_emplace(window, std::move(text)).first->second;
}

bool XmlResAccessor::ForgetWindow(ui::HWND window) {
  std::lock_guard<std::mutex> hold(initial_texts_lock_);
  return initial_texts_.erase(window) > 0;
}

std::u16string XmlResAccessor::GetAttributeName(int kind) {
  if (kind < 0 || kind > kAttrLineJoin) return std::u16string();
  return std::u16string(kAttributeNames[kind]);
}

int XmlResAccessor::GetTextMode(int kind) {
  if (kind == kAttrCaption || kind == kAttrTooltip || kind == kAttrItem) return 1;
  if (kind >= kAttrFontFace && kind <= kAttrFontColor) return 2;
  return 0;
}

XmlResAccessor& Resources() { return *XmlResAccessor::GetInstance(0); }

// --- Free functions -----------------------------------------------------------

std::u16string GetResourceKey(ui::HWND window) {
  XmlResAccessor& res = Resources();
  std::u16string key;
  for (ui::HWND w = window; w != nullptr; w = ui::GetParent(w)) {
    const std::u16string text = res.GetInitialText(w);
    if (res.GetSkipName().empty() || text != res.GetSkipName()) key = key.empty() ? text : text + u"." + key;
    if (static_cast<ui::DWORD>(ui::GetWindowLongPtrW(w, ui::GWL_STYLE)) & ui::WS_POPUP) break;
  }
  return key;
}

std::u16string GetTooltipText(ui::HWND window) {
  return Resources().GetAttribute(GetResourceKey(window), kAttrTooltip, 0);
}

void ApplyTooltipStyle(ui::HWND window, bool have_tips) {
  const std::u16string style = Resources().GetAttribute(GetResourceKey(window), kAttrTooltipStyle, 0);
  if (EqualsNoCase(style, u"Manual") || !have_tips) return;
  if (ui::CWnd* wnd = ui::CWnd::FromHandle(window)) wnd->EnableToolTips(ui::TRUE);
}

bool GetImagePaths(ui::HWND window, std::u16string (&paths)[kImagePathCount]) {
  XmlResAccessor& res = Resources();
  const std::u16string value = res.GetAttribute(GetResourceKey(window), kAttrImage, 0);
  if (value == kResourceNotFound) return false;
  std::vector<std::u16string> names;
  SplitText(value, u',', names);
  const std::u16string folder = res.GetImageFolder();
  for (int i = 0; i < kImagePathCount; ++i) {
    const std::u16string& name = names[static_cast<std::size_t>(i) % names.size()];
    paths[i] = name.empty() ? std::u16string() : folder + name;
  }
  return true;
}

bool GetImagePathsFrom(std::u16string_view value, std::u16string* paths, int count) {
  if (!SplitFixed(value, paths, count)) return false;
  const std::u16string folder = Resources().GetImageFolder();
  for (int i = 0; i < count; ++i) paths[i] = folder + paths[i];
  return true;
}

}  // namespace zel::uikit
