#pragma once
// A reply of the printer, built from its reply definition: every part takes
// its default bytes unless set; static fields always appear, dynamic fields
// only when asked for, array fields with the items added; size fields are
// counted from what follows them.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/command_table.h"

namespace qm_emu {

class ReplyFrame {
 public:
  // The values of one level: the definition itself, a field or an array item.
  class Values {
   public:
    Values& Set(std::string_view key, Bytes value);
    Values& Set(std::string_view key, std::string_view text);
    Values& SetByte(std::string_view key, std::uint8_t v) { return Set(key, Bytes{v}); }
    Values& SetWord(std::string_view key, std::uint16_t v);  // little-endian
    // A dynamic or static field under this level's FieldDef (made on first use).
    Values& Field(std::string_view name);
    // A new item of an array field under this level's FieldDef.
    Values& AddItem(std::string_view array);

   private:
    friend class ReplyFrame;
    std::map<std::string, Bytes, std::less<>> params_;
    std::map<std::string, Values, std::less<>> fields_;
    std::map<std::string, std::vector<Values>, std::less<>> items_;
  };

  // Throws std::invalid_argument for an id the table has no reply for.
  ReplyFrame(const CommandTable& table, std::int32_t reply_id);

  Values& Root() { return root_; }
  Values& Set(std::string_view key, std::string_view text) { return root_.Set(key, text); }
  Values& Field(std::string_view name) { return root_.Field(name); }

  Bytes Build() const;

 private:
  static Bytes BuildLevel(const std::vector<Part>& parts, const Values& v);

  const Definition* def_;
  Values root_;
};

// The short answer of a "Result" reply ("OK", "NA", "BUSY").
Bytes ResultReply(const CommandTable& table, std::int32_t reply_id, std::string_view result);

}  // namespace qm_emu
