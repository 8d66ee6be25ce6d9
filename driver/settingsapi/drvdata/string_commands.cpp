/*
 * Answers requests for names, paths and other strings, in a wide and an ANSI form that differ by
 * one flag. DoGet checks the request record, writes the needed buffer size back into it and stops
 * there when no buffer is given, so a caller can ask for the size first and the text second.
 * Otherwise Fetch gets the text as UTF-16 from string resources, settings data, a stored value or
 * the driver data file, and DoGet cuts it to size and copies it out, through CopyAnsi for the ANSI
 * form. Set and range are refused.
 */
#include "driver/settingsapi/drvdata/string_commands.h"

#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/driver_ini.h"
#include "driver/support/safe_text.h"
#include "platform/code_page.h"

namespace zel::drvdata {
namespace {

// Keeps the low 16 bits, so 65536 would turn into 0; callers bound the index to 0xFFFF first.
std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

// Driver data file keys of the image-correction modules.
constexpr int kCorrectionModule64Key = 56;
constexpr int kCorrectionModule32Key = 43;
// The settings store value that keeps the folder of kind 5.
constexpr std::uint32_t kStoredFolderValue = 114;

// What a kind fetches: a wide text, or a code.
struct Text {
  int rc = kDone;
  std::u16string text;
};

// The character after p in UTF-8: by its lead byte's length, never past
// the terminator.
const char* NextUtf8(const char* p) {
  const auto lead = static_cast<unsigned char>(*p);
  // A stray continuation byte (0x80 to 0xBF) counts as one character, so malformed text still
  // moves on. Lead byte 0xE2 gives 3, or less when the terminator comes sooner.
  const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  std::size_t k = 1;
  while (k < length && p[k] != 0) ++k;
  return p + k;
}

class CStringCommand : public CDevCommand {
 public:
  CStringCommand(void* record, bool wide) : CDevCommand(record), wide_(wide) {}

  // Loads string resource id into a buffer of n characters: 0 without a
  // resource module, 1 otherwise.
  int LoadStringW(std::uint32_t id, char16_t* buffer, int n) {
    const zel::ui::HINSTANCE module = ResourceModule();
    if (!module || n <= 0) return 0;
    // The load's own result is not checked: an id without a string still returns 1, and this zero
    // leaves the buffer empty if nothing is written.
    buffer[0] = 0;
    zel::ui::LoadStringW(module, id, buffer, n);
    return 1;
  }
  // The ANSI form: the wide text converted with the ANSI code page, cut
  // to n bytes with the terminator on a character boundary.
  int LoadStringA(std::uint32_t id, char* buffer, int n) {
    std::vector<char16_t> wide(static_cast<std::size_t>(n) + 1);
    const int rc = LoadStringW(id, wide.data(), n + 1);
    if (rc != 1) return rc;
    CopyAnsi(wide.data(), buffer, static_cast<std::size_t>(n));
    return 1;
  }

  // Copies whole characters while they and the terminator fit in n bytes; n must be at least 1, as
  // the zero is written in any case. With n = 4 and two-byte characters, the first needs 0 + 2 + 1
  // = 3 and fits, the second needs 2 + 2 + 1 = 5 and ends the copy at two bytes.
  static void CopyAnsi(const char16_t* wide, char* buffer, std::size_t n) {
    const std::uint32_t code_page = zel::SystemCodePage();
    std::string ansi;
    zel::WideToAnsi(std::u16string_view(wide), code_page, &ansi);
    std::size_t used = 0;
    const char* p = ansi.c_str();
    while (*p) {
      const char* next = code_page == zel::kCodePageUtf8 ? NextUtf8(p) : zel::CharNextA(code_page, p);
      const std::size_t step = static_cast<std::size_t>(next - p);
      if (step == 0 || used + step + 1 > n) break;
      p = next;
      used += step;
    }
    std::memcpy(buffer, ansi.data(), used);
    buffer[used] = 0;
  }

 protected:
  int DoSet(std::intptr_t) override { return kNotOffered; }
  int DoRange(std::intptr_t) override { return kNotOffered; }
  int DoGet(std::intptr_t data) override;

 private:
  Text Fetch(std::int32_t kind, std::int32_t id, std::size_t chars);
  Text Resource(std::uint32_t id, std::size_t chars);

  bool wide_;
};

Text CStringCommand::Resource(std::uint32_t id, std::size_t chars) {
  Text t;
  std::vector<char16_t> buffer(chars + 1, 0);
  if (LoadStringW(id, buffer.data(), static_cast<int>(chars + 1)) != 1) {
    t.rc = kLookupFailed;
    return t;
  }
  t.text = buffer.data();
  return t;
}

// For kinds 1 to 3 an id of 0 stands for the current setting. An id not found is handled by kind:
// paper falls back to the first model paper, source fails with kBadArgument, media loads string
// 1100.
Text CStringCommand::Fetch(std::int32_t kind, std::int32_t id, std::size_t chars) {
  CData& d = D();
  Text t;
  switch (kind) {
    case 1: {  // paper name
      const std::int32_t paper = id != 0 ? id : d.GetDmPaperSize();
      std::uint32_t models = 0, users = 0;
      d.CCfgDat::GetPaperCount(&models);
      // Model papers are searched first and so win over a user paper with the same id.
      for (std::uint32_t i = 0; i < models && i <= 0xFFFF; ++i) {
        std::int32_t v = 0;
        if (d.GetPaper56Word0(Index16(i), &v) && v == paper) {
          std::int32_t name = 0;
          d.GetPaper56Word2(Index16(i), &name);
          // A name of -1 means the paper id doubles as the string id: paper 9 loads string 9.
          return Resource(static_cast<std::uint32_t>(name == -1 ? paper : name), chars);
        }
      }
      d.CUcf::GetPaperCount(&users);
      for (std::uint32_t i = 0; i < users; ++i) {
        std::int32_t v = 0;
        if (d.GetPaperId(i, &v) && v == paper) {
          char16_t name[65] = {};
          d.GetPaperName(i, name, 65);
          t.text = name;
          if (t.text.size() > 64) t.text.resize(64);
          return t;
        }
      }
      // Neither list: the first model paper.
      std::int32_t name = 0, v = 0;
      d.GetPaper56Word0(0, &v);
      d.GetPaper56Word2(0, &name);
      return Resource(static_cast<std::uint32_t>(name == -1 ? v : name), chars);
    }
    case 2: {  // source name
      std::int32_t index = 0, name = 0;
      const std::int32_t source = id != 0 ? id : d.GetDmDefaultSource();
      if (d.FindSourceIndexById(&index, source) != 1 || index < 0 || index > 0xFFFF) {
        t.rc = kBadArgument;
        return t;
      }
      d.GetTable72Word2(Index16(static_cast<std::uint32_t>(index)), &name);
      return Resource(static_cast<std::uint32_t>(1530 + name), chars);
    }
    case 3: {  // media name
      const std::uint32_t media = id != 0 ? static_cast<std::uint32_t>(id) : d.GetDmMediaType();
      std::uint32_t index = 0;
      std::int32_t name = 0;
      if (d.FindMediaIndex(media, &index) && index <= 0xFFFF) d.GetPaperKindWord16(Index16(index), &name);
      return Resource(static_cast<std::uint32_t>(1100 + name), chars);
    }
    case 4: {  // help file
      char16_t path[261] = {};
      d.GetHelpFile(path, 261);
      t.text = path;
      return t;
    }
    case 5: {  // stored folder, the Windows folder when none is stored yet
      std::vector<char16_t> path(261, 0);
      std::uint32_t size = 260 * sizeof(char16_t);
      const std::uint32_t rc = d.ReadStoredValue(kStoredFolderValue, path.data(), &size, 0);
      if (rc != 0 || path[0] == 0) {
        path.assign(261, 0);
        d.GetWindowsFolder(path.data(), 260);
        std::size_t n = 0;
        while (n < 260 && path[n]) ++n;
        // A get can write to the store: the folder found here is written back for later calls. The
        // size is in bytes with the terminator, so 10 characters give (10 + 1) * 2 = 22.
        d.WriteStoredValue(kStoredFolderValue, path.data(), static_cast<std::uint32_t>((n + 1) * sizeof(char16_t)), 0);
      }
      path.back() = 0;
      t.text = path.data();
      return t;
    }
    case 7:  // string resource
      if (id == 0) return t;
      return Resource(static_cast<std::uint32_t>(id), chars);
    case 13:
    case 14: {  // image-correction modules
      char16_t data_file[260] = {}, value[261] = {};
      if (!d.GetDataFilePath(data_file, 260) ||
          !GetDriverIniKey(kind == 13 ? kCorrectionModule64Key : kCorrectionModule32Key, value, 261, data_file)) {
        t.rc = kLookupFailed;
        return t;
      }
      t.text = value;
      return t;
    }
    default:
      t.rc = kBadArgument;
      return t;
  }
}

int CStringCommand::DoGet(std::intptr_t data) {
  if (!data) return kBadArgument;
  void* at = reinterpret_cast<void*>(data);
  auto request = LoadRecord<StringRequest>(at);
  if (wide_) {
    if (request.version != 1 || request.size < static_cast<std::int32_t>(sizeof request)) return kBadArgument;
  } else {
    // The ANSI form sets version and size itself, and they are written back even for an unknown
    // kind.
    request.version = 1;
    request.size = sizeof request;
  }
  std::size_t chars = 0;
  switch (request.kind) {
    case 1: case 2: case 3: case 7: chars = 128; break;
    case 4: case 5: case 13: case 14: chars = 260; break;
    default:
      if (!wide_) StoreRecord(at, request);
      return kBadArgument;
  }
  // In bytes: kind 1 gives 256 wide or 128 ANSI. The caller's value is replaced, not read, so the
  // buffer must hold this much.
  request.buffer_size = static_cast<std::int32_t>(wide_ ? chars * sizeof(char16_t) : chars);
  StoreRecord(at, request);
  if (!request.buffer) return kDone;
  if (wide_)
    static_cast<char16_t*>(request.buffer)[0] = 0;
  else
    static_cast<char*>(request.buffer)[0] = 0;
  // The buffer was emptied above, so a failed fetch leaves an empty string there and not old
  // content.
  const Text t = Fetch(request.kind, request.id, chars);
  if (t.rc != kDone) return t.rc;
  std::u16string text = t.text;
  if (text.size() > chars - 1) text.resize(chars - 1);
  if (wide_) {
    auto* out = static_cast<char16_t*>(request.buffer);
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  } else {
    // The limit is now in bytes: 127 two-byte characters shrink to 63, as 126 + 2 + 1 would exceed
    // 128.
    CopyAnsi(text.c_str(), static_cast<char*>(request.buffer), chars);
  }
  return kDone;
}

class CCmStrng final : public CStringCommand {
 public:
  explicit CCmStrng(void* record) : CStringCommand(record, false) {}
};

class CCmStrgW final : public CStringCommand {
 public:
  explicit CCmStrgW(void* record) : CStringCommand(record, true) {}
};

}  // namespace

std::unique_ptr<CCommand> MakeStringCommand(void* record, bool wide) {
  if (wide) return std::make_unique<CCmStrgW>(record);
  return std::make_unique<CCmStrng>(record);
}

}  // namespace zel::drvdata
