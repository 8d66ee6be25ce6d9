/*
 * Cuts ini-style text into lines and looks keys up in them. The lines lie end to end in text_,
 * with lines_ holding their offsets and headers_ the indexes of those starting with "[". FindFirst
 * loads the text and leaves next_ just behind its match; FindNext goes on from there, so it needs
 * a FindFirst before it. The static value readers turn the text found into numbers.
 */
#include "calibration/datafiles/ini_file.h"

#include <climits>

#include "calibration/datafiles/calib_text.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace {
constexpr std::size_t kLineChars = 1024;

std::u16string_view Chomp(const char16_t* line) {
  std::u16string_view v(line, zel::U16Len(line, kLineChars));
  while (!v.empty() && (v.back() == u'\n' || v.back() == u'\r')) v.remove_suffix(1);
  return v;
}
}  // namespace

bool CIniFile::KeyValue(std::u16string_view line, std::u16string_view key, std::u16string& value) const {
  // With key "Gain" the line "Gain=1.5" yields "1.5", while "Gain2=1" and "Gain =1" fail, as "="
  // must follow the key at once.
  if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != u'=') return false;
  value = std::u16string(line.substr(key.size() + 1).substr(0, kValueChars));
  return true;
}

bool CIniFile::ReadLines(const NCBDataRef* ref) {
  const bool memory = ref != nullptr && ref->kind == 0 && ref->data != nullptr && static_cast<std::int32_t>(ref->length) > 0;
  const std::string_view bytes = memory ? std::string_view(static_cast<const char*>(ref->data), ref->length)
                                        : std::string_view();
  // The contents are compared, not the pointer, so a buffer refilled with other text at the same
  // address is read again.
  if (memory && have_bytes_ && bytes == bytes_) return true;
  have_bytes_ = false;
  text_.clear();
  lines_.clear();
  headers_.clear();
  if (Open(ref) != NCB_OK) return false;
  char16_t line[kLineChars];
  while (ReadLine(line, kLineChars) == NCB_OK) {
    const auto chomped = Chomp(line);
    if (!chomped.empty() && chomped[0] == u'[') headers_.push_back(lines_.size());
    lines_.emplace_back(text_.size(), chomped.size());
    text_.append(chomped);
  }
  Close();
  if (memory) {
    bytes_.assign(bytes);
    have_bytes_ = true;
  }
  return true;
}

bool CIniFile::FindFirst(const NCBDataRef* ref, std::u16string_view section, std::u16string_view key,
                         std::u16string& value) {
  return calib::Guarded(false, [&]() -> bool {
    next_ = lines_.size();
    if (!ReadLines(ref)) {
      // ReadLines may have replaced lines_, so its end is taken anew; FindNext then finds nothing.
      next_ = lines_.size();
      return false;
    }
    // The lines of each header of the section, up to the next header.
    for (std::size_t h = 0; h < headers_.size(); ++h) {
      const auto rest = Line(headers_[h]).substr(1);
      // For section "Curve" the rest must be the six characters "Curve]". A later header of the
      // same name is searched too if the key is not under the first.
      if (rest.size() != section.size() + 1 || rest.substr(0, section.size()) != section || rest.back() != u']')
        continue;
      const std::size_t end = h + 1 < headers_.size() ? headers_[h + 1] : lines_.size();
      for (std::size_t i = headers_[h] + 1; i < end; ++i)
        if (KeyValue(Line(i), key, value)) {
          next_ = i + 1;
          return true;
        }
    }
    next_ = lines_.size();
    return false;
  });
}

bool CIniFile::FindNext(std::u16string_view key, std::u16string& value) {
  return calib::Guarded(false, [&]() -> bool {
    while (next_ < lines_.size())
      if (KeyValue(Line(next_++), key, value)) return true;
    return false;
  });
}

bool CIniFile::ToInt(std::u16string_view value, std::int32_t& out) {
  out = calib::LeadingInt32(value);
  // Both limits count as overflow, so 2147483647 itself is refused; out is set either way.
  return out != INT32_MAX && out != INT32_MIN;
}

bool CIniFile::ToReal(std::u16string_view value, double& out) {
  bool range = false;
  out = calib::LeadingReal(value, &range);
  return !range;
}

bool CIniFile::ToRealList(std::u16string_view value, std::vector<double>& out) {
  return calib::Guarded(false, [&]() -> bool {
    out.clear();
    std::size_t start = 0;
    for (;;) {
      std::size_t end = value.find_first_of(u",\t", start);
      auto element = value.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
      while (!element.empty() && element.back() == u' ') element.remove_suffix(1);
      // "1,2" gives two values, but "1,,2", "1,2," and an empty text fail. Values read before the
      // failure stay in out.
      if (calib::Trim(element, u" ").empty()) return false;
      double v;
      if (!ToReal(element, v)) return false;
      out.push_back(v);
      if (end == std::u16string_view::npos) return true;
      start = end + 1;
    }
  });
}
