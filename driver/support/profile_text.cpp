#include "driver/support/profile_text.h"

#include <memory>
#include <optional>

#include "platform/atomic_file.h"
#include "platform/file_stamp.h"
#include "platform/private_profile.h"

namespace zel::drv {
namespace {

// The ini files read last, each parsed once: a key read looks at the
// file's identity, size and times (one stat) and reads the file again when
// they changed, so it still sees the file as it is now. A file changed in
// the last seconds is not kept: the file system's clock is coarser than a
// quick rewrite, which could leave the times as they were; such a file is
// read every time, and its bytes parsed again only when they differ from
// those of the last few parsed.
class KeptProfiles {
 public:
  // The path as its native text.
  std::optional<std::u16string> Get(const std::string& path, std::u16string_view section, std::u16string_view key) {
    zel::FileStamp stamp;
    if (!zel::StampOf(path, false, &stamp) || !stamp.present) return std::nullopt;
    std::shared_ptr<const zel::ProfileSnapshot> text;
    if (!kept_.Find(path, stamp, &text)) {
      std::string raw;
      if (!zel::ReadWholeFile(path, &raw)) return std::nullopt;
      if (!zel::Settled(stamp)) return FreshText(raw)->Get(section, key);
      auto parsed = std::make_shared<zel::ProfileSnapshot>();
      parsed->LoadBytes(raw);
      text = std::move(parsed);
      // Kept under the stamp taken before the read: a change during it
      // shows as another stamp at the next read.
      kept_.Keep(path, stamp, text);
    }
    return text->Get(section, key);
  }

 private:
  std::shared_ptr<const zel::ProfileText> FreshText(const std::string& raw) {
    std::shared_ptr<const zel::ProfileText> text;
    if (!fresh_.Find(raw, raw.size(), &text)) {
      text = std::make_shared<const zel::ProfileText>(raw);
      fresh_.Keep(raw, raw.size(), text);
    }
    return text;
  }

  zel::KeptByStamp<std::string, zel::FileStamp, std::shared_ptr<const zel::ProfileSnapshot>, 8> kept_;
  // By the bytes themselves (the size only as the stamp).
  zel::KeptByStamp<std::string, std::size_t, std::shared_ptr<const zel::ProfileText>, 4> fresh_;
};

KeptProfiles& Kept() {
  static auto* files = new KeptProfiles;
  return *files;
}

}  // namespace

std::optional<std::u16string> KeptProfileGet(const std::filesystem::path& file, std::u16string_view section,
                                             std::u16string_view key) {
  return Kept().Get(file.native(), section, key);
}

std::u16string ProfileStringOr(const char16_t* file, const char16_t* section, const char16_t* key,
                               const char16_t* fallback, std::size_t capacity) {
  std::u16string out = fallback ? fallback : u"";
  try {
    if (file && section && key) {
      if (std::optional<std::u16string> v = Kept().Get(PathTextFromU16(file), section, key)) out = *v;
    }
  } catch (...) {
  }
  if (capacity == 0) return std::u16string();
  if (out.size() > capacity - 1) out.resize(capacity - 1);
  return out;
}

std::u16string DriveAndFolder(const char16_t* path) {
  if (!path) return std::u16string();
  const std::u16string p(path);
  const auto cut = p.find_last_of(u"/\\");
  return cut == std::u16string::npos ? std::u16string() : p.substr(0, cut + 1);
}

}  // namespace zel::drv
