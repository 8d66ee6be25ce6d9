#pragma once
// A simulated instrument: what the device libraries would answer, read from
// a control file and the sheets of printed charts (chartsim sheet).
//
// <root>/instruments/<name>/control.ini, section [Instrument]:
//   Connected=1            0: the instrument does not answer
//   DeviceType=EyeOne      as the instrument reports it
//   Version=, SerialNumber=, PhysicalFilter=1 (1 none, 2 UV cut)
//   Refuse=key,key         options the instrument refuses
//   AutoButtonMs=N         the button is pressed N ms after polling starts
//                          (-1: only a file "press" in the folder presses it)
//   LostAfter=k            lost after k readings (-1: never)
//   ShortStrip=n           the n-th strip reading comes one sample short
//   FailCalibration=1      the white tile is never accepted
//   NoChart=1              the reader never sees a chart inserted
//   ChartAfterMs=N         a chart is seen N ms after polling starts
//                          (-1: only a file "press" in the folder puts it in)
// section [Sheets]: Sheet1=path, Sheet2=path ...: the sheet read at the
// first, second ... opening (the last one again for later openings; a
// relative path is taken from the folder).
// Every opening, option, calibration, trigger and move home is appended to
// record.txt in the folder, one line each.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/chartsim/sheet_file.h"

namespace zel::meter::sim {

struct Control {
  bool connected = true;
  std::string device_type;
  std::string version = "1.0.0";
  std::string serial = "1000001";
  std::string filter = "1";
  std::set<std::string> refused;
  int auto_button_ms = -1;
  int lost_after = -1;
  int short_strip = 0;
  bool fail_calibration = false;
  bool no_chart = false;
  int chart_after_ms = 0;
  std::vector<std::string> sheets;
};

// Parses the bytes of a control file; false when one of its values is out
// of its range (the file is then not used).
bool ParseControl(std::string_view bytes, Control* out);

class Instrument {
 public:
  // name: "i1" or "i1iSis"; default_type: the device type reported when the
  // control file names none.
  Instrument(const char* name, const char* default_type);

  // Reads the control file and the sheet of this opening; the answer of
  // the connection query (0 connected).
  int Open();
  void Record(const std::string& line);

  std::mutex& Lock() { return lock_; }
  const Control& Settings() const { return control_; }
  bool Lost() const { return control_.lost_after >= 0 && readings_ >= control_.lost_after; }
  bool Connected() const { return opened_ && control_.connected && !Lost(); }
  void CountReading() { ++readings_; }
  int Readings() const { return readings_; }

  // Options as set (the instrument's own keys answer its identity).
  int SetOption(const char* key, const char* value);
  const char* GetOption(const char* key);

  // Polls waiting for an event (the button, a chart): true once the
  // automatic delay has passed since polling began or the "press" file is
  // there; then the next event starts a new wait.
  bool EventDue(int delay_ms);

  // The sheet's positions in page and cell order.
  const std::vector<const chartsim::SheetPosition*>& Positions() const { return positions_; }
  const chartsim::ChartSheet& Sheet() const { return sheet_; }
  // The positions of one page (1-based, in cell order; cell -> reading).
  const std::map<int, chartsim::SheetPosition>* Page(int page) const;

 private:
  std::string name_;
  std::string default_type_;
  std::mutex lock_;
  Control control_;
  chartsim::ChartSheet sheet_;
  std::vector<const chartsim::SheetPosition*> positions_;
  std::map<std::string, std::string> options_;
  bool opened_ = false;
  int readings_ = 0;
  bool waiting_ = false;
  std::chrono::steady_clock::time_point wait_start_{};
};

}  // namespace zel::meter::sim
