#include "driver/settings/driver_ini.h"

#include <sys/stat.h>
#include <time.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "driver/support/profile_text.h"
#include "driver/support/safe_text.h"
#include "platform/atomic_file.h"
#include "platform/private_profile.h"

namespace {

constexpr const char16_t* kKeys[kDriverIniEntries] = {
    u"OutPutResource", u"CfgFileI", u"UcfFileI", u"LangIDI", u"UIModuleI", u"UIRESModuleI", u"UIRES2ModuleI",
    u"HelpFile", u"HelpFileS", u"WatFileI", u"STM3ModuleI", u"OutputModuleI", u"OutputModuleI_NSCP3", u"MWModule",
    u"HalftoneEngineModule", u"OutPutResouceNum", u"WaterMarkDialog", u"InkDispControl", u"PrePrnI", u"PreviewUII",
    u"PreviewUI2I", u"SAInstI", u"SADatI", u"NBAPII", u"NBPLPTI", u"NBPShareI", u"NBPSAgentI", u"NBPrflI",
    u"ExeNameI", u"YPFRES", u"UMDModuleNT4", u"UMDModule", u"ModelNameI", u"UtilModuleI", u"NBAPIX", u"DevIDNCT",
    u"StatusNCT", u"NBRcvCTO", u"NBPMONI", u"NCBTEGI", u"NBPCHPI", u"NVIBSRI", u"BRSModule", u"YPFOKA01",
    u"PICPreset", u"NBPPrgSrvI", nullptr, nullptr, nullptr, nullptr, u"UtilModuleIEXE", u"UIRESModuleI64",
    u"UIRES2ModuleI64", u"STM3ModuleI64", u"UIRESModuleCommon", u"UIRESModuleCommon64", u"YPFOKA0164", u"NVAUDF01",
    u"NVAUDF0164", u"UIRESPTModuleI", u"UIRES2PTModuleI", u"UIRESPTModuleI64", u"UIRES2PTModuleI64", nullptr,
    u"StandardICCProfile", u"NBPNBAPISrvI", u"WebSiteNo", u"DevFileI",
};

constexpr char16_t kSection[] = u"User Mode Printer Driver Information";

// The data files read last, each parsed once: a key read looks at the
// file's identity, size and times (one stat) and reads the file again when
// they changed, so it still sees the file as it is now. A file changed in
// the last seconds is not kept: the file system's clock is coarser than a
// quick rewrite, which could leave the times as they were.
class ParsedDataFiles {
 public:
  std::optional<std::u16string> Get(const char16_t* data_file, std::u16string_view section,
                                    std::u16string_view key) {
    const std::filesystem::path path = zel::PathFromU16(data_file);
    Stamp stamp;
    if (!StampOf(path, &stamp)) return std::nullopt;
    std::shared_ptr<const zel::ProfileText> text;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      for (Entry& e : kept_) {
        if (e.text && e.path == path && e.stamp == stamp) {
          e.used = ++clock_;
          text = e.text;
          break;
        }
      }
    }
    if (!text) {
      std::string raw;
      if (!zel::ReadWholeFile(path, &raw)) return std::nullopt;
      text = std::make_shared<const zel::ProfileText>(raw);
      if (!Settled(stamp)) return text->Get(section, key);
      // Kept under the stamp taken before the read: a change during it
      // shows as another stamp at the next read.
      std::lock_guard<std::mutex> hold(mutex_);
      Entry* slot = &kept_[0];
      for (Entry& e : kept_) {
        if (e.path == path) {
          slot = &e;
          break;
        }
        if (e.used < slot->used) slot = &e;
      }
      *slot = Entry{path, stamp, text, ++clock_};
    }
    return text->Get(section, key);
  }

 private:
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0, changed = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Entry {
    std::filesystem::path path;
    Stamp stamp;
    std::shared_ptr<const zel::ProfileText> text;
    std::uint64_t used = 0;
  };

  static bool StampOf(const std::filesystem::path& path, Stamp* out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *out = Stamp{st.st_dev, st.st_ino, st.st_size,
                 static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                 static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    return true;
  }

  // Last changed at least two seconds before now.
  static bool Settled(const Stamp& stamp) {
    struct timespec now {};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    const std::int64_t at = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    constexpr std::int64_t kSettle = 2000000000;
    return at - stamp.modified >= kSettle && at - stamp.changed >= kSettle;
  }

  std::mutex mutex_;
  std::array<Entry, 8> kept_;
  std::uint64_t clock_ = 0;
};

ParsedDataFiles& DataFiles() {
  static auto* files = new ParsedDataFiles;
  return *files;
}

int ReadKey(const char16_t* section, const std::u16string& key, char16_t* buffer, std::uint32_t count,
            const char16_t* data_file) {
  if (!buffer || count == 0) return 0;
  std::u16string value = u"Error";
  try {
    if (data_file) {
      if (std::optional<std::u16string> v = DataFiles().Get(data_file, section, key)) value = std::move(*v);
    }
  } catch (...) {
  }
  if (value.size() > count - 1) value.resize(count - 1);
  zel::drv::SafeCopyW(buffer, count, value.c_str());
  return value != u"Error" ? 1 : 0;
}

}  // namespace

const char16_t* DriverIniKeyName(int entry) {
  return entry >= 0 && entry < kDriverIniEntries ? kKeys[entry] : nullptr;
}

int GetDriverIniKey(int entry, char16_t* buffer, std::uint32_t count, const char16_t* data_file) {
  if (!data_file) return 0;
  const char16_t* key = DriverIniKeyName(entry);
  if (!key) return 0;
  try {
    return ReadKey(entry == 44 ? u"ExportAPI" : kSection, key, buffer, count, data_file);
  } catch (...) {
    return 0;
  }
}

int GetDriverIniKeyWithSuffix(int kind, char16_t* buffer, std::uint32_t count, const char16_t* data_file, int folder,
                              const char16_t* suffix) {
  if (!buffer || count == 0 || kind < 0 || kind > 2 || !data_file) return 0;
  buffer[0] = 0;
  try {
    std::u16string key = kKeys[kind];
    if (suffix) key += suffix;
    if (key.size() > 259) key.resize(259);
    if (!ReadKey(kSection, key, buffer, count, data_file) && !ReadKey(kSection, kKeys[kind], buffer, count, data_file))
      return 0;
    return MakePathInDirOf(buffer, count, data_file, folder);
  } catch (...) {
    return 0;
  }
}

int MakePathInDirOf(char16_t* name, std::uint32_t count, const char16_t* path, int flag) {
  if (!flag) return 1;
  if (!name || !path || count == 0) return 0;
  try {
    char16_t joined[260];
    zel::drv::SafePrintfW(joined, 260, u"%s%s", zel::drv::DriveAndFolder(path).c_str(), name);
    zel::drv::SafeCopyW(name, count, joined);
    return 1;
  } catch (...) {
    return 0;
  }
}
