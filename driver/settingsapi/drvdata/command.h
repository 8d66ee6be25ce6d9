#pragma once
// The command objects of the driver-data command API: one per call, made
// for a command id, bound to the application record, running one of set,
// get and range on the settings object laid over the application's
// settings record.
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/settingsapi/drvdata/app_record.h"
#include "driver/settingsapi/drvdata/records.h"

class CData;

namespace zel::drvdata {

class CCommand {
 public:
  virtual ~CCommand() = default;
  virtual int Set(std::intptr_t data) = 0;
  virtual int Get(std::intptr_t data) = 0;
  virtual int Range(std::intptr_t data) = 0;
};

class CDevCommand : public CCommand {
 public:
  // Binds to the application record: locks the cache when there is one.
  explicit CDevCommand(void* record);
  ~CDevCommand() override;
  CDevCommand(const CDevCommand&) = delete;
  CDevCommand& operator=(const CDevCommand&) = delete;

  int Set(std::intptr_t data) final;
  int Get(std::intptr_t data) final;
  int Range(std::intptr_t data) final;

  // Test view: the settings object in use (null before the first call).
  CData* Settings() const { return settings_; }

 protected:
  virtual int DoSet(std::intptr_t data) = 0;
  virtual int DoGet(std::intptr_t data) = 0;
  virtual int DoRange(std::intptr_t data) = 0;

  CData& D() { return *settings_; }
  // The user-interface resource module (cached when there is a cache);
  // null when it does not load.
  zel::ui::HINSTANCE ResourceModule();

  // ---- Shared steps of the commands ----
  std::uint32_t SourceIndex();
  std::uint32_t SourceFlags(bool first);
  int CurrentSourceHas(std::uint32_t bits) { return (SourceFlags(true) & bits) != 0 ? 1 : 0; }
  // The model header's flag words in their order: 1 the first (A), 2 the
  // second (B), 3 the third (C).
  int ModelFlags(int word, std::uint32_t mask);
  std::uint32_t CurrentMediaFlags();
  // The paper at the walk over the model papers for the current source;
  // -2 when none fits.
  int SelectPaper(std::int32_t paper_id, std::int32_t width, std::int32_t length);
  struct Geometry {
    std::int32_t width, length, printable_width, printable_length, left, top;
  };
  // -9 when the resolution is 0 (nothing to convert by).
  int GetPaperGeometry(Geometry* out);
  struct Limits {
    std::int32_t largest_width, largest_length, smallest_width, smallest_length;
  };
  // The papers of the current source into ids (count when null); -7 for
  // none or an unknown default source.
  int GetSourceSizeLimits(Limits* limits, std::vector<std::int16_t>* ids);
  void ClearTwoSidedFlag4();
  // The feed mode the current source, media and paper call for (2 or 3),
  // stored with its dependent settings; 0 and nothing changed when no
  // rule applies.
  int RecomputeFeedMode();
  // Back to the plain layout (no fit to an output paper).
  void ResetLayoutKind();
  // Whether a media is usable with source index i: its source mask has
  // the source's bit, and a borderless source refuses the media with
  // 0x10000 in monochrome.
  bool MediaUsableWithSource(std::uint32_t media_index, std::uint32_t source_index);
  // The media ids the current source takes.
  std::vector<std::uint16_t> MediaForSource();
  // After a source change: a media and mode the new source takes, by the
  // automatic quality at level 1; false when none.
  bool EnsureMediaForSource();
  // The options that the current source does not allow, cleared.
  void ApplySourceOptionRules();
  // The automatic quality set: level, media and colour code; -2 when no
  // mode fits.
  int SetAutoMode(std::int32_t level, std::int32_t media, std::int32_t colour_code);
  bool TryAutoMode(std::int32_t level, std::int32_t media, std::int32_t colour_code);
  // On a roll model's source with 0x4000 or 0x80000, the options of the
  // word at 472 that the chosen media allows.
  void ApplyRollMediaOptions();
  // The number of quality steps the model offers for a media and colour
  // code: from the first mode record that can print them on the current
  // source, the records of the same media and colour mode that have a
  // level word; 0 when none fits.
  std::uint32_t CountQualitySteps(std::int32_t media, std::int32_t colour_code);
  // Colour mode of an API colour code and back.
  std::int32_t ColourModeOfCode(std::int32_t code);
  static std::int32_t CodeOfColourMode(std::int32_t mode);

 private:
  bool EnsureSettings();
  // The settings object reads the record through aligned fields: an
  // application record whose size word is not a multiple of 8 gets an
  // aligned copy, taken before and given back after every operation.
  std::uint8_t* Shadow();
  void ShadowIn();
  void ShadowOut();
  int Run(int (CDevCommand::*operation)(std::intptr_t), std::intptr_t data);

  DriverDataCache* cache_ = nullptr;
  CData* settings_ = nullptr;
  AppRecord record_;
  void* settings_record_ = nullptr;
  zel::ui::HINSTANCE module_ = nullptr;
  bool module_tried_ = false;
  zel::spooler::PrinterHandle printer_ = 0;
  GlobalHandle locked_ = nullptr;
  bool misaligned_ = false;
  std::unique_ptr<std::uint8_t[]> own_shadow_;
};

// An aligned settings record copy (freed with FreeShadow).
std::uint8_t* AllocShadow();
void FreeShadow(std::uint8_t* shadow);

// Owns at most one command object.
class CNVDI {
 public:
  CNVDI() = default;
  virtual ~CNVDI() = default;
  virtual int Set(std::intptr_t data) { return command_ ? command_->Set(data) : kNotOffered; }
  virtual int Get(std::intptr_t data) { return command_ ? command_->Get(data) : kNotOffered; }
  virtual int Range(std::intptr_t data) { return command_ ? command_->Range(data) : kNotOffered; }
  void Reset(std::unique_ptr<CCommand> command) { command_ = std::move(command); }
  CCommand* Command() const { return command_.get(); }

 private:
  std::unique_ptr<CCommand> command_;
};

// Makes the command object of an id into the holder: 1, or 0 for an
// unknown id (the holder left empty). std::bad_alloc when memory runs out.
int CreateCommand(CNVDI& holder, void* record, std::int32_t id);

// The level of a command id; -1 for an unknown one.
int CommandLevel(std::int32_t id);

}  // namespace zel::drvdata
