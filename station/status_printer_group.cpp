/*
 * Keeps the printers in three maps that share their managers: known_ for those created from a
 * record, registered_ for those in use by clients, and saved_ for those the list file is to hold.
 * Init fills all three from the file; later CreatePrinters adds to known_, and RegisterPrinter
 * takes a known printer into the other two. UnregisterPrinter removes a printer at once, or during
 * a utilization period queues it for QuitUtilization. Methods that change several of these take
 * their mutexes together in one scoped_lock. The private helpers lock none of them, so their
 * callers must.
 */
#include "station/status_printer_group.h"

#include <cstring>
#include <filesystem>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "station/client_types.h"
#include "station/printer_status_model.h"
#include "station/status_bytes.h"
#include "station/status_printer_manager.h"
#include "station/status_save_file.h"

using namespace zel;
namespace fs = std::filesystem;

namespace {

constexpr int kDataPrinterList = 6;
constexpr int kSerialized = statusrec::kSerializedSize;

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

using statusbytes::Get;
using statusbytes::SameText;

// The fields of two serialized records that a save compares.
bool SameRecord(const std::uint8_t* a, const std::uint8_t* b) {
  // Offsets are in bytes and text lengths in 16-bit characters: the text at 4 with 16 characters
  // ends at 36, where the next one starts. The ID at offset 0 is left out because IsSameSaveList
  // has already matched it.
  return SameText(a + 4, b + 4, 16) && SameText(a + 36, b + 36, 64) && SameText(a + 168, b + 168, 64) &&
         SameText(a + 296, b + 296, 32) && SameText(a + 368, b + 368, 64) &&
         Get<std::int32_t>(a, 164) == Get<std::int32_t>(b, 164) && std::memcmp(a + 360, b + 360, 6) == 0 &&
         a[366] == b[366];
}

}  // namespace

CZELStatusPrinterManagerGroup::CZELStatusPrinterManagerGroup(std::u16string path) : path_(std::move(path)) {}

CZELStatusPrinterManagerGroup::~CZELStatusPrinterManagerGroup() { DeleteMember(); }

// A path given to the constructor takes precedence over the installation's. An empty result means
// failure, which CreateSerializer turns into a null serializer.
std::u16string CZELStatusPrinterManagerGroup::GetPrinterListPath() {
  if (!path_.empty()) return path_;
  char16_t path[kZELPathChars] = {};
  const int rc = ZELUtilGetAppDataPath(kDataPrinterList, path);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
    return {};
  }
  return path;
}

std::unique_ptr<CZELStatusSerializationIF> CZELStatusPrinterManagerGroup::CreateSerializer() {
  const std::u16string path = GetPrinterListPath();
  if (path.empty()) return nullptr;
  auto serializer = CreateStatusSerializer(path.c_str());
  if (!serializer) ZEL_TRACE_WORD("pSerialization != NULL", "bail");
  return serializer;
}

int CZELStatusPrinterManagerGroup::Init() {
  ZEL_TRACE_IN("CZELStatusPrinterManagerGroup::Init");
  return ZelGuard([&]() -> int {
    if (!last_saved_) last_saved_ = std::make_unique<CZELVariant>();
    {
      // This lock is released before the four below are taken. UnregisterPrinter takes
      // utilization_mutex_ while it holds those four, so holding it across them here would reverse
      // the order and could deadlock.
      std::lock_guard lk(utilization_mutex_);
      utilization_ = 0;
    }
    std::scoped_lock lk(pending_mutex_, saved_mutex_, registered_mutex_, known_mutex_);
    // Lets DeleteMember work again after an earlier one, so a group can be initialised anew.
    deleted_ = false;
    known_.clear();
    pending_.clear();
    saved_.clear();
    registered_.clear();
    // Runs with known_mutex_ held, which is why loading goes through CreateNewPrinter.
    // CreatePrinters would lock the same mutex a second time.
    const int rc = LoadSavedPrinters();
    if (rc != ZELERROR_NO_ERROR) return rc;
    // Loading fills known_ only. Each printer from the file starts out registered and saved as
    // well, and the three maps then point to the same managers.
    registered_ = known_;
    saved_ = registered_;
    return ZELERROR_NO_ERROR;
  });
}

int CZELStatusPrinterManagerGroup::LoadSavedPrinters() {
  auto serializer = CreateSerializer();
  if (!serializer) return Fail("pSerialization != NULL", ZELERROR_STATE);
  CZELVariant loaded;
  if (serializer->Load(&loaded) != ZELERROR_NO_ERROR) {
    // A list that cannot be read is kept aside, so that the next save does
    // not overwrite the printers it holds.
    const fs::path file = PathFromU16(GetPrinterListPath());
    std::error_code ec;
    // A missing file also ends up here, as on a first start, and needs no copy. Either way the
    // result is success, so the group starts with no printers.
    if (fs::exists(file, ec)) {
      char16_t uuid[40] = {};
      ZELUtilCreateUuidString(uuid, 37);
      fs::path aside = file;
      // The UUID is added to the full file name, so the copy stays in the same directory and
      // earlier copies are not replaced. The buffer length of 37 is 36 characters and the
      // terminator.
      aside += "." + ToUtf8(uuid);
      fs::rename(file, aside, ec);
      TraceFormatW(1024, L"printer list unreadable, kept as %s (%d)", aside.string().c_str(), ec.value());
    }
    return ZELERROR_NO_ERROR;
  }
  if (loaded.GetDataCount() == 0) return ZELERROR_NO_ERROR;
  const auto* data = static_cast<const std::uint8_t*>(loaded.GetData());
  for (int i = 0; i < loaded.GetDataCount(); ++i) {
    CZELVariant one;
    int rc = one.Set(ZELTag_StatusModule_SerializedPrinterInfo, kSerialized, 1,
                     data + static_cast<std::size_t>(i) * kSerialized);
    if (rc == ZELERROR_NO_ERROR) rc = CreateNewPrinter(&one);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  // The checks start after the whole list has been created, so a record that fails above ends the
  // load before any check runs.
  const int rc = StartReachableChecks();
  if (rc != ZELERROR_NO_ERROR) return rc;
  *last_saved_ = loaded;
  return ZELERROR_NO_ERROR;
}

int CZELStatusPrinterManagerGroup::StartReachableChecks() {
  for (auto& [id, manager] : known_) {
    const int rc = manager->StartReachableCheck();
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  return ZELERROR_NO_ERROR;
}

int CZELStatusPrinterManagerGroup::CreatePrinters(const CZELVariant* variant) {
  return ZelGuard([&]() -> int {
    if (!variant) return Fail("in_pVariant != NULL", ZELERROR_PARAMETER);
    // Held for the whole batch, so lookups see either none or all of the printers it adds. When a
    // record fails, those created before it stay known.
    std::lock_guard lk(known_mutex_);
    const int count = variant->GetDataCount();
    if (count < 0) return Fail("0 <= nCount", ZELERROR_PARAMETER);
    // A single record is passed on as it is. A count of 0 also goes this way, and CreateNewPrinter
    // answers a variant without data with success.
    if (count <= 1) return CreateNewPrinter(variant);
    const auto* data = static_cast<const std::uint8_t*>(variant->GetData());
    const int size = variant->GetDataSize();
    for (int i = 0; i < count; ++i) {
      CZELVariant one;
      if (one.Set(variant->GetTag(), size, 1, data + static_cast<std::size_t>(i) * size) != ZELERROR_NO_ERROR)
        return Fail("pSingleVariant != NULL", ZELERROR_MEMORY);
      const int rc = CreateNewPrinter(&one);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    return ZELERROR_NO_ERROR;
  });
}

// Creates the manager for one record, or initialises an existing one again. The caller holds
// known_mutex_. The tag decides where the printer ID lies and how many bytes must be there before
// it is read.
int CZELStatusPrinterManagerGroup::CreateNewPrinter(const CZELVariant* variant) {
  const void* data = variant->GetData();
  if (!data) {
    ZEL_TRACE_WORD("pData != NULL", "bail");
    return ZELERROR_NO_ERROR;
  }
  const std::size_t bytes = static_cast<std::size_t>(variant->GetDataSize());
  std::int32_t id = 0;
  std::uint32_t local_ip = 0;
  switch (variant->GetTag()) {
    case ZELTag_PrinterStatus_ALL:
      if (bytes < static_cast<std::size_t>(statusrec::kSize)) return ZELERROR_PARAMETER;
      id = Get<std::int32_t>(data, statusrec::kPrinterInfoAt);
      break;
    case ZELTag_StatusModule_PrinterCreationInfo:
      // This record is a full status followed by four more bytes, the local IP address, so the
      // minimum is kSize + 4.
      if (bytes < static_cast<std::size_t>(statusrec::kSize) + 4) return ZELERROR_PARAMETER;
      id = Get<std::int32_t>(data, statusrec::kPrinterInfoAt);
      local_ip = Get<std::uint32_t>(data, statusrec::kSize);
      break;
    case ZELTag_PrinterStatus_PrinterInfo:
    case ZELTag_StatusModule_SerializedPrinterInfo:
      if (bytes < 4) return ZELERROR_PARAMETER;
      id = Get<std::int32_t>(data, 0);
      break;
    default:
      return ZELERROR_NO_UNIT;
  }
  TraceFormatW(512, L"CZELStatusPrinterManagerGroup::CreateNewPrinter in: ID %d", id);
  Manager manager;
  auto it = known_.find(id);
  if (it != known_.end()) {
    // A known printer keeps its manager untouched while this PC is registered at its control PC.
    // Otherwise the same manager object is initialised with the new record, so holders of the
    // shared pointer see the new data.
    if (CZELStatusPrinterManager::IsClientRegistered(it->second->GetCtrlPCIP())) return ZELERROR_NO_ERROR;
    manager = it->second;
  } else {
    manager = std::make_shared<CZELStatusPrinterManager>();
    if (!known_.emplace(id, manager).second) return Fail("bResult", ZELERROR_STATE);
  }
  // The manager is already in known_ at this point, so a failing Init has to take the entry out
  // again.
  const int rc = manager->Init(variant);
  if (rc != ZELERROR_NO_ERROR) {
    known_.erase(id);
    return rc;
  }
  if (local_ip != 0) manager->SetLocalIP(local_ip);
  return ZELERROR_NO_ERROR;
}

// Appends one printer to the file instead of rewriting the list. The same record is added to
// last_saved_, so that it keeps matching the file and the next unforced save finds no difference.
// The tag set on the variant tells GetStatusByTag which record to fill in.
int CZELStatusPrinterManagerGroup::AddSavedPrinter(const Manager& manager) {
  CZELVariant record;
  record.SetTag(ZELTag_StatusModule_SerializedPrinterInfo);
  int rc = manager->GetStatusByTag(&record);
  if (rc != ZELERROR_NO_ERROR) return rc;
  if (!record.GetData()) return Fail("pStInfo != NULL", ZELERROR_MEMORY);
  auto serializer = CreateSerializer();
  if (!serializer) return Fail("pSerialization != NULL", ZELERROR_STATE);
  rc = serializer->Append(static_cast<const std::uint8_t*>(record.GetData()));
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  if (!last_saved_) last_saved_ = std::make_unique<CZELVariant>();
  return last_saved_->Add(ZELTag_StatusModule_SerializedPrinterInfo, kSerialized, 1, record.GetData());
}

int CZELStatusPrinterManagerGroup::RegisterPrinter(std::int32_t printer) {
  TraceFormatW(512, L"CZELStatusPrinterManagerGroup::RegisterPrinter in: ID %d", printer);
  return ZelGuard([&]() -> int {
    // Looked up before the locks below are taken; the shared pointer keeps the manager alive even
    // if the printer is removed in between.
    Manager manager = FindPrinter(printer);
    if (!manager) return Fail("pPrinter != NULL", ZELERROR_PRINTER_UNKNOWN);
    std::scoped_lock lk(pending_mutex_, saved_mutex_, registered_mutex_);
    int rc = ZELERROR_NO_ERROR;
    // The insertion fails for a printer that is already registered, so it is not appended to the
    // file twice. This happens when a client unregisters printer 5 and registers it again in one
    // utilization period: registered_ and the file still hold 5, so only saved_ and pending_ need
    // to be put back.
    if (registered_.emplace(printer, manager).second) {
      rc = AddSavedPrinter(manager);
      if (rc == ZELERROR_NO_ERROR) rc = manager->StartReachableCheck();
    }
    if (rc == ZELERROR_NO_ERROR) saved_.emplace(printer, manager);
    if (rc == ZELERROR_NO_ERROR) std::erase(pending_, printer);
    if (rc != ZELERROR_NO_ERROR)
      ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR || errCode == ZELERROR_DATA_ID_INVALID", rc);
    return rc;
  });
}

int CZELStatusPrinterManagerGroup::UnregisterPrinter(std::int32_t printer) {
  TraceFormatW(512, L"CZELStatusPrinterManagerGroup::UnregisterPrinter in: ID %d", printer);
  return ZelGuard([&]() -> int {
    // Declared outside the locked block so that the manager outlives the locks. If its threads
    // were joined under them, a thread waiting for one of these mutexes would never end.
    Manager gone;
    int rc = ZELERROR_NO_ERROR;
    {
      std::scoped_lock lk(pending_mutex_, saved_mutex_, registered_mutex_, known_mutex_);
      saved_.erase(printer);
      // During a period the printer leaves saved_ only. It stays in registered_ and known_, so
      // lookups still find it until QuitUtilization works through pending_.
      if (IsInUtilization()) {
        pending_.push_back(printer);
        return ZELERROR_NO_ERROR;
      }
      registered_.erase(printer);
      rc = SavePrinters(registered_, true);
      if (rc != ZELERROR_NO_ERROR) {
        ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
        return rc;
      }
      auto it = known_.find(printer);
      if (it != known_.end()) {
        gone = std::move(it->second);
        known_.erase(it);
      }
    }
    // The last holder's release joins the manager's threads.
    gone.reset();
    return rc;
  });
}

int CZELStatusPrinterManagerGroup::BeginUtilization() {
  return ZelGuard([&]() -> int {
    std::lock_guard lk(utilization_mutex_);
    ++utilization_;
    return ZELERROR_NO_ERROR;
  });
}

// Ends one client's period, and the last one carries out the removals put off meanwhile. With two
// periods open the first call brings the count to 1 and returns; the second brings it to 0 and
// goes on to save.
int CZELStatusPrinterManagerGroup::QuitUtilization() {
  return ZelGuard([&]() -> int {
    std::int32_t count;
    {
      std::lock_guard lk(utilization_mutex_);
      count = --utilization_;
    }
    if (count > 0) return ZELERROR_NO_ERROR;
    std::vector<Manager> gone;
    {
      std::scoped_lock lk(pending_mutex_, saved_mutex_, registered_mutex_, known_mutex_);
      // The save comes before any map changes. If it fails, registered_ and pending_ are left as
      // they were and the removals stay queued.
      const int rc = SavePrinters(saved_, false);
      if (rc != ZELERROR_NO_ERROR) return rc;
      registered_ = saved_;
      for (std::int32_t id : pending_) {
        auto it = known_.find(id);
        // An ID is queued once per UnregisterPrinter call, so a repeated one is no longer in
        // known_ the second time and is skipped.
        if (it == known_.end()) continue;
        gone.push_back(std::move(it->second));
        known_.erase(it);
      }
      pending_.clear();
    }
    // Releases the managers after the locks are gone, for the same reason as in UnregisterPrinter.
    gone.clear();
    return ZELERROR_NO_ERROR;
  });
}

bool CZELStatusPrinterManagerGroup::IsInUtilization() {
  try {
    std::lock_guard lk(utilization_mutex_);
    return utilization_ > 0;
  } catch (...) {
    // If the lock fails, a period is assumed, so that UnregisterPrinter defers the removal rather
    // than dropping a printer still in use.
    return true;
  }
}

CZELStatusPrinterManagerGroup::Manager CZELStatusPrinterManagerGroup::FindPrinter(std::int32_t printer) {
  try {
    std::lock_guard lk(known_mutex_);
    auto it = known_.find(printer);
    return it == known_.end() ? nullptr : it->second;
  } catch (...) {
    return nullptr;
  }
}

CZELStatusPrinterManagerGroup::Manager CZELStatusPrinterManagerGroup::FindRegisteredPrinter(std::int32_t printer) {
  try {
    std::lock_guard lk(registered_mutex_);
    auto it = registered_.find(printer);
    return it == registered_.end() ? nullptr : it->second;
  } catch (...) {
    return nullptr;
  }
}

int CZELStatusPrinterManagerGroup::BuildSaveList(const Map& map, CZELVariant* out) {
  if (!out) return Fail("out_pSaveVariant != NULL", ZELERROR_PARAMETER);
  out->Clear();
  int rc = out->Reserve(static_cast<int>(map.size()) * kSerialized, 0);
  // Set even for an empty map, so that two empty lists compare as equal in IsSameSaveList, which
  // requires this tag on both sides.
  if (rc == ZELERROR_NO_ERROR) rc = out->SetTag(ZELTag_StatusModule_SerializedPrinterInfo);
  for (const auto& [id, manager] : map) {
    // Tested at the top so that a failed Reserve, SetTag or previous record stops the loop; a
    // failure at the last record leaves through the return below.
    if (rc != ZELERROR_NO_ERROR) return rc;
    CZELVariant record;
    record.SetTag(ZELTag_StatusModule_SerializedPrinterInfo);
    rc = manager->GetStatusByTag(&record);
    if (rc == ZELERROR_NO_ERROR) rc = out->Add(ZELTag_StatusModule_SerializedPrinterInfo, kSerialized, 1, record.GetData());
  }
  return rc;
}

// Compares by printer ID and not by position. Registering 7 and then 3 appends them to last_saved_
// in that order, while a list built from a map has 3 before 7; both count as the same. As the
// counts are equal and a map holds an ID once, looking up each old record in the fresh list is
// enough.
bool CZELStatusPrinterManagerGroup::IsSameSaveList(const CZELVariant& fresh, const CZELVariant& last) {
  if (fresh.GetTag() != ZELTag_StatusModule_SerializedPrinterInfo ||
      last.GetTag() != ZELTag_StatusModule_SerializedPrinterInfo)
    return false;
  if (fresh.GetDataCount() != last.GetDataCount()) return false;
  if (fresh.GetDataCount() == 0) return true;
  if (!fresh.GetData() || !last.GetData()) return false;
  const auto* a = static_cast<const std::uint8_t*>(fresh.GetData());
  const auto* b = static_cast<const std::uint8_t*>(last.GetData());
  for (int i = 0; i < last.GetDataCount(); ++i) {
    const std::uint8_t* old = b + static_cast<std::size_t>(i) * kSerialized;
    bool found = false;
    for (int j = 0; j < fresh.GetDataCount() && !found; ++j) {
      const std::uint8_t* now = a + static_cast<std::size_t>(j) * kSerialized;
      if (Get<std::int32_t>(now, 0) != Get<std::int32_t>(old, 0)) continue;
      if (!SameRecord(now, old)) return false;
      found = true;
    }
    if (!found) return false;
  }
  return true;
}

// Writes the whole map to the file. Without forced, a list equal to the last one written is
// skipped. last_saved_ changes only after a successful write, so a failed save is not mistaken for
// a finished one later.
int CZELStatusPrinterManagerGroup::SavePrinters(const Map& map, bool forced) {
  CZELVariant list;
  int rc = BuildSaveList(map, &list);
  if (rc != ZELERROR_NO_ERROR) return rc;
  if (!last_saved_) last_saved_ = std::make_unique<CZELVariant>();
  if (!forced && IsSameSaveList(list, *last_saved_)) return ZELERROR_NO_ERROR;
  auto serializer = CreateSerializer();
  if (!serializer) return Fail("pSerialization != NULL", ZELERROR_STATE);
  rc = serializer->Save(&list);
  if (rc != ZELERROR_NO_ERROR) return rc;
  *last_saved_ = list;
  return ZELERROR_NO_ERROR;
}

int CZELStatusPrinterManagerGroup::CollectPrinterInfo(const Map& map, std::uint32_t control_pc, CZELVariant* out) {
  if (!out) return Fail("out_pVariant != NULL", ZELERROR_PARAMETER);
  out->Clear();
  for (const auto& [id, manager] : map) {
    // Address 0 selects the printers of every control PC.
    if (control_pc != 0 && manager->GetCtrlPCIP() != control_pc) continue;
    CZELVariant info;
    info.SetTag(ZELTag_PrinterStatus_PrinterInfo);
    int rc = manager->GetStatusByTag(&info);
    if (rc != ZELERROR_NO_ERROR) return rc;
    rc = out->Add(ZELTag_PrinterStatus_PrinterInfo, statusrec::kPrinterInfoSize, 1, info.GetData());
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  return ZELERROR_NO_ERROR;
}

int CZELStatusPrinterManagerGroup::GetPrinters(CZELVariant* out, std::uint32_t control_pc, int kind) {
  return ZelGuard([&]() -> int {
    switch (kind) {
      case 0: {
        std::lock_guard lk(known_mutex_);
        return CollectPrinterInfo(known_, control_pc, out);
      }
      case 1: {
        std::lock_guard lk(registered_mutex_);
        return CollectPrinterInfo(registered_, control_pc, out);
      }
      case 2: {
        std::lock_guard lk(saved_mutex_);
        return CollectPrinterInfo(saved_, control_pc, out);
      }
      case 3: {
        // Both maps are locked together, so a printer cannot move between them while the
        // difference is built.
        std::scoped_lock lk(saved_mutex_, known_mutex_);
        Map unsaved;
        for (const auto& [id, manager] : known_)
          if (!saved_.count(id)) unsaved.emplace(id, manager);
        return CollectPrinterInfo(unsaved, control_pc, out);
      }
      default:
        return ZELERROR_NO_UNIT;
    }
  });
}

// Returns shared pointers rather than working under the lock, so the caller can use the managers
// after registered_mutex_ is released and even after a printer is unregistered.
std::vector<CZELStatusPrinterManagerGroup::Manager> CZELStatusPrinterManagerGroup::RegisteredPrintersOf(
    std::uint32_t control_pc) {
  std::vector<Manager> out;
  std::lock_guard lk(registered_mutex_);
  for (const auto& [id, manager] : registered_)
    if (manager && manager->GetCtrlPCIP() == control_pc) out.push_back(manager);
  return out;
}

int CZELStatusPrinterManagerGroup::SearchPrinterID(std::uint32_t control_pc, const char16_t* name,
                                                   std::uint32_t* out) {
  return ZelGuard([&]() -> int {
    if (!out) return Fail("out_pPrinterID != NULL", ZELERROR_PARAMETER);
    // Without a name, the first registered printer of the control PC matches, which is the one
    // with the lowest ID because the map is ordered.
    const bool any = !name || name[0] == 0;
    std::lock_guard lk(registered_mutex_);
    for (const auto& [id, manager] : registered_) {
      if (manager->GetCtrlPCIP() != control_pc) continue;
      if (!any) {
        CZELVariant info;
        info.SetTag(ZELTag_PrinterStatus_PrinterInfo);
        const int rc = manager->GetStatusByTag(&info);
        if (rc != ZELERROR_NO_ERROR) return rc;
        if (!info.GetData()) return Fail("pStPrinterInfo != NULL", ZELERROR_STATE);
        const auto* text = static_cast<const std::uint8_t*>(info.GetData()) + 36;
        std::size_t n = 0;
        bool same = true;
        // Compares at most 64 characters and stops at a terminator that both texts share. A name
        // that fills all 64 without one still matches. The terminator takes part in the
        // comparison, so "AB" does not match "ABC".
        for (; n < 64; ++n) {
          const auto c = Get<char16_t>(text, n * 2);
          if (c != name[n]) {
            same = false;
            break;
          }
          if (c == 0) break;
        }
        if (!same) continue;
      }
      *out = static_cast<std::uint32_t>(id);
      return ZELERROR_NO_ERROR;
    }
    return ZELERROR_PRINTER_UNKNOWN;
  });
}

void CZELStatusPrinterManagerGroup::DeleteMember() {
  try {
    Map gone;
    {
      std::scoped_lock lk(pending_mutex_, saved_mutex_, registered_mutex_, known_mutex_);
      // The destructor calls this too, so after an explicit call the second one must do nothing;
      // otherwise it would work on maps that are already empty.
      if (deleted_) return;
      deleted_ = true;
      // last_saved_ is null in a group that was never initialised, and its empty map must not
      // replace the list in the file. The save has to come before saved_ is cleared.
      if (last_saved_) SavePrinters(saved_, false);
      saved_.clear();
      registered_.clear();
      pending_.clear();
      // The managers move to a local map so that they are released after the locks, as their
      // threads are joined then.
      gone.swap(known_);
    }
    // Each manager's threads end as it goes, in ID order.
    for (auto& [id, manager] : gone) manager.reset();
    last_saved_.reset();
  } catch (...) {
    TraceFormatW(512, L"CZELStatusPrinterManagerGroup::DeleteMember delete error");
  }
}
