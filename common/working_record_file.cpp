/*
 * Keeps a printer's counters and its ring of fatal errors in memory and in an ini file. Load fills
 * the memory from one snapshot of the file, and GetError maps an age-ordered index onto the ring.
 * In the writing class Initialize must run first, since the other writers refuse an empty path.
 * Adding an error or clearing the history writes the file before changing the members, so a failed
 * write leaves the history in memory as it was. m_nLatest ties both sides together: it is the
 * section number, counted from 1, of the newest entry.
 */
#include "common/working_record_file.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "common/errors.h"
#include "common/file_utility.h"
#include "platform/number_text.h"
#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr const char16_t* kBase = u"Base";
constexpr const char16_t* kCounter = u"Counter";

// Section numbers count from 1 and are padded to four digits: entry 7 is "Error0007", and the last
// place of a full ring is "Error5000".
std::u16string ErrorSection(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "Error%04d", number);
  return ToUtf16(name);
}

std::u16string Decimal(long long v) { return ToUtf16(std::to_string(v)); }

// The leading decimal number of a value (0 when none), at T's nearest limit
// when beyond it; 0 when absent.
template <typename T>
T Number(const ProfileSnapshot& file, std::u16string_view section, const char16_t* key) {
  const std::optional<std::u16string> text = file.Get(section, key);
  return text ? LeadingInteger<T>(*text) : T{0};
}

std::uint32_t Counter(const ProfileSnapshot& file, const char16_t* key) {
  return Number<std::uint32_t>(file, kCounter, key);
}

// Any unexpected failure of the record file is a read/write failure.
template <typename F>
int Guarded(F&& f) noexcept {
  return ZelGuard(std::forward<F>(f), ZELERROR_READ_FILE);
}

// The keys must match those Load reads. Initialize, SetCounters and ClearErrorHistory share this
// list, so a new counter has to be added here and in Load.
std::vector<ProfileEntry> CounterEntries(const WorkingCounters& c) {
  return {{kCounter, u"TotalPrintCount", Decimal(c.nTotalPrintCount)},
          {kCounter, u"PrintCount", Decimal(c.nPrintCount)},
          {kCounter, u"HeadCleaningCount", Decimal(c.nHeadCleaningCount)}};
}

}  // namespace

CZELWorkingRecordFile::~CZELWorkingRecordFile() = default;

// Entries are appended to m_history, which is not emptied first, so this is meant for an object
// that holds no history yet.
int CZELWorkingRecordFile::Load(const char16_t* path) {
  return Guarded([&]() -> int {
    ZEL_CHECK(path != nullptr, ZELERROR_READ_FILE);
    const std::filesystem::path file = PathFromU16(path);
    std::error_code ec;
    ZEL_CHECK(std::filesystem::exists(file, ec), ZELERROR_READ_FILE);
    ProfileSnapshot snap;  // one consistent state of the file
    ZEL_CHECK(snap.Load(file), ZELERROR_READ_FILE);

    m_counters.nTotalPrintCount = Counter(snap, u"TotalPrintCount");
    m_counters.nPrintCount = Counter(snap, u"PrintCount");
    m_counters.nHeadCleaningCount = Counter(snap, u"HeadCleaningCount");
    std::int32_t count = Number<std::int32_t>(snap, kBase, u"Count");
    // The count is brought into 0 to 5000 before it sizes the vector and drives the loop: -3
    // becomes 0 and 7000 becomes 5000.
    if (count < 0) count = 0;
    if (count > kWorkingRecordMaxErrors) count = kWorkingRecordMaxErrors;
    m_nLatest = Number<std::int32_t>(snap, kBase, u"Latest");

    m_history.reserve(m_history.size() + static_cast<std::size_t>(count));
    // Section i lands at index i - 1. A section that is missing still adds an entry, with zeros
    // and an empty code, so the positions stay aligned with the section numbers.
    for (int i = 1; i <= count; ++i) {
      const std::u16string section = ErrorSection(i);
      WorkingErrorRecord e;
      e.nErrorNo = Number<std::int32_t>(snap, section, u"ErrorNo");
      U16Copy(e.szFatalErrorCode, kFatalErrorCodeChars, snap.Get(section, u"FatalErrorCode").value_or(u""));
      // All 64 bits are stored; an old file's signed 32-bit value reads the
      // same way (sign-extended).
      e.tTime = Number<std::int64_t>(snap, section, u"Time");
      m_history.push_back(e);
    }
    return ZELERROR_NO_ERROR;
  });
}

int CZELWorkingRecordFile::GetErrorCount() { return static_cast<int>(m_history.size()); }

// While the ring is filling, Latest equals the count and index 0 maps to place 0. In a full ring
// with Latest 1, place 0 holds the newest entry: index 0 gives place 1, the oldest, and index 4999
// gives 5000 % 5000 = 0. Adding n before the last remainder brings a negative Latest back into
// range, and the 64-bit sum cannot overflow.
int CZELWorkingRecordFile::GetError(int index, WorkingErrorRecord& out) {
  const int n = static_cast<int>(m_history.size());
  if (n == 0 || index < 0 || index >= n) return ZELERROR_PARAMETER;
  // Latest from the file may be anything; keep the position inside the ring.
  const long long pos = ((static_cast<long long>(index) + m_nLatest) % n + n) % n;
  out = m_history[static_cast<std::size_t>(pos)];
  return ZELERROR_NO_ERROR;
}

int CZELWorkingRecordFile::GetCounters(WorkingCounters& out) {
  out = m_counters;
  return ZELERROR_NO_ERROR;
}

CWorkingRecordFile::~CWorkingRecordFile() = default;

int CWorkingRecordFile::Initialize(const char16_t* path) {
  return Guarded([&]() -> int {
    ZEL_CHECK(path != nullptr, ZELERROR_PARAMETER);
    // The path is kept because each later write names the file through it.
    m_path = path;
    std::error_code ec;
    if (std::filesystem::exists(PathFromU16(m_path), ec)) {
      const int nErrCode = Load(m_path.c_str());
      if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", nErrCode);
      return nErrCode;
    }
    ZEL_CHECK_OK(CZELFileUtility().CreateFolders(m_path.c_str()));
    // Written with true, the file holds just these entries; the updates below pass false to change
    // single keys and keep the rest.
    std::vector<ProfileEntry> entries = {{kBase, u"Count", u"0"}, {kBase, u"Latest", u"0"}};
    for (auto& e : CounterEntries(WorkingCounters{})) entries.push_back(std::move(e));
    ZEL_CHECK(ProfileWriteEntries(PathFromU16(m_path), entries, true), ZELERROR_READ_FILE);
    return ZELERROR_NO_ERROR;
  });
}

int CWorkingRecordFile::AddErrorRecord(const WorkingErrorRecord& entry) {
  return Guarded([&]() -> int {
    ZEL_CHECK(!m_path.empty(), ZELERROR_READ_FILE);
    WorkingErrorRecord e = entry;
    // At most 15 characters are taken from the caller's field, so a code that fills all 16 without
    // a terminator is still stored with one.
    U16Copy(e.szFatalErrorCode, kFatalErrorCodeChars, U16Field(entry.szFatalErrorCode, kFatalErrorCodeChars - 1));
    ZEL_CHECK(ProfileCanHold(U16Field(e.szFatalErrorCode, kFatalErrorCodeChars)), ZELERROR_PARAMETER);

    const int nCount = static_cast<int>(m_history.size());
    int nErrorIndex = nCount;  // append
    // While there is room the new entry takes the next section: with 3 entries and Latest 3 it
    // goes to index 3 and "Error0004".
    std::int32_t latest = m_nLatest + 1;
    if (nCount >= kWorkingRecordMaxErrors) {
      // In a full ring the oldest entry is overwritten. Latest 5000 gives index 0 and the new
      // Latest 1, so "Error0001" is reused; Latest 1 then gives index 1 and "Error0002". A
      // negative Latest from the file gives a negative remainder, which the next test catches.
      nErrorIndex = m_nLatest % kWorkingRecordMaxErrors;
      if (nErrorIndex < 0 || nErrorIndex >= nCount) {
        ZEL_TRACE_CHECK("nErrorIndex < nCount", ZELERROR_MEMORY);
        return ZELERROR_MEMORY;
      }
      latest = nErrorIndex + 1;
    }
    // The count grows on an append and stays the same when an entry is replaced.
    const int newCount = nErrorIndex == nCount ? nCount + 1 : nCount;
    const std::u16string section = ErrorSection(latest);
    const std::vector<ProfileEntry> entries = {
        {kBase, u"Count", Decimal(newCount)},
        {kBase, u"Latest", Decimal(latest)},
        {section, u"ErrorNo", Decimal(e.nErrorNo)},
        {section, u"FatalErrorCode", U16Field(e.szFatalErrorCode, kFatalErrorCodeChars)},
        {section, u"Time", Decimal(e.tTime)},
    };
    // One atomic write: the entry and the ring position arrive together.
    ZEL_CHECK(ProfileWriteEntries(PathFromU16(m_path), entries, false), ZELERROR_READ_FILE);
    // Memory follows once the file has been written, so the two do not part when the write fails.
    if (nErrorIndex == nCount)
      m_history.push_back(e);
    else
      m_history[static_cast<std::size_t>(nErrorIndex)] = e;
    m_nLatest = latest;
    return ZELERROR_NO_ERROR;
  });
}

int CWorkingRecordFile::SetCounters(const WorkingCounters& counters) {
  return Guarded([&]() -> int {
    ZEL_CHECK(!m_path.empty(), ZELERROR_READ_FILE);
    m_counters = counters;
    ZEL_CHECK(ProfileWriteEntries(PathFromU16(m_path), CounterEntries(counters), false), ZELERROR_READ_FILE);
    return ZELERROR_NO_ERROR;
  });
}

int CWorkingRecordFile::ClearErrorHistory() {
  return Guarded([&]() -> int {
    ZEL_CHECK(!m_path.empty(), ZELERROR_READ_FILE);
    // The file is made anew in one step: Count 0, no Latest, the counters.
    std::vector<ProfileEntry> entries = {{kBase, u"Count", u"0"}};
    for (auto& e : CounterEntries(m_counters)) entries.push_back(std::move(e));
    ZEL_CHECK_OK(CZELFileUtility().CreateFolders(m_path.c_str()));
    ZEL_CHECK(ProfileWriteEntries(PathFromU16(m_path), entries, true), ZELERROR_READ_FILE);
    m_history.clear();
    m_nLatest = 0;
    return ZELERROR_NO_ERROR;
  });
}
