#pragma once
// The operation requests: single actions on the printer (start-up and
// shut-down, reset, print stop, job cancel, wake-up, nozzle checks, head
// cleanings, the sorter, the buzzer, the clock and the sleep timer). Each
// builds one command of the command table and sends it through as a remote
// command, exchanges it for a reply whose result text decides, or writes it
// as a small print job of its own. Runs under the controller's lock.
#include <cstdint>
#include <memory>

#include "mechdriver/machine_request.h"

class CZELVariant;

// Request codes of the operation family.
enum : std::uint32_t {
  ZEL_MC_REQ_OP_STARTUP = 0x10001,
  ZEL_MC_REQ_OP_SHUTDOWN = 0x10002,
  ZEL_MC_REQ_OP_RESET = 0x10003,
  ZEL_MC_REQ_OP_PRINTSTOP = 0x10004,
  ZEL_MC_REQ_OP_NOZZLECHECK = 0x10005,
  ZEL_MC_REQ_OP_HEADCLEANING = 0x10006,
  ZEL_MC_REQ_OP_WAKEUP = 0x10007,
  ZEL_MC_REQ_OP_SORTERUP = 0x10008,
  ZEL_MC_REQ_OP_BUZZERSTOP = 0x10009,
  ZEL_MC_REQ_OP_SETTIME = 0x1000a,
  ZEL_MC_REQ_OP_AUTOMATICALLYHEADCLEANING = 0x1000b,
  ZEL_MC_REQ_OP_ALLHEADCHECKNOZZLE = 0x1000c,
  ZEL_MC_REQ_OP_HEADCLEANINGNORMAL = 0x1000d,
  ZEL_MC_REQ_OP_HEADCLEANINGSTRONG = 0x1000e,
  ZEL_MC_REQ_OP_SHUTDOWN_MECHANISM = 0x1000f,
  ZEL_MC_REQ_OP_SHUTDOWN_SYSTEM = 0x10010,
  ZEL_MC_REQ_JB_CANCEL = 0x10011,
  ZEL_MC_REQ_OP_RESETPOWERSAVETIMER = 0x10012,
  ZEL_MC_REQ_OP_HEADCLEANINGSTRONGEX = 0x10013,
};

class CMachineOperation : public CMachineRequest {
 public:
  CMachineOperation();
  ~CMachineOperation() override;

  int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) override;

  // "LB 00H 01H" with m1 = in byte 0, sent through.
  virtual int OnStartUp(CZELVariant* in);
  // The same start-up command, built and handed back unsent.
  virtual std::unique_ptr<IPrtCtrlCmdIF> OnStartUp(const CZELVariant* in, int* result);
  // "TI" from a time record (tag 1000009); no reply read.
  virtual int OnSetTime(CZELVariant* in, CZELVariant* out);
  // "NC" with m1 = in byte 0.
  virtual int OnNozzleCheck(CZELVariant* in);
  virtual int OnAutomaticallyHeadCleaning();
  virtual int OnAllHeadCheckNozzle();
  // "CH" with m1, m2 = in bytes 0 and 1.
  virtual int OnHeadCleaning(CZELVariant* in);
  // "CH" with a mode and the mask of the selected heads (tag 7114).
  virtual int OnHeadCleaningNormal(CZELVariant* in);
  virtual int OnHeadCleaningStrong(CZELVariant* in);
  virtual int OnHeadCleaningStrongEX(CZELVariant* in);
  // "lb 00H 01H": an empty in variant keeps the table's m1; a tag-1000000
  // variant gives it.
  virtual int OnShutdown(CZELVariant* in);
  virtual int OnShutdown_Mechanism();
  virtual int OnShutdown_System();
  // ESC@ (G (T ESC@ as a print job "CMD" of its own.
  virtual int OnSorterUp();
  virtual int OnReset();
  virtual int OnJobCancel();
  virtual int OnResetSleepTimer();

 private:
  // A command created by id with its byte parameters from the variant (the
  // table's values when it holds no data), sent through.
  int SendThroughWithBytes(std::int32_t command_id, std::initializer_list<const char16_t*> names,
                           const CZELVariant* in);
  // A command (with m1 from the variant when given) sent for a reply whose
  // id is one of those given; the reply's result text is the result.
  int SendForResult(std::int32_t command_id, std::initializer_list<std::int32_t> reply_ids, const CZELVariant* m1);
  // A command without parameters sent as a set request (result text to out).
  int SendSetRequest(std::int32_t command_id, CZELVariant* out, int wait);
  // Head cleaning of a mode with the selection of the in variant.
  int HeadCleaningWithMask(std::uint8_t mode, CZELVariant* in);
  int ShutdownWith(std::uint8_t mode);
};
