#include "station/status_save_file.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/errors.h"
#include "common/file_utility.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/atomic_file.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "station/client_types.h"
#include "station/status_bytes.h"

using namespace zel;
namespace fs = std::filesystem;

namespace {

constexpr int kRecordSize = 496;
constexpr char16_t kListSection[] = u"PRN_LIST";
constexpr char16_t kCountKey[] = u"PrinterNum";
constexpr int kNewFileMissing = -1012;

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

using statusbytes::Get;

// A fixed UTF-16 field up to its first NUL.
std::u16string Field(const std::uint8_t* p, std::size_t at, std::size_t chars) {
  std::u16string out;
  for (std::size_t i = 0; i < chars; ++i) {
    const auto c = Get<char16_t>(p, at + i * 2);
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

std::u16string Decimal(long long v) { return ToUtf16(std::to_string(v)); }

int WriteSection(CZELFileUtility& file, int index, const std::uint8_t* r) {
  const std::u16string section = Decimal(index);
  const bool has_pc = r[366] != 0;
  int rc = file.WriteInt(section.c_str(), u"PrinterID", Get<std::int32_t>(r, 0));
  if (rc == ZELERROR_NO_ERROR) rc = file.WriteString(section.c_str(), u"PrinterName", Field(r, 36, 64).c_str());
  if (rc == ZELERROR_NO_ERROR) rc = file.WriteInt(section.c_str(), u"ModelType", Get<std::int32_t>(r, 164));
  if (rc == ZELERROR_NO_ERROR) rc = file.WriteString(section.c_str(), u"ModelName", Field(r, 168, 64).c_str());
  if (rc == ZELERROR_NO_ERROR) rc = file.WriteString(section.c_str(), u"IPAddress", Field(r, 296, 32).c_str());
  if (rc == ZELERROR_NO_ERROR) rc = file.WriteString(section.c_str(), u"SerialNo", Field(r, 4, 16).c_str());
  if (rc == ZELERROR_NO_ERROR) rc = file.WriteInt(section.c_str(), u"HasControlPC", has_pc ? 1 : 0);
  if (rc == ZELERROR_NO_ERROR && !has_pc)
    rc = file.WriteString(section.c_str(), u"Port", Field(r, 368, 64).c_str());
  for (int i = 0; i < 6 && rc == ZELERROR_NO_ERROR; ++i) {
    const std::u16string key = u"MACAddress" + Decimal(i);
    rc = file.WriteInt(section.c_str(), key.c_str(), r[360 + i]);
  }
  return rc;
}

void PutText(std::uint8_t* r, std::size_t at, const char16_t* text, std::size_t chars) {
  const std::size_t n = std::min(U16Len(text, chars), chars - 1);
  std::memcpy(r + at, text, n * 2);
}

int ReadSection(CZELFileUtility& file, int index, std::uint8_t* r) {
  const std::u16string section = Decimal(index);
  const char16_t* s = section.c_str();
  std::memset(r, 0, kRecordSize);
  int id = 0;
  int rc = file.GetInt(s, u"PrinterID", 0, id);
  if (rc != ZELERROR_NO_ERROR) return rc;
  if (id == 0) return Fail("out_stInfo.nPrinterID != 0", ZELERROR_READ_FILE);
  std::memcpy(r, &id, 4);
  char16_t text[64] = {};
  if ((rc = file.GetString(s, u"PrinterName", u"", text, 64)) != ZELERROR_NO_ERROR) return rc;
  PutText(r, 36, text, 64);
  int model = 0;
  if ((rc = file.GetInt(s, u"ModelType", INT_MAX, model)) != ZELERROR_NO_ERROR) return rc;
  if (model == INT_MAX) return Fail("out_stInfo.nModelType != INT_MAX", ZELERROR_READ_FILE);
  std::memcpy(r + 164, &model, 4);
  if ((rc = file.GetString(s, u"ModelName", u"", text, 64)) != ZELERROR_NO_ERROR) return rc;
  PutText(r, 168, text, 64);
  if ((rc = file.GetString(s, u"IPAddress", u"", text, 32)) != ZELERROR_NO_ERROR) return rc;
  PutText(r, 296, text, 32);
  if ((rc = file.GetString(s, u"SerialNo", u"", text, 16)) != ZELERROR_NO_ERROR) return rc;
  PutText(r, 4, text, 16);
  int has_pc = 0;
  if ((rc = file.GetInt(s, u"HasControlPC", 0, has_pc)) != ZELERROR_NO_ERROR) return rc;
  r[366] = has_pc != 0 ? 1 : 0;
  if (!has_pc) {
    if ((rc = file.GetString(s, u"Port", u"", text, 64)) != ZELERROR_NO_ERROR) return rc;
    PutText(r, 368, text, 64);
  }
  for (int i = 0; i < 6; ++i) {
    const std::u16string key = u"MACAddress" + Decimal(i);
    int b = 0;
    if ((rc = file.GetInt(s, key.c_str(), 0, b)) != ZELERROR_NO_ERROR) return rc;
    r[360 + i] = static_cast<std::uint8_t>(b);
  }
  return ZELERROR_NO_ERROR;
}

}  // namespace

CZELStatusSerializationWin::CZELStatusSerializationWin(const char16_t* path) : path_(path ? path : u"") {}

std::unique_ptr<CZELStatusSerializationIF> CreateStatusSerializer(const char16_t* path) {
  try {
    return std::make_unique<CZELStatusSerializationWin>(path);
  } catch (...) {
    return nullptr;
  }
}

int CZELStatusSerializationWin::Save(const CZELVariant* list) {
  return ZelGuard([&]() -> int {
    if (!list || list->GetTag() != ZELTag_StatusModule_SerializedPrinterInfo ||
        (list->GetDataCount() > 0 && list->GetDataSize() != kRecordSize))
      return Fail("eTag == ZELTag_StatusModule_SerializedPrinterInfo", ZELERROR_PARAMETER);
    const int n = list->GetDataCount();
    if (n < 0) return Fail("0 <= nCount", ZELERROR_PRINTER_UNREGISTERED);
    const std::u16string saved = path_ + u".save";
    CZELFileUtility file;
    int rc = file.ZEL_SetFilePath(saved.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    const auto* data = static_cast<const std::uint8_t*>(list->GetData());
    for (int i = 0; i < n; ++i) {
      rc = WriteSection(file, i + 1, data + static_cast<std::size_t>(i) * kRecordSize);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }
    rc = file.WriteInt(kListSection, kCountKey, n);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    return ReplaceWithSavedFile(path_);
  });
}

int CZELStatusSerializationWin::Load(CZELVariant* out) {
  if (!out) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    CZELFileUtility file;
    int rc = file.ZEL_SetFilePath(path_.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    if (rc != ZELERROR_NO_ERROR) return rc;
    int n = 0;
    if ((rc = file.GetInt(kListSection, kCountKey, 0, n)) != ZELERROR_NO_ERROR) return rc;
    if (n < 0) return Fail("0 <= nCount", ZELERROR_READ_FILE);
    if (n == 0) {
      out->Clear();
      return ZELERROR_NO_ERROR;
    }
    std::vector<std::uint8_t> all(static_cast<std::size_t>(n) * kRecordSize);
    for (int i = 0; i < n; ++i) {
      rc = ReadSection(file, i + 1, all.data() + static_cast<std::size_t>(i) * kRecordSize);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    out->Clear();
    return out->Set(ZELTag_StatusModule_SerializedPrinterInfo, kRecordSize, n, all.data());
  });
}

int CZELStatusSerializationWin::Append(const std::uint8_t* record) {
  if (!record) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    std::error_code ec;
    CZELFileUtility file;
    int rc = ZELERROR_NO_ERROR;
    if (!fs::exists(PathFromU16(path_), ec)) {
      rc = file.ZEL_SetFilePath(path_.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    rc = file.ZEL_SetFilePath(path_.c_str(), ZEL_FILE_READWRITEMODE, ZEL_FILE_OPTION_NONE);
    if (rc != ZELERROR_NO_ERROR) return rc;
    int n = 0;
    if ((rc = file.GetInt(kListSection, kCountKey, 0, n)) != ZELERROR_NO_ERROR) return rc;
    if (n < 0) return Fail("0 <= nCount", ZELERROR_READ_FILE);
    if ((rc = WriteSection(file, n + 1, record)) != ZELERROR_NO_ERROR) return rc;
    return file.WriteInt(kListSection, kCountKey, n + 1);
  });
}

int ReplaceWithSavedFile(const std::u16string& path) {
  const fs::path target = PathFromU16(path);
  fs::path source = target;
  source += ".save";
  try {
    if (!fs::exists(source)) {
      ZEL_TRACE_WORD("boost::filesystem::exists(oSrcPath)", "bail");
      TraceFormatW(1024, L"New \"%s\" not exist", ToUtf8(std::u16string_view(path)).c_str());
      return kNewFileMissing;
    }
    // One rename over the old file: a crash leaves the old list or the new
    // one, never neither.
    if (!ReplaceFileAtomic(source, target)) {
      const std::error_code ec(errno, std::generic_category());
      throw fs::filesystem_error("cannot replace the printer list", source, target, ec);
    }
  } catch (const fs::filesystem_error& e) {
    TraceFormatA(1024, "%s ZELStatusUtilityCommon: %s\n", "[ZEL]", e.what());
    return ZELERROR_UNKNOWN;
  } catch (...) {
    TraceFormatW(512, L"Fatal error occured.");
    return ZELERROR_UNKNOWN;
  }
  return ZELERROR_NO_ERROR;
}
