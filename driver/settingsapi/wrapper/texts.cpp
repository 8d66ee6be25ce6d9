// The driver's texts for setting values, the driver version and the
// settings summary of a user setting.
#include <cstring>
#include <memory>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/wrapper_guard.h"
#include "driver/support/nv_res.h"
#include "driver/ui/texts/item_texts.h"
#include "platform/ui/resources/resources.h"

using zel::pic::Check;
using zel::pic::Guarded;

namespace {

constexpr std::int32_t kSourceTextBase = 1530;
constexpr std::int32_t kMediaTextBase = 1100;

}  // namespace

std::int32_t CDataWrapperForPic::LoadUiText(void* module, std::u16string* text, std::int32_t id) {
  return Guarded([&] {
    std::vector<char16_t> buffer(4097, 0);
    zel::ui::LoadStringW(static_cast<zel::ui::HINSTANCE>(module), static_cast<zel::ui::UINT>(id), buffer.data(), 4097);
    text->assign(buffer.data());
    return 0;
  });
}

std::int32_t CDataWrapperForPic::GetStringId(std::int32_t kind, std::int32_t value, std::int32_t* id) {
  if (!settings_) return 8;
  return Guarded([&] {
    CData* d = settings_;
    std::uint32_t index = 0;
    switch (kind) {
      case 1: {
        Check(FindSourceIndex(value, &index));
        std::int32_t text = 0;
        if (!d->GetTable72Word2(static_cast<std::uint16_t>(index), &text)) return 10;
        *id = kSourceTextBase + text;
        return 0;
      }
      case 2: {
        Check(FindPaperIndex(value, 0, &index));
        std::int32_t text = 0;
        if (!d->GetPaper56Word2(static_cast<std::uint16_t>(index), &text)) return 10;
#if ZEL_DRIVER_QUEUE
        *id = text == -1 ? value : text;
#else
        *id = text == -1 || d->Get1204() == 1 ? value : text;
#endif
        return 0;
      }
      case 3: {
        Check(FindMediaIndex(value, &index));
        std::int32_t text = 0;
        if (!d->CCfgDat::GetPaperKindWord16(static_cast<std::uint16_t>(index), &text)) return 10;
        *id = kMediaTextBase + text;
        return 0;
      }
      case 4:
        Check(QualityWalk(0, 1, value));
        if (walk_text_id_ == -1) return 5;
        *id = walk_text_id_;
        return 0;
      case 7:
        if (value == 1) return *id = 17018, 0;
        if (value == 2) return *id = 17019, 0;
        if (value == 4) return *id = 17020, 0;
        return 5;
      default:
        return 5;
    }
  });
}

std::int32_t CDataWrapperForPic::StringW(std::int32_t kind, std::u16string* text, std::int32_t value) {
  text->clear();
  if (!settings_ || !text_module_) return 8;
  if (kind == 2) {
    std::uint32_t attributes = 0;
    Check(GetPaperFlags(value, &attributes));
    if (attributes & 0x1000) {
      std::uint32_t index = 0;
      if (FindUserPaperIndex(value, 0, &index) != 0) return 10;
      char16_t name[65] = {};
      if (!settings_->CUcf::GetPaperName(index, name, 65)) return 10;
      text->assign(name);
      return 0;
    }
  }
  std::int32_t id = 0;
  Check(GetStringId(kind, value, &id));
  return LoadUiText(text_module_->Module(), text, id);
}

std::int32_t CDataWrapperForPic::GetStringW(std::int32_t kind, std::u16string* text, std::int32_t value) {
  return Guarded([&] { return StringW(kind, text, value); });
}

std::int32_t CDataWrapperForPic::GetStringA(std::int32_t kind, std::string* text, std::int32_t value) {
  return Guarded([&] {
    text->clear();
    std::u16string wide;
    Check(StringW(kind, &wide, value));
    return WideToAnsiText(wide, text);
  });
}

std::int32_t CDataWrapperForPic::GetVersionTextW(std::int32_t value, std::u16string* text) {
  return Guarded([&] {
    text->clear();
    if (!settings_ || !text_module_) return 8;
    char16_t buffer[32] = {};
    if (value == 1) {
      settings_->ReadIniString(u"VersionInformation", u"DriverVersion", buffer, 32, u"", nullptr);
      buffer[31] = 0;
      if (std::char_traits<char16_t>::length(buffer) < 2) return 10;
    } else if (value == 2) {
      char16_t data_file[260] = {};
      if (!settings_->GetDataFilePath(data_file, 260)) return 10;
      settings_->ReadIniString(u"VersionInformation", u"DiskRevision", buffer, 32, u"", data_file);
      buffer[31] = 0;
    } else {
      return 5;
    }
    text->assign(buffer);
    return 0;
  });
}

std::int32_t CDataWrapperForPic::GetVersionTextA(std::int32_t value, std::string* text) {
  return Guarded([&] {
    text->clear();
    std::u16string wide;
    Check(GetVersionTextW(value, &wide));
    return WideToAnsiText(wide, text);
  });
}

std::int32_t CDataWrapperForPic::Summary(std::map<std::int32_t, SummaryEntry>* summary, std::int32_t id) {
  summary->clear();
  if (!settings_ || !text_module_) return 8;
  std::int32_t record = -1;
  if (id != -1) {
    std::uint32_t index = 0;
    Check(FindUserSettingIndex(id, &index));
    record = static_cast<std::int32_t>(index);
  }
  std::int32_t language = ui_language_;
  if (language <= 0) ResolveUiLanguage(&language);
  auto resources = std::make_unique<CNVRes>(settings_->GetPrinterName(), settings_->GetDmModelName(),
                                            settings_->GetPrinterHandle(), static_cast<std::uint16_t>(language));
  const ItemTextContext context{resources.get(), settings_};
  for (std::size_t position = 0; position < kSettingItemCount; ++position) {
    const std::int32_t type = kSettingItems[position].item;
    char16_t label[260] = {};
    if (!SettingsListLabel(&context, type, label, nullptr)) continue;
    if (id == -1 && (type == 0 || type == 1 || type == 2)) continue;
    char16_t value[260] = {};
    const std::uint32_t capacity = type == 0 || type == 1 ? 256 : 260;
    if (!SettingsListValue(&context, type, record, value, capacity)) continue;
    (*summary)[static_cast<std::int32_t>(position)] = SummaryEntry{label, value, type};
  }
  return 0;
}

std::int32_t CDataWrapperForPic::GetSettingsSummaryW(std::map<std::int32_t, SummaryEntry>* summary, std::int32_t id) {
  return Guarded([&] { return Summary(summary, id); });
}

std::int32_t CDataWrapperForPic::GetSettingsSummaryA(std::map<std::int32_t, SummaryEntryA>* summary,
                                                     std::int32_t id) {
  return Guarded([&] {
    summary->clear();
    std::map<std::int32_t, SummaryEntry> wide;
    Check(Summary(&wide, id));
    for (const auto& [position, entry] : wide) {
      SummaryEntryA a;
      a.type = entry.type;
      Check(WideToAnsiText(entry.label, &a.label));
      Check(WideToAnsiText(entry.value, &a.value));
      (*summary)[position] = std::move(a);
    }
    return 0;
  });
}
