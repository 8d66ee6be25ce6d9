// User papers by name, the option text block, the driver's files and the
// colour profile of a media type.
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/driver_ini.h"
#include "driver/settings/record_bytes.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/wrapper_guard.h"
#include "platform/code_page.h"

using zel::drv::ReadField;
using zel::drv::WriteField;
using zel::pic::Check;
using zel::pic::Guarded;

namespace {

// The block is 188 bytes at byte 1016 of the settings record: a flags dword at 0, then two texts
// of 84 bytes each at 4 and 88. That fills 172 bytes, and the setters write the last 16 as zero.
constexpr std::size_t kBlockAt = 1016;
constexpr std::size_t kBlockSize = 188;
// Counted in UTF-16 units, so 42 units are the 84 bytes of one stored text. It must stay above
// kTextChars, or an accepted text of 40 would lose its end to the terminator.
constexpr std::size_t kBlockText = 42;
constexpr std::size_t kTextChars = 40;
constexpr std::size_t kUserPaperRecord = 192;
constexpr std::uint32_t kProfileMedia = 2048;

// A bounded wide copy that always terminates.
void CopyBounded(char16_t* dst, std::size_t capacity, const char16_t* src) {
  // The capacity counts the terminator and must be at least 1: with 42, up to 41 units are copied.
  // Units after the terminator keep what dst held before.
  std::size_t i = 0;
  for (; i + 1 < capacity && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
}

}  // namespace

// ---- User papers ----

std::int32_t CDataWrapperForPic::FindPaperByName(const std::u16string& name, std::int32_t* result, int user_papers) {
  // The two modes answer differently. With user_papers 0 the built-in papers are searched, a match
  // is reported as code 18 and *result stays -1. Otherwise the user papers are searched and a
  // match puts its id in *result. In both modes, no match is code 0 with -1, so a caller looking
  // for an id must test *result as well.
  if (!settings_) return 8;
  return Guarded([&] {
    *result = -1;
    IntList list;
    Check(GetValueList(20, &list, nullptr, 0));
    for (std::int32_t id : list) {
      std::uint32_t attributes = 0;
      Check(GetPaperFlags(id, &attributes));
      const bool user = (attributes & 0x1000) != 0;
      // Bit 0x1000 marks a user paper; papers of the kind not asked for are skipped before their
      // name is fetched.
      if (user != (user_papers != 0)) continue;
      if (!user) {
        std::u16string text;
        if (StringW(2, &text, id) == 0 && text == name) return 18;
        continue;
      }
      std::uint32_t index = 0;
      // Room for a name of 64 units and its terminator, the same bound AddUserPaper applies when
      // it stores one.
      char16_t paper_name[65] = {};
      if (FindUserPaperIndex(id, 0, &index) == 0 && settings_->CUcf::GetPaperName(index, paper_name, 65) &&
          name == paper_name) {
        *result = id;
        return 0;
      }
    }
    return 0;
  });
}

std::int32_t CDataWrapperForPic::AddUserPaper(CData* settings, const std::u16string& name, const std::int32_t size[2],
                                              int overwrite, std::int32_t* id) {
  // The settings passed in must be the object this wrapper is bound to, because the name searches
  // run on settings_ while the save runs on the argument.
  if (!settings || settings != settings_) return 8;
  if (name.empty()) return 5;
  std::int32_t found = -1;
  // Mode 0 refuses a name that a built-in paper already has, with code 18, whatever overwrite
  // says. There is no Guarded here: a failing Check is left to the Guarded call in AddUserPaperW
  // or AddUserPaperA.
  Check(FindPaperByName(name, &found, 0));
  std::uint8_t record[kUserPaperRecord] = {};
  char16_t bounded[65] = {};
  CopyBounded(bounded, 65, name.c_str());
  // The name field is the last 128 bytes of the 192-byte record. A name of 64 units fills it
  // completely, with no terminator inside the record; longer names have been cut to 64.
  std::memcpy(record + 64, bounded, 128);
  WriteField<std::int16_t>(record, 4, 1);
  std::int32_t width = size[0];
  // Only the width is adjusted, to the one the settings find for the requested size; the length is
  // stored as given.
  if (!settings->FindNearestUserDefineWidth(&width, size[0])) return 10;
  WriteField<std::int32_t>(record, 8, width);
  WriteField<std::int32_t>(record, 12, size[1]);
  switch (settings->SaveUserPaper(record, overwrite ? 1 : 0, 0, 0)) {
    case 1: {
      std::int32_t result = -1;
      // The save returns no id, so the paper is looked up again, by the bounded name since that is
      // what was stored. A save that cannot be found afterwards counts as failure 10.
      Check(FindPaperByName(bounded, &result, 1));
      if (result == -1) return 10;
      if (id) *id = result;
      return 0;
    }
    case 2: return 18;
    case 3: return 15;
    case 0: return 10;
    default: return 100;
  }
}

std::int32_t CDataWrapperForPic::AddUserPaperW(CData* settings, const char16_t* name, const std::int32_t size[2],
                                               int overwrite, std::int32_t* id) {
  if (!settings) return 8;
  // A null name becomes an empty one, which AddUserPaper answers with 5.
  return Guarded([&] { return AddUserPaper(settings, name ? name : u"", size, overwrite, id); });
}

std::int32_t CDataWrapperForPic::AddUserPaperA(CData* settings, const char* name, const std::int32_t size[2],
                                               int overwrite, std::int32_t* id) {
  if (!settings) return 8;
  return Guarded([&] {
    std::u16string wide;
    // A null name skips the conversion and leaves wide empty, so it ends in 5 like an empty one; 6
    // is kept for text that cannot be converted.
    if (name && AnsiToWideText(name, &wide) != 0) return 6;
    return AddUserPaper(settings, wide, size, overwrite, id);
  });
}

// ---- The option text block ----

std::int32_t CDataWrapperForPic::CheckTextA(const char* text128, char16_t out42[42]) {
  const char* p = text128;
  std::size_t characters = 0;
  // One text, one code page: looked up once, not per character.
  const std::uint32_t code_page = zel::SystemCodePage();
  while (p < text128 + 128 && *p) {
    // Steps by whole characters of the code page, so a double-byte character counts once. One that
    // starts in the last byte would end beyond the 128 bytes and is refused.
    const char* next = zel::CharNextA(code_page, p);
    if (next > text128 + 128) return 5;
    p = next;
    ++characters;
  }
  // The terminator has to lie within the 128 bytes, and the limit counts characters, not bytes: 40
  // double-byte characters take 80 bytes and pass, 41 give 5.
  if (p >= text128 + 128 || characters > kTextChars) return 5;
  std::u16string wide;
  if (AnsiToWideText(std::string(text128, static_cast<std::size_t>(p - text128)), &wide) != 0) return 6;
  CopyBounded(out42, kBlockText, wide.c_str());
  return 0;
}

std::int32_t CDataWrapperForPic::CheckTextW(const char16_t* text128, char16_t out42[42]) {
  std::size_t n = 0;
  while (n < 128 && text128[n]) ++n;
  // Here the limit counts UTF-16 units, so a surrogate pair uses two of the 40.
  if (n >= 128 || n > kTextChars) return 5;
  CopyBounded(out42, kBlockText, text128);
  return 0;
}

// The input is 264 bytes: flags at 0, then two 128-byte texts at 8 and 136. Bytes 4 to 7 are not
// read, and only the low five flag bits are kept.
std::int32_t CDataWrapperForPic::SetTextBlockA(const void* record264) {
  if (!settings_) return 8;
  return Guarded([&] {
    const auto* in = static_cast<const std::uint8_t*>(record264);
    std::uint8_t block[kBlockSize] = {};
    WriteField<std::uint32_t>(block, 0, ReadField<std::uint32_t>(in, 0) & 0x1F);
    char text[128];
    char16_t wide[kBlockText] = {};
    for (int k = 0; k < 2; ++k) {
      std::memcpy(text, in + 8 + 128 * k, 128);
      Check(CheckTextA(text, wide));
      std::memcpy(block + 4 + 84 * k, wide, 84);
    }
    // Copied only after both texts have passed, so a bad second text leaves the stored block as it
    // was.
    std::memcpy(settings_->CDevMode::GetRecord() + kBlockAt, block, kBlockSize);
    return 0;
  });
}

// Same steps as SetTextBlockA, with 256-byte texts at 8 and 264, which makes 520 bytes.
std::int32_t CDataWrapperForPic::SetTextBlockW(const void* record520) {
  if (!settings_) return 8;
  return Guarded([&] {
    const auto* in = static_cast<const std::uint8_t*>(record520);
    std::uint8_t block[kBlockSize] = {};
    WriteField<std::uint32_t>(block, 0, ReadField<std::uint32_t>(in, 0) & 0x1F);
    char16_t text[128];
    char16_t wide[kBlockText] = {};
    for (int k = 0; k < 2; ++k) {
      std::memcpy(text, in + 8 + 256 * k, 256);
      Check(CheckTextW(text, wide));
      std::memcpy(block + 4 + 84 * k, wide, 84);
    }
    std::memcpy(settings_->CDevMode::GetRecord() + kBlockAt, block, kBlockSize);
    return 0;
  });
}

std::int32_t CDataWrapperForPic::GetTextBlockA(void* record264) {
  if (!settings_) return 8;
  return Guarded([&] {
    const std::uint8_t* block = settings_->CDevMode::GetRecord() + kBlockAt;
    std::uint8_t out[264] = {};
    WriteField<std::uint32_t>(out, 0, ReadField<std::uint32_t>(block, 0) & 0x1F);
    WriteField<std::uint16_t>(out, 4, 40);
    WriteField<std::uint16_t>(out, 6, 81);
    for (int k = 0; k < 2; ++k) {
      // The zeroed 128 units give CheckTextW a terminator even when all 42 stored units are in
      // use; such a text counts 42 and is refused with 5.
      char16_t text[128] = {};
      std::memcpy(text, block + 4 + 84 * k, 84);
      char16_t checked[kBlockText] = {};
      Check(CheckTextW(text, checked));
      std::string ansi;
      Check(WideToAnsiText(checked, &ansi));
      // Stopping at 127 bytes leaves the last byte of the zeroed field as terminator.
      std::memcpy(out + 8 + 128 * k, ansi.data(), std::min<std::size_t>(ansi.size(), 127));
    }
    // The caller's record is written last, so it is untouched when either text fails.
    std::memcpy(record264, out, sizeof out);
    return 0;
  });
}

std::int32_t CDataWrapperForPic::GetTextBlockW(void* record520) {
  if (!settings_) return 8;
  return Guarded([&] {
    const std::uint8_t* block = settings_->CDevMode::GetRecord() + kBlockAt;
    std::uint8_t out[520] = {};
    WriteField<std::uint32_t>(out, 0, ReadField<std::uint32_t>(block, 0) & 0x1F);
    WriteField<std::uint16_t>(out, 4, 40);
    WriteField<std::uint16_t>(out, 6, 82);
    for (int k = 0; k < 2; ++k) {
      char16_t text[128] = {};
      std::memcpy(text, block + 4 + 84 * k, 84);
      char16_t checked[kBlockText] = {};
      Check(CheckTextW(text, checked));
      std::memcpy(out + 8 + 256 * k, checked, sizeof checked);
    }
    std::memcpy(record520, out, sizeof out);
    return 0;
  });
}

// ---- Driver files ----

std::int32_t CDataWrapperForPic::DriverFileW(int key, std::u16string* text) {
  return Guarded([&] {
    text->clear();
    if (!settings_) return 8;
    char16_t data_file[260] = {}, value[261] = {};
    // The settings name the data file and the key is then read from that file; a failure of either
    // step gives 10.
    if (!settings_->GetDataFilePath(data_file, 260)) return 10;
    if (!GetDriverIniKey(key, value, 261, data_file)) return 10;
    text->assign(value);
    return 0;
  });
}

std::int32_t CDataWrapperForPic::DriverFileA(int key, std::string* text) {
  return Guarded([&] {
    text->clear();
    std::u16string wide;
    // The wide form has its own Guarded, so its code arrives here as a return value and needs
    // Check to stop the conversion.
    Check(DriverFileW(key, &wide));
    return WideToAnsiText(wide, text);
  });
}

std::int32_t CDataWrapperForPic::GetUnsupportedFileW(std::u16string* text) {
  // The text is emptied in both cases; the code tells only whether settings are bound (10) or not
  // (8).
  text->clear();
  return settings_ ? 10 : 8;
}

std::int32_t CDataWrapperForPic::GetUnsupportedFileA(std::string* text) {
  text->clear();
  return settings_ ? 10 : 8;
}

// ---- Colour profiles ----

std::int32_t CDataWrapperForPic::HasProfileMedia(int* has) {
  *has = 0;
  if (!settings_) return 8;
  std::uint32_t n = 0;
  if (!settings_->GetPaperKindCount(&n)) return 10;
  // The index is passed as 16 bits; without the upper bound, 65536 would wrap round to entry 0.
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t flags = 0;
    if (!settings_->GetPaperKindDword8(static_cast<std::uint16_t>(i), &flags)) return 10;
    if (flags & kProfileMedia) {
      *has = 1;
      return 0;
    }
  }
  // Finding no such media is still success, with *has at 0; IccProfile turns that into code 13.
  return 0;
}

std::int32_t CDataWrapperForPic::IccProfile(CData* settings, std::int32_t media_id, ProfileEntry* entry) {
  if (!settings || settings != settings_) return 8;
  int has = 0;
  Check(HasProfileMedia(&has));
  if (!has) return 13;
  // Asks for the size with a null buffer, then fetches the path. The extra zeroed element keeps
  // the buffer terminated even if the reported size leaves out the terminator. The path is
  // assigned only when the second call succeeds.
  auto two_calls = [&](auto&& query, std::u16string* path) {
    std::uint32_t size = 0;
    const int first = query(nullptr, &size);
    if (first != 0 || size == 0) return first;
    std::vector<char16_t> buffer(size + 1, 0);
    std::uint32_t capacity = size;
    const int second = query(buffer.data(), &capacity);
    if (second == 0) path->assign(buffer.data());
    return second;
  };
  std::u16string path;
  bool try_default = false;
  // Code 0 gives the media's own profile, source 1. Code 2 sets missing and goes on to the default
  // profile, any other code goes on without that mark, and 3 ends with 10.
  switch (two_calls([&](char16_t* b, std::uint32_t* s) { return settings->GetIccProfilePathForMedia(media_id, b, s); },
                    &path)) {
    case 0:
      entry->path = path;
      entry->source = 1;
      return 0;
    case 2:
      entry->missing = 1;
      try_default = true;
      break;
    case 3:
      return 10;
    default:
      try_default = true;
      break;
  }
  if (try_default) {
    path.clear();
    // A default profile found here is source 2, and missing stays set if the first query set it.
    // Codes other than 0 and 3 leave path and source as the caller initialised them, and the
    // result is still 0.
    switch (two_calls([&](char16_t* b, std::uint32_t* s) { return settings->GetDefaultIccProfilePath(b, s); }, &path)) {
      case 0:
        entry->path = path;
        entry->source = 2;
        break;
      case 3:
        return 10;
      default:
        break;
    }
  }
  return 0;
}

std::int32_t CDataWrapperForPic::GetIccProfileW(CData* settings, std::int32_t media_id,
                                                std::vector<ProfileEntry>* list) {
  // Cleared before anything can fail, so the list holds one entry on success and none on failure.
  list->clear();
  return Guarded([&] {
    ProfileEntry entry;
    Check(IccProfile(settings, media_id, &entry));
    list->push_back(std::move(entry));
    return 0;
  });
}

std::int32_t CDataWrapperForPic::GetIccProfileA(CData* settings, std::int32_t media_id,
                                                std::vector<ProfileEntryA>* list) {
  list->clear();
  return Guarded([&] {
    ProfileEntry entry;
    Check(IccProfile(settings, media_id, &entry));
    ProfileEntryA a;
    // The path is converted before the entry is added, so a failing conversion also leaves the
    // list empty.
    Check(WideToAnsiText(entry.path, &a.path));
    a.missing = entry.missing;
    a.source = entry.source;
    list->push_back(std::move(a));
    return 0;
  });
}
