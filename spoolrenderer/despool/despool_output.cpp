#include "spoolrenderer/despool/despool_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "common/trace.h"
#include "platform/spooler.h"
#include "spoolrenderer/despool/despool_log.h"
#include "spoolrenderer/despool/spool_file_record.h"
#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/module_table.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/printer_stream.h"

namespace zel::despool {

using namespace jc::jr;
using jc::FolderOf;

namespace {

inline constexpr int kKindInfo = 0, kKindImage = 1;

std::filesystem::path PathOf(const std::u16string& p) { return jc::PathFromU16Path(p.c_str()); }

// The temporary folder with its separator; empty on failure.
std::u16string TemporaryFolder(const OrderFilesApi& api) {
  char16_t folder[1024] = {};
  const int code = api.UtilGetTemporaryFolder(folder, false);
  if (code != 0) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", code);
    return {};
  }
  std::u16string out(folder);
  if (out.empty()) return {};
  if (out.back() != u'/' && out.back() != u'\\') out += u'/';
  return out;
}

// Name of a page file; empty on failure.
std::u16string PageFileName(const DespoolFiles& f, int kind, std::uint32_t number, bool end) {
  char16_t name[512] = {};
  if (f.order.GeneratePageInfoFileName(f.product_id.c_str(), kind, static_cast<int>(number), end, name) != 0)
    return {};
  return name;
}

bool LoadOrderFiles(const JobConContext& job, DespoolFiles& f) {
  char16_t path[260] = {};
  if (!jc::GetDriverModulePath(118, path, job.IniPath()) || !path[0]) return false;
  LoadedModule module(jc::PathFromU16Path(path));
  if (!module.Loaded() || !BindOrderFiles(std::move(module), f.order)) {
    DespoolLog(__FILE__, __LINE__, "#ClientPD# LoadLibrary %d.", errno != 0 ? errno : 2);
    return false;
  }
  return true;
}

LoadedModule LoadUiModule(const JobConContext& job) {
  char16_t path[260] = {};
  if (!jc::GetDriverModulePath(35, path, job.IniPath()) || !path[0]) return {};
  return LoadedModule(jc::PathFromU16Path(path));
}

int StartDocEntry(JobConContext* job, DsplDevice*) { return DsplStartDoc(job); }

void FillDocumentEntries(dspl::DsplEntries& e) {
  e.start_doc = &StartDocEntry;
  e.end_doc = &DsplEndDoc;
  e.abort_doc = &DsplAbortDoc;
  e.start_page = &DsplStartPage;
  e.end_page = &DsplEndPage;
}

int StartDoc(JobConContext* job) {
  if (job == nullptr || !(job->Get<std::uint16_t>(kOutputOptions) & 0x4000)) return 0;
  auto files = std::make_shared<DespoolFiles>();
  LoadedModule raster = dspl::LoadRasterModule(*job);
  files->ui_module = LoadUiModule(*job);
  if (!raster.Loaded() || !files->ui_module.Loaded()) return 0;
  if (!LoadOrderFiles(*job, *files)) return 0;
  files->product = files->order.InitProduct(1);
  if (files->product == nullptr) return 0;
  SZELProductInfo info{};
  if (files->order.GetProductInfo(files->product, &info) != 0) return 0;
  files->product_id.assign(info.strProductID, std::u16string_view(info.strProductID).size());
  if (files->product_id.empty() || files->product_id.size() > kZELProductIDMax) return 0;
  const std::u16string folder = TemporaryFolder(files->order);
  if (folder.empty()) return 0;
  files->product_path = folder + files->product_id + u".pdct";
  DsplDevice* d = dspl::CreateBandDevice(*job, std::move(raster), &DataOut);
  if (d == nullptr) return 0;
  FillDocumentEntries(d->entries);
  d->ui_module = files->ui_module.Handle();
  d->output_files = files.get();
  d->output_files_owner = std::move(files);
  DespoolLog(__FILE__, __LINE__, "#ClientPD# DsplStartDoc end.");
  return 1;
}

int StartPage(JobConContext* job, std::uint32_t* band_unit, std::uint32_t* units_per_band) {
  DsplDevice* d = dspl::DeviceOf(job);
  DespoolFiles* f = FilesOf(d);
  if (f == nullptr) return 0;
  f->ClosePage();
  const int bands = dspl::BeginBandPage(*job, *d, band_unit, units_per_band);
  if (bands == 0) return 0;
  f->extent = ImageExtent{};
  const std::u16string folder = TemporaryFolder(f->order);
  if (folder.empty()) return 0;
  const std::u16string name = PageFileName(*f, kKindImage, f->page_counter, false);
  if (name.empty()) return 0;
  f->page_path = folder + name;
  f->page_file = ::open(PathOf(f->page_path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (f->page_file < 0) {
    f->page_path.clear();
    return 0;
  }
  return bands;
}

// Writes the pending page's image record and its page information file.
bool AnnouncePending(JobConContext* job, DsplDevice* d, DespoolFiles& f, std::uint8_t end_flag,
                     const char* where) {
  if (!WriteSpoolRecord(job, kRecordPageImage, f.pending_path.c_str(), nullptr)) {
    DespoolLog(__FILE__, __LINE__, "#ClientPD# ZELWritePrinter error @ %s", where);
    return false;
  }
  f.announced.push_back(f.pending_path);
  if (!SendProductPageFile(job, d, end_flag)) {
    DespoolLog(__FILE__, __LINE__, "#ClientPD# SendProductPageFile error @ %s", where);
    return false;
  }
  return true;
}

int EndPage(JobConContext* job, int cancelled) {
  DsplDevice* d = dspl::DeviceOf(job);
  DespoolFiles* f = FilesOf(d);
  if (f == nullptr) return 0;
  if (!dspl::FinishBandPage(*job, *d)) {
    f->ClosePage();
    if (!f->page_path.empty()) RemoveFile(f->page_path);
    f->page_path.clear();
    return 0;
  }
  int result = 1;
  if (cancelled) {
    // A cut-off page is not announced as whole.
    f->ClosePage();
    RemoveFile(f->page_path);
    f->page_path.clear();
    DespoolLog(__FILE__, __LINE__, "#ClientPD# Skip cancelled page.");
  } else if (f->extent.bottom != 0) {
    if (f->pending && !AnnouncePending(job, d, *f, 0, "Endpage")) {
      result = 0;
    } else {
      f->pending = true;
      f->pending_path = f->page_path;
      f->pending_extent = f->extent;
      f->page_path.clear();
      f->file_list.push_back(f->pending_path);
      std::memcpy(f->pending_back_print.data(), job->record.data() + jf::kPageBackPrint, jf::kBackPrintSize);
      ++f->page_counter;
    }
  } else {
    f->ClosePage();
    RemoveFile(f->page_path);
    f->page_path.clear();
    DespoolLog(__FILE__, __LINE__, "#ClientPD# Skip empty page.");
  }
  f->ClosePage();
  DespoolLog(__FILE__, __LINE__, "#ClientPD# DsplEndPage : Retcode=%d", result);
  return result;
}

void DeleteListedFiles(DespoolFiles& f) {
  for (const auto& p : f.file_list) RemoveFile(p);
}

// After a failed end: the job's files that no record names would stay for
// good; those a record names are the port's to carry on.
void DeleteUnannouncedFiles(DespoolFiles& f) {
  auto named = [&](const std::u16string& p) { return std::find(f.announced.begin(), f.announced.end(), p) != f.announced.end(); };
  for (const auto& p : f.file_list)
    if (!named(p)) RemoveFile(p);
  if (!f.page_path.empty() && !named(f.page_path)) RemoveFile(f.page_path);
  if (!f.product_path.empty() && !named(f.product_path)) RemoveFile(f.product_path);
}

// Level-1 job information inside the stream's lock; false when unknown.
bool JobDeleting(const JobConContext& job, bool* deleting) {
  const auto handle = static_cast<spooler::PrinterHandle>(job.Get<std::uint64_t>(kPrinterHandle));
  const std::uint32_t id = job.job_info ? jc::Rd<std::uint32_t>(static_cast<const std::uint8_t*>(job.job_info)) : 0;
  const auto* stream = static_cast<const jc::PrinterStream*>(job.printer_stream);
  spooler::JobInfo info;
  bool ok;
  if (stream && stream->lock) {
    std::lock_guard<jc::StreamLock> hold(*stream->lock);
    ok = spooler::GetJob(handle, id, 1, &info);
  } else {
    ok = spooler::GetJob(handle, id, 1, &info);
  }
  if (!ok) return false;
  *deleting = (info.status & spooler::kJobStatusDeleting) != 0;
  return true;
}

int EndDoc(JobConContext* job) {
  DsplDevice* d = dspl::DeviceOf(job);
  DespoolFiles* f = FilesOf(d);
  if (f == nullptr) return 0;
  if (!dspl::EndBandDocument(*d)) return 0;
  f->ClosePage();
  int result = 1;
  bool deleting = false;
  if (!JobDeleting(*job, &deleting)) {
    result = 0;
  } else if (deleting) {
    DespoolLog(__FILE__, __LINE__, "#ClientPD# Delete cancel job data.");
    DeleteListedFiles(*f);
  } else {
    if (f->pending) {
      const std::u16string name = PageFileName(*f, kKindImage, f->page_counter - 1, true);
      const std::u16string last = FolderOf(f->pending_path) + name;
      std::error_code ec;
      if (name.empty()) {
        result = 0;
      } else {
        std::filesystem::rename(PathOf(f->pending_path), PathOf(last), ec);
        if (ec) result = 0;
      }
      if (result) {
        std::erase(f->file_list, f->pending_path);
        f->file_list.push_back(last);
        f->pending_path = last;
        if (!AnnouncePending(job, d, *f, 1, "Enddoc")) result = 0;
      }
    }
    if (result && f->page_counter != 0) result = SendProductFile(job, d);
  }
  if (!result && !deleting) DeleteUnannouncedFiles(*f);
  // Release; the caller frees the device.
  d->output_files = nullptr;
  d->ui_module = nullptr;
  d->output_files_owner.reset();
  return result;
}

int AbortDoc(JobConContext* job) {
  DsplDevice* d = dspl::DeviceOf(job);
  DespoolFiles* f = FilesOf(d);
  if (f == nullptr) return 0;
  // Nothing of an abandoned job stays behind.
  f->ClosePage();
  if (!f->page_path.empty()) RemoveFile(f->page_path);
  DeleteListedFiles(*f);
  const int result = dspl::AbortBandDocument(*d);
  d->output_files = nullptr;
  d->ui_module = nullptr;
  d->output_files_owner.reset();
  return result;
}

template <typename F>
int Guard(F&& f) {
  try {
    return f();
  } catch (...) {
    return 0;
  }
}

}  // namespace

void RemoveFile(const std::u16string& path) {
  std::error_code ec;
  std::filesystem::remove(PathOf(path), ec);
}

bool BindOrderFiles(LoadedModule module, OrderFilesApi& api) {
  api = OrderFilesApi{};
  if (!BindOrderFilesFunctions(module, &api)) return false;
  api.module = std::move(module);
  return true;
}

void UnbindOrderFiles(OrderFilesApi& api) { api = OrderFilesApi{}; }

DespoolFiles::~DespoolFiles() {
  ClosePage();
  if (product != nullptr && order.DestroyProduct != nullptr) order.DestroyProduct(product);
  product = nullptr;
}

void DespoolFiles::ClosePage() {
  if (page_file >= 0) ::close(page_file);
  page_file = -1;
}

DespoolFiles* FilesOf(DsplDevice* device) {
  return device ? static_cast<DespoolFiles*>(device->output_files) : nullptr;
}

int DsplStartDoc(JobConContext* job, DsplDevice*) {
  return Guard([&] { return StartDoc(job); });
}
int DsplStartPage(JobConContext* job, std::uint32_t* band_unit, std::uint32_t* units_per_band, DsplDevice*) {
  const int r = Guard([&] { return StartPage(job, band_unit, units_per_band); });
  if (r != 0) DespoolLog(__FILE__, __LINE__, "#ClientPD# DsplStartPage : Retcode=%d", r);
  else DespoolLog(__FILE__, __LINE__, "#ClientPD# StartPage error");
  return r;
}
int DsplEndPage(JobConContext* job, int cancelled, DsplDevice*) {
  return Guard([&] { return EndPage(job, cancelled); });
}
int DsplEndDoc(JobConContext* job, DsplDevice*) {
  return Guard([&] { return EndDoc(job); });
}
int DsplAbortDoc(JobConContext* job, DsplDevice*) {
  return Guard([&] { return AbortDoc(job); });
}

std::unique_ptr<jc::OutputDevice> MakeDespoolOutput(JobConContext& job, int index) {
  if (index != 1) return nullptr;
  if (!DsplStartDoc(&job)) return nullptr;
  return std::move(job.outputs[1]);
}

}  // namespace zel::despool
