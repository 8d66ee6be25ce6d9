// A language module of our own for the driver (the real one lies outside
// the suite). Its answers come from a fixture file under the machine root,
// <root>/fixtures/LanguageModule.ini, and it logs every call to
// <root>/fixtures/LanguageModule.log, one line per call:
//   [Module]       Language (used when the driver gives none; 1033 without
//                  it), WatermarkFile (kind 4)
//   [Fail]         <entry point name> = the code that entry answers at once
//   [Library.<language>], then [Library]   <key> = file path
//   [Selector.<language>], then [Selector] <1 to 8> = value; selectors 2, 3,
//                  5 and 6 answer 16 bits, 7 32 bits, the others text;
//                  selector 5 is the current language when not given;
//                  "ids:<n>,<n>..." answers 16-bit numbers and
//                  "entries:<id>/<flags>,..." pairs of them (selectors 1, 8)
//   [Stored]       <key path>|<value name> = dword:<n> or text (kind 3)
//   [Text:<section>]  <key> = text in the current language (kind 5)
// Texts go out as UTF-16 with their terminator; a buffer that is missing
// or too small gets the size needed and the answer -6.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "driver/support/language_module_abi.h"
#include "platform/module_loader.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {

constexpr std::int32_t kDone = 1;
constexpr std::int32_t kMore = -6;
constexpr std::int32_t kBadArgument = -4;
constexpr std::int32_t kFailed = -1;

struct Session {
  std::int32_t language = 1033;
};

std::filesystem::path FixtureFolder() { return zel::MachineRoot() / "fixtures"; }

std::optional<std::u16string> Fixture(const std::u16string& section, const std::u16string& key) {
  try {
    return zel::ProfileGet(FixtureFolder() / "LanguageModule.ini", section, key);
  } catch (...) {
    return std::nullopt;
  }
}

std::mutex g_log_lock;

void Log(const std::string& line) {
  try {
    std::lock_guard<std::mutex> hold(g_log_lock);
    zel::EnsureFolder(FixtureFolder());
    std::ofstream log(FixtureFolder() / "LanguageModule.log", std::ios::app);
    log << line << '\n';
  } catch (...) {
  }
}

std::string Text(const char16_t* s) { return s ? zel::ToUtf8(s) : std::string("(null)"); }

// The chosen code of an entry point, when the fixture gives one.
std::optional<std::int32_t> Forced(const char16_t* entry) {
  const auto v = Fixture(u"Fail", entry);
  if (!v) return std::nullopt;
  return zel::LeadingInteger<std::int32_t>(*v);
}

Session* SessionOf(LmwContext context) { return reinterpret_cast<Session*>(context); }

std::u16string LanguageText(std::int32_t language) { return zel::ToUtf16(std::to_string(language)); }

std::optional<std::u16string> PerLanguage(const std::u16string& base, std::int32_t language,
                                          const std::u16string& key) {
  if (auto v = Fixture(base + u"." + LanguageText(language), key)) return v;
  return Fixture(base, key);
}

std::int32_t GiveBytes(const void* data, std::uint32_t bytes, void* out, std::uint32_t* size) {
  if (!size) return kBadArgument;
  const std::uint32_t room = *size;
  *size = bytes;
  if (!out || room < bytes) return kMore;
  std::memcpy(out, data, bytes);
  return kDone;
}

std::int32_t GiveText(const std::u16string& text, void* out, std::uint32_t* size_bytes) {
  return GiveBytes(text.c_str(), static_cast<std::uint32_t>((text.size() + 1) * sizeof(char16_t)), out,
                   size_bytes);
}

}  // namespace

extern "C" {

ZEL_EXPORT std::int32_t LMWInitialize(std::int32_t one, const LmwInitRecord* record, LmwContext* context) {
  Log("LMWInitialize " + std::to_string(one) + " language=" + (record ? std::to_string(record->language) : "-") +
      " driver=" + (record ? Text(record->driver_name) : "-") + " ini=" + (record ? Text(record->ini_path) : "-"));
  if (auto code = Forced(u"LMWInitialize")) return *code;
  if (!record || !context) return kBadArgument;
  auto* session = new (std::nothrow) Session;
  if (!session) return -3;
  session->language = record->language;
  if (session->language == -1) {
    const auto v = Fixture(u"Module", u"Language");
    session->language = v ? zel::LeadingInteger<std::int32_t>(*v) : 1033;
  }
  *context = reinterpret_cast<LmwContext>(session);
  return kDone;
}

ZEL_EXPORT std::int32_t LMWUnInitialize(LmwContext context) {
  Log("LMWUnInitialize");
  if (auto code = Forced(u"LMWUnInitialize")) return *code;
  if (!context) return kBadArgument;
  delete SessionOf(context);
  return kDone;
}

ZEL_EXPORT std::int32_t LMWGetLibraryPath(LmwContext context, const char16_t* section, const char16_t* key,
                                          char16_t* buffer, std::uint32_t* size) {
  Log("LMWGetLibraryPath " + Text(section) + " " + Text(key));
  if (auto code = Forced(u"LMWGetLibraryPath")) return *code;
  if (!context || !key || !size) return kBadArgument;
  const auto path = PerLanguage(u"Library", SessionOf(context)->language, key);
  if (!path) return kFailed;
  const std::uint32_t room = *size;
  *size = static_cast<std::uint32_t>(path->size() + 1);
  if (!buffer || room < *size) return kMore;
  std::memcpy(buffer, path->c_str(), (path->size() + 1) * sizeof(char16_t));
  return kDone;
}

ZEL_EXPORT std::int32_t LMWGetInformation(LmwContext context, std::int32_t kind, const void* in,
                                          std::uint32_t in_size, void* out, std::uint32_t* size) {
  Log("LMWGetInformation kind=" + std::to_string(kind) + " in=" + std::to_string(in_size));
  if (auto code = Forced(u"LMWGetInformation")) return *code;
  if (!context || !size) return kBadArgument;
  Session* session = SessionOf(context);
  switch (kind) {
    case 1: {
      if (!in || in_size != 4) return kBadArgument;
      std::int32_t selector = 0;
      std::memcpy(&selector, in, 4);
      if (selector < 1 || selector > 8) return kBadArgument;
      std::optional<std::u16string> v = PerLanguage(u"Selector", session->language, LanguageText(selector));
      if (!v && selector == 5) v = LanguageText(session->language);
      if (!v) return kFailed;
      if (selector == 2 || selector == 3 || selector == 5 || selector == 6) {
        const std::uint16_t n = zel::TextToUInt16(*v);
        return GiveBytes(&n, 2, out, size);
      }
      if (selector == 7) {
        const std::uint32_t n = zel::TextToUInt32(*v);
        return GiveBytes(&n, 4, out, size);
      }
      if (v->rfind(u"ids:", 0) == 0 || v->rfind(u"entries:", 0) == 0) {
        std::vector<std::uint16_t> words;
        std::u16string list = v->substr(v->find(u':') + 1);
        std::size_t at = 0;
        while (at < list.size()) {
          std::size_t end = list.find(u',', at);
          if (end == std::u16string::npos) end = list.size();
          const std::u16string item = list.substr(at, end - at);
          const std::size_t slash = item.find(u'/');
          words.push_back(zel::TextToUInt16(item.substr(0, slash)));
          if (v->rfind(u"entries:", 0) == 0)
            words.push_back(slash == std::u16string::npos ? 0 : zel::TextToUInt16(item.substr(slash + 1)));
          at = end + 1;
        }
        return GiveBytes(words.data(), static_cast<std::uint32_t>(words.size() * 2), out, size);
      }
      return GiveText(*v, out, size);
    }
    case 3: {
      if (!in || in_size != sizeof(LmwTextPair)) return kBadArgument;
      LmwTextPair pair{};
      std::memcpy(&pair, in, sizeof pair);
      if (!pair.first || !pair.second) return kBadArgument;
      const auto v = Fixture(u"Stored", std::u16string(pair.first) + u"|" + pair.second);
      if (!v) return kFailed;
      if (v->rfind(u"dword:", 0) == 0) {
        const std::uint32_t n = zel::TextToUInt32(v->substr(6));
        return GiveBytes(&n, 4, out, size);
      }
      return GiveText(*v, out, size);
    }
    case 4: {
      const auto v = Fixture(u"Module", u"WatermarkFile");
      if (!v) return kFailed;
      return GiveText(*v, out, size);
    }
    case 5: {
      if (!in || in_size != sizeof(LmwTextPair)) return kBadArgument;
      LmwTextPair pair{};
      std::memcpy(&pair, in, sizeof pair);
      if (!pair.first || !pair.second) return kBadArgument;
      const auto v = PerLanguage(u"Text:" + std::u16string(pair.first), session->language, pair.second);
      if (!v) return kFailed;
      return GiveText(*v, out, size);
    }
    default:
      return kBadArgument;
  }
}

ZEL_EXPORT std::int32_t LMWCreateLangInformation(LmwContext context, std::uint16_t language) {
  Log("LMWCreateLangInformation " + std::to_string(language));
  if (auto code = Forced(u"LMWCreateLangInformation")) return *code;
  return context ? kDone : kBadArgument;
}

ZEL_EXPORT std::int32_t LMWDestroyLangInfomation(LmwContext context) {
  Log("LMWDestroyLangInfomation");
  if (auto code = Forced(u"LMWDestroyLangInfomation")) return *code;
  return context ? kDone : kBadArgument;
}

ZEL_EXPORT std::int32_t LMWChangeLanguage(LmwContext context, std::uint16_t language) {
  Log("LMWChangeLanguage " + std::to_string(language));
  if (auto code = Forced(u"LMWChangeLanguage")) return *code;
  if (!context) return kBadArgument;
  SessionOf(context)->language = language;
  return kDone;
}

ZEL_EXPORT std::int32_t LMWCleanUp(LmwContext context) {
  Log("LMWCleanUp");
  if (auto code = Forced(u"LMWCleanUp")) return *code;
  return context ? kDone : kBadArgument;
}

}  // extern "C"
