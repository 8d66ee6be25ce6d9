#include "platform/cabinet/fdi.h"

#include <fcntl.h>
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <list>
#include <vector>

#include "platform/cabinet/cabinet_format.h"
#include "platform/cabinet/mspack_io.h"

namespace zel::cabinet {

struct FdiContext {
  ERF* erf = nullptr;
  mscab_decompressor* decompressor = nullptr;
};

namespace {

// Header region read from a cabinet: the fixed header, the set names and
// the file entries (each at most 16 + 257 bytes).
constexpr std::size_t kEntryBytesMax = 16 + 257;

std::string FsName(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// At most size bytes from the start, and never more than the file holds
// (the header's offsets are outside input).
bool ReadAt(int fd, std::size_t size, std::vector<std::uint8_t>* out) {
  struct stat st{};
  if (::fstat(fd, &st) == 0 && st.st_size >= 0) size = std::min(size, static_cast<std::size_t>(st.st_size));
  out->assign(size, 0);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out->data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  out->resize(done);
  return done > 0;
}

// The header and entries of the cabinet file; false when it is none.
bool ReadCabinet(const std::string& path, CabinetHeader* header, std::vector<CabinetEntry>* entries, int* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = FDIERROR_CABINET_NOT_FOUND;
    return false;
  }
  std::vector<std::uint8_t> bytes;
  bool ok = ReadAt(fd, kMaxCabinetHeaderBytes, &bytes) && ParseCabinetHeader(bytes.data(), bytes.size(), header);
  if (!ok) {
    ::close(fd);
    *error = FDIERROR_NOT_A_CABINET;
    return false;
  }
  const std::size_t need = static_cast<std::size_t>(header->files_offset) + header->file_count * kEntryBytesMax;
  if (need > bytes.size()) ReadAt(fd, need, &bytes);
  ::close(fd);
  if (!ParseCabinetEntries(bytes.data(), bytes.size(), *header, entries)) {
    *error = FDIERROR_CORRUPT_CABINET;
    return false;
  }
  return true;
}

int FromMspack(int code) {
  switch (code) {
    case MSPACK_ERR_OK: return FDIERROR_NONE;
    case MSPACK_ERR_OPEN: return FDIERROR_CABINET_NOT_FOUND;
    case MSPACK_ERR_NOMEMORY: return FDIERROR_ALLOC_FAIL;
    case MSPACK_ERR_SIGNATURE: return FDIERROR_NOT_A_CABINET;
    case MSPACK_ERR_DECRUNCH:
    case MSPACK_ERR_CHECKSUM: return FDIERROR_MDI_FAIL;
    case MSPACK_ERR_WRITE: return FDIERROR_TARGET_FILE;
    default: return FDIERROR_CORRUPT_CABINET;
  }
}

bool Fail(HFDI hfdi, int oper, int type = 0) {
  if (hfdi->erf) {
    hfdi->erf->erfOper = oper;
    hfdi->erf->erfType = type;
    hfdi->erf->fError = 1;
  }
  return false;
}

// One run of the copy: the cabinets opened (the first and those appended).
class CopyRun {
 public:
  CopyRun(HFDI hfdi, PFNFDINOTIFY notify, void* user) : hfdi_(hfdi), notify_(notify), user_(user) {}
  ~CopyRun() {
    // Closing a cabinet closes the set it was merged into.
    if (!opened_.empty()) hfdi_->decompressor->close(hfdi_->decompressor, opened_.front());
    if (unmerged_) hfdi_->decompressor->close(hfdi_->decompressor, unmerged_);
  }

  bool Run(const std::string& name, const std::string& path) {
    path_ = path;
    std::vector<CabinetEntry> entries;
    int error = 0;
    if (!ReadCabinet(FsName(path + name), &header_, &entries, &error)) return Fail(hfdi_, error);
    keep_path_ = FsName(path + name);
    mscabd_cabinet* cab = hfdi_->decompressor->open(hfdi_->decompressor, keep_path_.c_str());
    if (cab == nullptr)
      return Fail(hfdi_, FromMspack(hfdi_->decompressor->last_error(hfdi_->decompressor)));
    opened_.push_back(cab);
    last_header_ = header_;

    FDINOTIFICATION n;
    std::string next = header_.next_cabinet, disk = header_.next_disk;
    char path_buffer[256] = {};
    path_.copy(path_buffer, sizeof path_buffer - 1);
    n.psz1 = next.data();
    n.psz2 = disk.data();
    n.psz3 = path_buffer;
    n.pv = user_;
    n.setID = header_.set_id;
    n.iCabinet = header_.cabinet_index;
    if (notify_(fdintCABINET_INFO, &n) == -1) return Fail(hfdi_, FDIERROR_USER_ABORT);

    for (const CabinetEntry& e : entries) {
      if (e.folder == kFolderContinuedFromPrevious || e.folder == kFolderContinuedBoth) {
        if (!Partial(e)) return false;
        continue;
      }
      if (!Copy(e)) return false;
    }
    FDINOTIFICATION end;
    end.pv = user_;
    end.hf = -1;
    end.setID = header_.set_id;
    end.iCabinet = header_.cabinet_index;
    if (notify_(fdintENUMERATE, &end) == -1) return Fail(hfdi_, FDIERROR_USER_ABORT);
    return true;
  }

 private:
  bool Partial(const CabinetEntry& e) {
    FDINOTIFICATION n;
    std::string name = e.name, previous = header_.previous_cabinet, disk = header_.previous_disk;
    n.psz1 = name.data();
    n.psz2 = previous.data();
    n.psz3 = disk.data();
    n.pv = user_;
    if (notify_(fdintPARTIAL_FILE, &n) == -1) return Fail(hfdi_, FDIERROR_USER_ABORT);
    return true;
  }

  // Appends the next cabinets until the folder that spans them is whole.
  bool AppendNext() {
    while (appended_all_ == false) {
      if (!(last_header_.flags & kCabFlagNext)) return Fail(hfdi_, FDIERROR_CORRUPT_CABINET);
      FDINOTIFICATION n;
      std::string next = last_header_.next_cabinet, disk = last_header_.next_disk;
      char path_buffer[256] = {};
      path_.copy(path_buffer, sizeof path_buffer - 1);
      n.psz1 = next.data();
      n.psz2 = disk.data();
      n.psz3 = path_buffer;
      n.pv = user_;
      n.setID = header_.set_id;
      if (notify_(fdintNEXT_CABINET, &n) == -1) return Fail(hfdi_, FDIERROR_USER_ABORT);
      path_ = path_buffer;
      const std::string file = FsName(path_ + next);
      CabinetHeader h;
      std::vector<CabinetEntry> entries;
      int error = 0;
      if (!ReadCabinet(file, &h, &entries, &error)) return Fail(hfdi_, error);
      if (h.set_id != header_.set_id) return Fail(hfdi_, FDIERROR_WRONG_CABINET);
      names_.push_back(file);
      mscabd_cabinet* cab = hfdi_->decompressor->open(hfdi_->decompressor, names_.back().c_str());
      if (cab == nullptr) return Fail(hfdi_, FromMspack(hfdi_->decompressor->last_error(hfdi_->decompressor)));
      const int r = hfdi_->decompressor->append(hfdi_->decompressor, opened_.back(), cab);
      if (r != MSPACK_ERR_OK) {
        unmerged_ = cab;
        return Fail(hfdi_, FDIERROR_WRONG_CABINET, r);
      }
      opened_.push_back(cab);
      last_header_ = h;
      // A folder continued through this cabinet into the following one.
      appended_all_ = std::none_of(entries.begin(), entries.end(),
                                   [](const CabinetEntry& x) { return x.folder == kFolderContinuedBoth; });
    }
    return true;
  }

  mscabd_file* Find(const CabinetEntry& e) {
    for (mscabd_file* f = opened_.front()->files; f != nullptr; f = f->next)
      if (f->length == e.size && f->offset == e.folder_offset && f->filename && e.name == f->filename) return f;
    return nullptr;
  }

  bool Copy(const CabinetEntry& e) {
    FDINOTIFICATION n;
    std::string name = e.name;
    n.psz1 = name.data();
    n.cb = static_cast<std::int32_t>(e.size);
    n.date = e.date;
    n.time = e.time;
    n.attribs = e.attributes;
    n.iFolder = e.folder;
    n.pv = user_;
    const std::intptr_t hf = notify_(fdintCOPY_FILE, &n);
    if (hf == -1) return Fail(hfdi_, FDIERROR_USER_ABORT);
    if (hf == 0) return true;
    // The last folder of a cabinet with a successor may end in a block that
    // continues there: its entries need the next cabinets.
    const bool spans = (header_.flags & kCabFlagNext) &&
                       (e.folder == kFolderContinuedToNext || e.folder + 1 == header_.folder_count);
    if (spans && !AppendNext()) {
      ::close(static_cast<int>(hf));
      return false;
    }
    mscabd_file* file = Find(e);
    if (file == nullptr) {
      ::close(static_cast<int>(hf));
      return Fail(hfdi_, FDIERROR_CORRUPT_CABINET);
    }
    const std::string out = DescriptorName(static_cast<int>(hf));
    TakeWriteFailure();
    int r = hfdi_->decompressor->extract(hfdi_->decompressor, file, out.c_str());
    if (r == MSPACK_ERR_OK && TakeWriteFailure()) r = MSPACK_ERR_WRITE;
    if (r != MSPACK_ERR_OK) {
      ::close(static_cast<int>(hf));
      return Fail(hfdi_, FromMspack(r), r);
    }
    FDINOTIFICATION c;
    c.psz1 = name.data();
    c.hf = hf;
    c.date = e.date;
    c.time = e.time;
    c.attribs = e.attributes;
    c.iFolder = e.folder;
    c.cb = (e.attributes & 0x40) ? 1 : 0;
    c.pv = user_;
    if (notify_(fdintCLOSE_FILE_INFO, &c) == 0) return Fail(hfdi_, FDIERROR_USER_ABORT);
    return true;
  }

  HFDI hfdi_;
  PFNFDINOTIFY notify_;
  void* user_;
  std::string path_, keep_path_;
  std::list<std::string> names_;  // the decompressor keeps the name pointers
  std::vector<mscabd_cabinet*> opened_;
  mscabd_cabinet* unmerged_ = nullptr;
  CabinetHeader header_, last_header_;
  bool appended_all_ = false;
};

}  // namespace

HFDI FDICreate(int cpu_type, ERF* erf) {
  (void)cpu_type;
  auto* context = new FdiContext;
  context->erf = erf;
  context->decompressor = mspack_create_cab_decompressor(PosixMspackSystem());
  if (context->decompressor == nullptr) {
    if (erf) *erf = ERF{FDIERROR_ALLOC_FAIL, 0, 1};
    delete context;
    return nullptr;
  }
  // Damaged MS-ZIP blocks are errors, not repaired.
  context->decompressor->set_param(context->decompressor, MSCABD_PARAM_FIXMSZIP, 0);
  return context;
}

int FDIIsCabinet(HFDI hfdi, int fd, FDICABINETINFO* info) {
  if (hfdi == nullptr) return 0;
  std::vector<std::uint8_t> bytes;
  CabinetHeader h;
  if (!ReadAt(fd, 36 + 4 + 65535 + 2 * 257, &bytes) || !ParseCabinetHeader(bytes.data(), bytes.size(), &h)) {
    Fail(hfdi, FDIERROR_NOT_A_CABINET);
    return 0;
  }
  if (info) {
    info->cbCabinet = static_cast<std::int32_t>(h.cabinet_size);
    info->cFolders = h.folder_count;
    info->cFiles = h.file_count;
    info->setID = h.set_id;
    info->iCabinet = h.cabinet_index;
    info->fReserve = (h.flags & kCabFlagReserve) ? 1 : 0;
    info->hasprev = (h.flags & kCabFlagPrevious) ? 1 : 0;
    info->hasnext = (h.flags & kCabFlagNext) ? 1 : 0;
  }
  return 1;
}

int FDICopy(HFDI hfdi, const char* cabinet_name, const char* cabinet_path, int flags, PFNFDINOTIFY notify,
            void* user) {
  (void)flags;
  if (hfdi == nullptr || cabinet_name == nullptr || notify == nullptr) return 0;
  if (hfdi->erf) *hfdi->erf = ERF{};
  CopyRun run(hfdi, notify, user);
  return run.Run(cabinet_name, cabinet_path ? cabinet_path : "") ? 1 : 0;
}

int FDIDestroy(HFDI hfdi) {
  if (hfdi == nullptr) return 0;
  mspack_destroy_cab_decompressor(hfdi->decompressor);
  delete hfdi;
  return 1;
}

}  // namespace zel::cabinet
