#pragma once
// The emulator's spooler object: print jobs go straight to the emulated
// printer of the printer name, which reads and records them; the printer
// keeps the queue (jobs being written, attributes) in its state, so every
// process that uses the printer sees it.
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "common/printer_channel_if.h"
#include "emulator/emulated_printer.h"

namespace qm_emu {

// The writer's job was deleted from the queue.
inline constexpr std::uint32_t kErrorPrintCancelled = 63;
inline constexpr const char16_t* kEmulatorDriverName = u"Print Monitor for QM-8200";
inline constexpr const char16_t* kEmulatorPortPrefix = u"emulator:";

class CEmuSpoolerIF final : public ISpoolerIF {
 public:
  static CEmuSpoolerIF& Instance();

  ~CEmuSpoolerIF() override = default;

  int OpenPrinterW(const char16_t* name, Handle* handle, const SplPrinterDefaults* defaults) override;
  int ClosePrinter(Handle handle) override;
  std::uint32_t StartDocPrinterW(Handle handle, std::uint32_t level, const SplDocInfo1* document) override;
  int WritePrinter(Handle handle, const void* data, std::uint32_t size, std::uint32_t* written) override;
  int EndDocPrinter(Handle handle) override;
  int GetPrinterW(Handle handle, std::uint32_t level, void* buffer, std::uint32_t size,
                  std::uint32_t* needed) override;
  int SetPrinterW(Handle handle, std::uint32_t level, const void* buffer, std::uint32_t command) override;
  int Reserved8(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                std::intptr_t) override;
  int SetJobW(Handle handle, std::uint32_t job_id, std::uint32_t level, const void* job,
              std::uint32_t command) override;
  int EnumJobsW(Handle handle, std::uint32_t first, std::uint32_t count, std::uint32_t level, void* buffer,
                std::uint32_t size, std::uint32_t* needed, std::uint32_t* returned) override;
  int StartPagePrinter(Handle handle) override;
  int EndPagePrinter(Handle handle) override;
  int EnumJobsWAgain(Handle handle, std::uint32_t first, std::uint32_t count, std::uint32_t level,
                     void* buffer, std::uint32_t size, std::uint32_t* needed, std::uint32_t* returned) override;
  std::uint32_t GetLastError() override;

  // True while a handle of this process to the printer whose state lives
  // in the folder has been opened and not yet used: its holder (machine
  // control's spool thread, which takes a document from its own queue) is
  // about to hand the printer a document.
  bool WriterPending(const std::filesystem::path& folder);

 private:
  CEmuSpoolerIF() = default;

  struct Open {
    std::shared_ptr<EmulatedPrinter> printer;
    std::u16string name;
    std::mutex mutex;  // one call at a time per handle
    std::unique_ptr<EmulatedPrinter::JobStream> stream;
    std::uint32_t job = 0;
    std::atomic<bool> unused{true};  // no call through the handle yet
  };
  std::shared_ptr<Open> Find(Handle handle);
  int EndDoc(Open& open, bool aborted);

  std::mutex mutex_;
  std::map<Handle, std::shared_ptr<Open>> handles_;
  Handle next_ = 0x1000;
};

}  // namespace qm_emu
