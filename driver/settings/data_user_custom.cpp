// Named settings of the user custom data applied to the working record,
// the link between the two, presets by one combined index, and the stored
// named settings kept in line when a user paper changes or goes.
#include <cstring>
#include <vector>

#include "driver/settings/data.h"

namespace {

constexpr std::uint32_t kPreviewOff = 266;  // "PRINTPREVIEWOFF"
constexpr std::int32_t kUserSize = 256;

// Keep flag and byte, in the order the bytes are written back.
constexpr struct {
  std::uint32_t flag;
  std::size_t byte;
} kKeptBytes[] = {{2, 409},     {4, 410},     {8, 411},     {0x10, 412}, {0x20, 413},
                  {0x40, 414},  {0x80, 416},  {0x100, 417}, {1, 408},    {0x200, 418}};

std::uint32_t SettingWord(const std::uint8_t* record, std::size_t at, std::size_t bytes) {
  std::uint32_t v = 0;
  std::memcpy(&v, record + at, bytes);
  return v;
}

}  // namespace

void CData::ApplyUcfSettings(const void* record2256) {
  if (record2256 == nullptr || GetPrivateRecord() == nullptr) return;
  const auto* u = static_cast<const std::uint8_t*>(record2256);
  std::uint8_t* record = GetPrivateRecord();

  std::uint32_t keep = 0;
  GetModelFlagsF(&keep);
  std::uint8_t kept[kDevModeSize] = {};
  for (const auto& k : kKeptBytes) kept[k.byte] = record[k.byte];

  const std::uint32_t w460 = Get460(), w456 = Get456(), messages = GetDmMessageFlags();
  const bool flag80 = TestBits460(0x80) != 0;
  const std::int16_t w960 = Fields()->f960;

  ReplaceRecord(u);
  Fields()->f956 = SettingWord(u, UCF_AFTER_RECORD(2248), 4);

  for (const std::uint32_t bit : {0x10u, 0x40u, 0x20u, 0x800u, 0x10000u}) SetBits460(bit, (w460 & bit) ? 1 : 0);
  ApplyIcmFlag((w456 & 0x4000) ? 1 : 0);
  SetBits460(0x20000, (w460 & 0x20000) ? 1 : 0);
  SetBits456(0x10, (w456 & 0x10) ? 1 : 0);
  const std::uint32_t zero = 0;
  WriteStoredValue(kPreviewOff, &zero, sizeof zero, 0);
  SetBits460(0x80, flag80 ? 1 : 0);
  SetDmMessageFlags((GetDmMessageFlags() & ~0x120u) | (messages & 0x120u));
  Fields()->f960 = w960;

  const auto method = static_cast<std::uint16_t>(SettingWord(u, UCF_AFTER_RECORD(2252), 2));
  if (GetDmSelectionMethod() != method) SetDmSelectionMethod(method);

  for (const auto& k : kKeptBytes)
    if (keep & k.flag) record[k.byte] = kept[k.byte];
}

void CData::ApplyUcfRecord(std::uint32_t index) {
  if (!CUcf::EnsureLoaded() || !CUcf::IsValidIndexLoaded(false, index)) return;
  std::vector<std::uint8_t> u(ucf::kSetting, 0);
  std::uint32_t id = 0, method = 0;
  if (!GetSettingDevmode(index, u.data(), kDevModeSize) || !GetRecordValue2248(index, &id) ||
      !GetRecordWord2252(index, &method))
    return;
  std::memcpy(u.data() + UCF_AFTER_RECORD(2248), &id, 4);
  const auto method16 = static_cast<std::uint16_t>(method);
  std::memcpy(u.data() + UCF_AFTER_RECORD(2252), &method16, 2);
  ApplyUcfSettings(u.data());
  if (IsDuplexOn()) ApplyDuplexDirectionRule();
}

void CData::SelectPresetByIndex(std::uint32_t index) {
  std::uint32_t presets = 0;
  GetCountA(&presets);
  if (index < presets) {
    SelectPrintSetting(static_cast<std::uint16_t>(index));
  } else {
    ApplyUcfRecord(index - presets);
  }
}

int CData::GetLinkedUcfName(char16_t* name256) {
  if (name256 == nullptr || !CUcf::EnsureLoaded()) return 0;
  const std::uint32_t link = Fields()->f956;
  for (std::uint32_t i = 0; i < SettingsInUse(); ++i) {
    std::uint32_t id = 0;
    if (GetRecordValue2248(i, &id) && id == link) return GetSettingName(i, name256, 256);
  }
  return 0;
}

void CData::CheckUcfLinkUnchanged() {
  if (Get452() != 2 || !CUcf::EnsureLoaded()) return;
  const std::uint32_t link = Fields()->f956;
  for (std::uint32_t i = 0; i < SettingsInUse(); ++i) {
    std::uint32_t id = 0;
    if (!GetRecordValue2248(i, &id) || id != link) continue;
    std::vector<std::uint8_t> stored(kDevModeSize, 0);
    if (!GetSettingDevmode(i, stored.data(), kDevModeSize)) return;
    CDevMode s(stored.data());
    const bool same = s.GetDmOrientation() == GetDmOrientation() && s.GetDmPaperSize() == GetDmPaperSize() &&
                      s.GetDmPaperLength() == GetDmPaperLength() && s.GetDmPaperWidth() == GetDmPaperWidth() &&
                      s.GetDmCopies() == GetDmCopies() && s.GetDmDefaultSource() == GetDmDefaultSource() &&
                      s.GetDmColor() == GetDmColor() && s.GetDmDuplex() == GetDmDuplex() &&
                      s.GetDmCollate() == GetDmCollate() && s.GetDmICMMethod() == GetDmICMMethod() &&
                      s.GetDmICMIntent() == GetDmICMIntent() && s.GetDmDitherType() == GetDmDitherType();
    if (!same) Set452(5);
    return;
  }
}

// ---- User papers in the stored named settings ----

bool CData::UserPaperAt(std::uint32_t index, std::int32_t* id, std::int32_t size[2], bool* inch) {
  std::int32_t unit = 0;
  if (!CUcf::GetPaperId(index, id) || !CUcf::GetPaperSize(index, size, 8) || !CUcf::GetPaperUnit(index, &unit))
    return false;
  *inch = unit != 1;
  return true;
}

std::int32_t CData::UserSizeFallbackIndex() {
  std::uint16_t index = 0;
  if (FindModelPaper(3, kUserSize, &index)) return index;
  const std::uint32_t papers = ModelPaperCount();
  return papers > 0 ? static_cast<std::int32_t>(papers - 1) : 0;
}

template <typename Step>
void CData::ForEachStoredSetting(Step&& step) {
  std::uint32_t count = 0;
  if (!CUcf::GetSettingCount(&count)) return;
  // A borrow already in progress, or no memory for one: the setting is
  // left as it is rather than changed through the working record.
  std::vector<std::uint8_t> settings(kDevModeSize, 0);
  for (std::uint32_t i = 0; i < SettingsInUse(); ++i) {
    if (!GetSettingDevmode(i, settings.data(), kDevModeSize)) continue;
    if (IsRecordBorrowed() || !BorrowRecord(settings.data())) continue;
    const bool store = step(i);
    RestoreRecord(settings.data());
    if (store) SetSettingDevmode(i, settings.data(), kDevModeSize);
  }
}

void CData::UpdateRecordsForUserPaper(std::int32_t paper_id) {
  std::uint16_t paper = 0;
  if (!FindUserPaper(3, paper_id, &paper)) return;
  std::int32_t id = 0, size[2] = {0, 0};
  bool inch = false;
  if (!UserPaperAt(paper, &id, size, &inch)) return;
  const std::int32_t fallback = UserSizeFallbackIndex();
  bool class_ab = false;
  ForEachStoredSetting([&](std::uint32_t) {
    if (GetDmPaperSize() != paper_id && GetDmOutputPaper() != static_cast<std::uint32_t>(paper_id)) return false;
    if (IsClassABSourceIndex(static_cast<std::uint32_t>(GetDmSourceIndex() < 0 ? 0 : GetDmSourceIndex())))
      class_ab = true;
    const std::int32_t default_paper = DefaultPaperIdForSource();
    const auto take_size = [&](bool found) {
      if (!found) {
        SetDmPaperSize(kUserSize);
        SetDmPaperIndex(fallback);
      }
      SetDmUserPaperSize(size[0], size[1]);
      SetDmUserPaperUnit(inch ? 2 : 1);
      SetPaperIndex(static_cast<std::int16_t>(GetDmPaperIndex()));
    };
    std::uint16_t index = 0;
    if (TestBitsDmScalingFlags(1)) {
      if (GetDmPaperSize() == paper_id) {
        const bool found = FindUserPaper(1, paper_id, &index) != 0;
        if (!found && class_ab) {
          SetPaperSize(static_cast<std::int16_t>(default_paper));
        } else {
          take_size(found);
        }
      }
      if (GetDmOutputPaper() == static_cast<std::uint32_t>(paper_id)) {
        const bool found = FindUserPaper(2, paper_id, &index) != 0;
        if (!found && class_ab) {
          SetOutputPaper(static_cast<std::uint16_t>(default_paper));
        } else {
          if (!found) SetDmOutputPaper(kUserSize);
          SetDmUserPaperSize(size[0], size[1]);
          SetDmUserPaperUnit(inch ? 2 : 1);
          SetOutputPaper(static_cast<std::uint16_t>(GetDmOutputPaper()));
        }
      }
    } else {
      const bool found = FindUserPaper(0, GetDmPaperSize(), &index) != 0;
      if (!found && class_ab) {
        SetPaperSize(static_cast<std::int16_t>(default_paper));
      } else {
        take_size(found);
      }
      SetDmOutputPaper(static_cast<std::uint32_t>(GetDmPaperSize()));
    }
    return true;
  });
  CUcf::Save(1);
}

void CData::ReplaceUserPaperInRecords(std::uint32_t paper_index) {
  std::int32_t id = 0, size[2] = {0, 0};
  bool inch = false;
  if (!UserPaperAt(paper_index, &id, size, &inch)) return;
  const std::int32_t fallback = UserSizeFallbackIndex();
  ForEachStoredSetting([&](std::uint32_t) {
    const bool document = GetDmPaperSize() == id;
    const bool output = GetDmOutputPaper() == static_cast<std::uint32_t>(id);
    if (!document && !output) return false;
    const bool user_size = GetDmPaperSize() == kUserSize || GetDmOutputPaper() == kUserSize;
    const bool class_ab =
        IsClassABSourceIndex(static_cast<std::uint32_t>(GetDmSourceIndex() < 0 ? 0 : GetDmSourceIndex())) != 0;
    const std::int32_t default_paper = DefaultPaperIdForSource();
    if (document) {
      if (class_ab || user_size) {
        SetPaperSize(static_cast<std::int16_t>(default_paper));
      } else {
        SetDmPaperSize(kUserSize);
        SetDmPaperIndex(fallback);
        SetDmUserPaperSize(size[0], size[1]);
        SetDmUserPaperUnit(inch ? 2 : 1);
      }
    }
    if (output) {
      if (class_ab || user_size) {
        SetOutputPaper(static_cast<std::uint16_t>(default_paper));
      } else {
        SetDmOutputPaper(kUserSize);
        SetDmUserPaperSize(size[0], size[1]);
        SetDmUserPaperUnit(inch ? 2 : 1);
      }
    }
    return true;
  });
}

int CData::DeleteUserPaper(std::int32_t paper_id) {
  if (!CUcf::EnsureLoaded()) return 0;
  int existed = 0;
  for (std::uint32_t i = 0; i < PapersInUse(); ++i) {
    std::int32_t id = 0;
    if (CUcf::GetPaperId(i, &id) && id == paper_id) {
      ReplaceUserPaperInRecords(i);
      existed = 1;
      break;
    }
  }
  CUcf::RemovePaperById(paper_id);
  const std::uint32_t model = ModelPaperCount();
  ForEachStoredSetting([&](std::uint32_t) {
    if (GetDmPaperIndex() < 0 || static_cast<std::uint32_t>(GetDmPaperIndex()) < model) return false;
    std::uint16_t index = 0;
    if (!FindUserPaper(2, GetDmPaperSize(), &index)) return false;
    const auto new_index = static_cast<std::int32_t>(model + index);
    if (new_index == GetDmPaperIndex()) return false;
    SetDmPaperIndex(new_index);
    return true;
  });
  CUcf::Save(1);
  return existed;
}
