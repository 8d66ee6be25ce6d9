#pragma once
// The maintenance information file of one printer: when certain adjustments
// were last written to the printer, keyed by the maintenance and its values.
#include <cstdint>

enum : int {
  ZELSystemID_PrintServerSystem = 1,
};

// Maintenances that keep an entry.
enum : int {
  ZELMaintenanceID_SS_QualityAdjust_SetData = 1012,
  ZELMaintenanceID_SS_Calibration_SetData = 1028,
  ZELMaintenanceID_SS_SetColorInfoFile = 1056,
  ZELMaintenanceID_SS_PFEX_SetData = 1101,
};

struct SZELMaintenanceEntry {
  int32_t nMaintenanceID;
  int32_t nValue1;
  int32_t nValue2;
  int32_t nValue3;
  int64_t nTime;  // seconds since 1970
};

class CZELMaintenanceInfo {
 public:
  // Throws zel::ZelError -1005 for the print server without a serial, -1004
  // for a serial longer than 15 characters or holding a path separator.
  CZELMaintenanceInfo(int system_id, const char16_t* printer_serial);
  virtual ~CZELMaintenanceInfo();

  // The print server's path for this printer (data ID 28 with the serial in
  // place of its "%s"); -1000 for another system; the resolver's error.
  int SetFixedFilePath();
  // The path (set first when empty); with create 1 the file and its folders
  // are made when missing.
  const char16_t* GetFilePath(int create);
  // Another file of the same layout, such as an operator PC's copy of a
  // printer's file; -1004 for null or a path longer than the field.
  int SetFilePath(const char16_t* path);
  // Writes the entry's time under the section of its maintenance ID.
  int UpdateEntry(const SZELMaintenanceEntry& entry);
  // The time of one entry: the section of the item and the key that
  // MakeEntryKey gives for the paper code with the quality (1056) or the
  // width (1101); -1004 for an item without entries or a null output, else
  // the file reader's code. A missing entry reads as 0.
  int GetEntryTime(int width, int quality, int item, int paper, int64_t* out);
  // The entry key of a maintenance; -1004 for one without entries. Output
  // of 512 characters.
  static int MakeEntryKey(int maintenance_id, int value1, int value2, int value3, char16_t* output);

 private:
  int system_id_;
  char16_t file_path_[1024] = {};
  char16_t printer_serial_[16] = {};
};
