// A double of the watermark module (outside the suite): its two dialogs
// answer from <root>/fixtures/WatermarkDialog.ini, section [Answer]:
//   mode=copy (default)  a new block with the records as handed in, then
//        delete=<i>      record i taken out
//        add=<name>      a user record of that name appended, made from
//                        the current record as the user would start it
//        index=<i>       the index answered (default: as handed in)
//        count=<n>       the count answered (default: the records')
//        block=<bytes>   the block's size (default: count x 1496)
//   mode=cancel          no block
//   mode=same            the very array handed in
//   topic=<n>            before answering, the help's topic n (0x... or
//                        decimal) shown through the caller's callbacks
// Each call appends its arguments to <root>/fixtures/WatermarkDialog.log,
// with what the callbacks' ready test answered.
// The block comes from the platform's global memory; the caller frees it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/global_memory.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kRecord = 1496, kName = 10, kNameChars = 32, kModuleWord = 1492;

// The caller's help callbacks: its help object, then the page topic,
// control topic, menu label and ready functions, each taking the object.
struct Callbacks {
  void* help;
  int (*show_help)(void* help, void* owner, const char16_t* help_file, std::uint32_t topic, const char16_t* type);
  int (*show_context_help)(void* help, void* owner, void* item, const char16_t* help_file, std::uint32_t command,
                           const std::uint32_t* table);
  void (*set_menu_label)(void* help, const char16_t* text);
  int (*ready)(void* help);
};

std::filesystem::path Fixture(const char* name) { return zel::MachineRoot() / "fixtures" / name; }

std::string Answer(const char16_t* key) {
  const auto v = zel::ProfileGet(Fixture("WatermarkDialog.ini"), u"Answer", key);
  return v ? zel::ToUtf8(*v) : std::string();
}

long Number(const char16_t* key, long otherwise) {
  const std::string v = Answer(key);
  try {
    return v.empty() ? otherwise : std::stol(v);
  } catch (...) {
    return otherwise;
  }
}

void Log(const std::string& line) {
  try {
    zel::EnsureFolder(zel::MachineRoot() / "fixtures");
    std::ofstream out(Fixture("WatermarkDialog.log"), std::ios::app);
    out << line << "\n";
  } catch (...) {
  }
}

void* Dialog(const char* which, void* owner, void* language, std::uint8_t* records, std::uint32_t* count,
             std::int16_t* index, std::uint16_t capacity, const std::int32_t* paper, const std::int32_t* margins,
             std::uint32_t reserved, const char16_t* help_file, void* callbacks) {
  if (!records || !count || !index) return nullptr;
  std::uint16_t word = 0;
  if (*index >= 0 && static_cast<std::uint32_t>(*index) < *count)
    std::memcpy(&word, records + static_cast<std::size_t>(*index) * kRecord + kModuleWord, 2);
  Callbacks given{};
  if (callbacks) std::memcpy(&given, callbacks, sizeof given);
  const Callbacks* calls = callbacks ? &given : nullptr;
  const int ready = calls && calls->ready ? calls->ready(calls->help) : -1;
  char line[512];
  std::snprintf(line, sizeof line,
                "%s count=%u index=%d capacity=%u paper=%dx%d margins=%d,%d,%d,%d reserved=%u owner=%d language=%d "
                "callbacks=%d ready=%d word1492=%u help=",
                which, *count, *index, capacity, paper ? paper[0] : -1, paper ? paper[1] : -1,
                margins ? margins[0] : -1, margins ? margins[1] : -1, margins ? margins[2] : -1,
                margins ? margins[3] : -1, reserved, owner ? 1 : 0, language ? 1 : 0, callbacks ? 1 : 0, ready, word);
  Log(line + (help_file ? zel::ToUtf8(help_file) : std::string("(null)")));
  const std::string topic = Answer(u"topic");
  if (!topic.empty()) {
    unsigned long number = 0;
    try {
      number = std::stoul(topic, nullptr, 0);
    } catch (...) {
    }
    const int shown = calls && calls->show_help
                          ? calls->show_help(calls->help, owner, help_file, static_cast<std::uint32_t>(number), u"")
                          : -1;
    std::snprintf(line, sizeof line, "topic 0x%04lX shown=%d", number, shown);
    Log(line);
  }
  const std::string mode = Answer(u"mode");
  if (mode == "cancel") return nullptr;
  if (mode == "same") return records;
  std::vector<std::uint8_t> list(records, records + static_cast<std::size_t>(*count) * kRecord);
  const long removed = Number(u"delete", -1);
  if (removed >= 0 && static_cast<std::size_t>(removed) < *count)
    list.erase(list.begin() + removed * static_cast<long>(kRecord), list.begin() + (removed + 1) * static_cast<long>(kRecord));
  const std::u16string added = zel::ToUtf16(Answer(u"add"));
  if (!added.empty()) {
    const std::size_t from = *index >= 0 && static_cast<std::uint32_t>(*index) < *count ? *index : 0;
    std::vector<std::uint8_t> r(records + from * kRecord, records + (from + 1) * kRecord);
    std::memset(r.data() + kName, 0, kNameChars * 2);
    std::memcpy(r.data() + kName, added.data(), std::min(added.size(), kNameChars - 1) * 2);
    list.insert(list.end(), r.begin(), r.end());
  }
  *count = static_cast<std::uint32_t>(Number(u"count", static_cast<long>(list.size() / kRecord)));
  *index = static_cast<std::int16_t>(Number(u"index", *index));
  const auto bytes = static_cast<std::size_t>(Number(u"block", static_cast<long>(list.size())));
  auto* block = static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(bytes));
  if (block) std::memcpy(block, list.data(), std::min(bytes, list.size()));
  return block;
}

}  // namespace

extern "C" ZEL_EXPORT void* PreWatermarkDialog(void* owner, void* language, std::uint8_t* records,
                                               std::uint32_t* count, std::int16_t* index, std::uint16_t capacity,
                                               const std::int32_t* paper, const std::int32_t* margins,
                                               std::uint32_t reserved, const char16_t* help_file, void* callbacks) {
  return Dialog("settings", owner, language, records, count, index, capacity, paper, margins, reserved, help_file,
                callbacks);
}

extern "C" ZEL_EXPORT void* PreWaterAddDeleteDlg(void* owner, void* language, std::uint8_t* records,
                                                 std::uint32_t* count, std::int16_t* index, std::uint16_t capacity,
                                                 const std::int32_t* paper, const std::int32_t* margins,
                                                 std::uint32_t reserved, const char16_t* help_file, void* callbacks) {
  return Dialog("add-delete", owner, language, records, count, index, capacity, paper, margins, reserved, help_file,
                callbacks);
}
