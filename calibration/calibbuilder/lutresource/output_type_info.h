// OutputTypeInfo.def: the names of the ink codes, output types and ink duty
// tags used inside LUT resources, with look-ups in both directions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Filled by one successful load and read through const look-ups afterwards. A failed load can
// leave the first sections filled, and the look-ups and table accessors then show them, so
// IsLoaded is the test for a complete set. A load may be tried again after a failure.
class COutputTypeInfo {
 public:
  struct InkCode {
    std::string name;
    std::int32_t code = 0;
    std::string symbol;
    std::int32_t values[3] = {0, 0, 0};
  };
  struct OutputType {
    std::string name;
    std::int32_t code = 0;
    std::int32_t value = 0;
    // Codes resolved from the ink names during parsing; 255 marks a name the ink list does not
    // have.
    std::vector<std::int32_t> inks;
  };
  struct DutyTag {
    std::string name;
    std::string second_name;
    std::int32_t code = 0;
    std::int32_t value = 0;
    // Sized to the number of ink codes read from the same text.
    std::vector<std::int32_t> per_ink;
  };
  struct OldDutyTag {
    std::string name;
    std::int32_t value = 0;
    std::string text;
  };
  struct DutyList {
    std::int32_t output_type = 0;
    // Resolved from tag names; -1 does not occur in a loaded object, since Parse gives up on it.
    std::vector<std::int32_t> duty_tags;
  };

  // 1 read (or read before), 0 failed.
  int LoadDefinitions(const std::string& path);
  // The same reading from bytes already in memory.
  int LoadFromBytes(const std::uint8_t* data, std::size_t size);
  bool IsLoaded() const { return loaded_ == 1; }

  int InkCodeByName(const std::string& name) const;           // 255
  std::string InkNameByCode(int code) const;                  // ""
  std::string InkNameBySymbol(const std::string& sym) const;  // ""
  std::string SymbolByInkCode(int code) const;                // ""
  std::string OutputTypeNameByCode(int code) const;           // ""
  int OutputTypeCodeByName(const std::string& name) const;    // -1
  std::string DutyTagNameByCode(int code) const;              // ""
  int DutyTagCodeByName(const std::string& name) const;       // -1
  int OldDutyTagValue(const std::string& name_or_text) const; // -1
  std::string OldDutyTagText(int index) const;                // ""
  std::uint8_t DutyTagCount(int output_type_code) const;      // 0
  // Duty tag codes of an output type's duty list; null when none.
  const std::vector<std::int32_t>* DutyTagCodes(int output_type_code) const;

  static std::string NormalizeOutputTypeName(const std::string& name);

  const std::vector<InkCode>& InkCodes() const { return inks_; }
  const std::vector<OutputType>& OutputTypes() const { return output_types_; }
  const std::vector<DutyTag>& DutyTags() const { return duty_tags_; }
  const std::vector<OldDutyTag>& OldDutyTags() const { return old_duty_tags_; }
  const std::vector<DutyList>& DutyLists() const { return duty_lists_; }
  const std::string& UpdateDate() const { return date_; }
  const std::string& UpdateTime() const { return time_; }

  static constexpr int kSupportedVersion = 1000;

 private:
  int Parse(const char* text, std::size_t size);

  std::vector<InkCode> inks_;
  std::vector<OutputType> output_types_;
  std::vector<DutyTag> duty_tags_;
  std::vector<OldDutyTag> old_duty_tags_;
  std::vector<DutyList> duty_lists_;
  int loaded_ = 0;
  // Kept apart from loaded_ because Parse itself looks up names in finished sections while loaded_
  // is still 0.
  int inks_read_ = 0, output_types_read_ = 0, duty_tags_read_ = 0, old_duty_tags_read_ = 0;
  std::string keyword_ = "OutputTypeInfo";
  // Date and time keep these defaults until a parse reads the header.
  std::string date_ = "0000/00/00";
  std::string time_ = "00:00:00";
  // Column and row counts as the text declares them, indexed in section order: ink codes, output
  // types, duty tags, old duty tags, duty lists.
  int columns_[5] = {0, 0, 0, 0, 0};
  int rows_[5] = {0, 0, 0, 0, 0};
};
