#pragma once
// The band interface's developer outputs, switched on in the debug settings
// file: a copy of a job's printer data in a .prn file of the "OutPrn"
// folder (the data still go to the printer), and a dump of each page's
// bands as a raw image with its page information file. Their failures never
// fail the printing.
#include <cstdint>
#include <cstdio>
#include <string>

class IMachineCtrlIF;

// The output callback's argument while the .prn copy is on.
struct PrnOutputRecord {
  IMachineCtrlIF* machine_ctrl = nullptr;
  std::u16string path;
  std::FILE* file = nullptr;
};

// Makes the "OutPrn" folder (with its parents) and creates
// "<serial>_PRN_<local time>.prn" in it for the job. 0, the folder's code,
// or -1001 when the file cannot be created.
int OpenPrnOutput(PrnOutputRecord* record, IMachineCtrlIF* machine_ctrl, const char16_t* serial);
void ClosePrnOutput(PrnOutputRecord* record);
// The output callback: the block to machine control and, once delivered,
// to the .prn file (a write failure is traced; the result stays 1).
std::uint8_t BandOutputWithPrnCopy(void* record, const void* data, std::uint32_t length);

// The bands of a page as one raw image ("BRYCE_<local time>.img") beside
// its page information file (".imf": ColorDepth, ImageSizeW, ImageSizeH).
class CBandImageDump {
 public:
  ~CBandImageDump() { Close(); }
  // One band as handed to the library: its top, right and bottom in page
  // pixels, bits its first line, at bytes_per_line.
  void OnBand(std::uint16_t band_counter, const std::uint8_t* bits, std::int32_t bytes_per_line,
              std::int32_t top, std::int32_t right, std::int32_t bottom);
  void Close();
  const std::u16string& InfoPath() const { return m_strInfoPath; }

 private:
  std::FILE* m_pFile = nullptr;
  std::u16string m_strInfoPath;
  std::int32_t m_nFirstTop = 0;
};

// The "OutPrn" folder, created with its parents: 0 or a code.
int DeveloperOutputFolder(std::u16string* folder);
