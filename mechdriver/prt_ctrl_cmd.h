#pragma once
// A printer command or reply made from a definition of the command table:
// a tree of part values that mirrors the definition. Requests set
// parameters by key and build the bytes, or parse reply bytes into the tree
// and read fields and parameters by key. Parsing never reads past the bytes
// it is given.
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "common/xml_access.h"
#include "mechdriver/vector_map.h"
#include "mechdriver/zel_byte.h"

// Channel kinds of the command kinds.
inline constexpr std::uint32_t kChannelNscp = 0x10010004;
inline constexpr std::uint32_t kChannelRemote = 0x10010003;
inline constexpr std::uint32_t kChannelPacket = 0x10000005;

// The value of one part: its bytes and how a reply fills it.
class CZELByteCommand : public CZELByte {
 public:
  // The most bytes taken from a reply without a terminator.
  std::uint32_t GetMaxSize() const { return max_size_; }
  void SetMaxSize(std::uint32_t n) { max_size_ = n; }
  const CZELByte* GetTerminator() const { return terminator_.get(); }
  void SetTerminator(const CZELByte& bytes) { terminator_ = std::make_shared<const CZELByte>(bytes); }
  const std::u16string& GetKey() const;
  void SetKey(std::u16string key) { key_ = std::make_shared<const std::u16string>(std::move(key)); }
  std::uint16_t GetKind() const { return kind_; }
  void SetKind(std::uint16_t kind) { kind_ = kind; }

  // Takes this part's bytes from a reply: up to the terminator when it has
  // one (the terminator stays for the next part), else at most the maximum
  // size. Returns the count taken.
  std::uint32_t ReadFrom(const unsigned char* p, std::uint32_t remaining);

 private:
  std::uint32_t max_size_ = 0;
  // Set once from the definition and shared by the copies of the part.
  std::shared_ptr<const CZELByte> terminator_;
  std::shared_ptr<const std::u16string> key_;
  std::uint16_t kind_ = 0;
};

class IPrtCtrlCmdDataIF {
 public:
  virtual ~IPrtCtrlCmdDataIF() = default;
  // The part value, or null when the part has none.
  virtual CZELByteCommand* GetData() = 0;
  virtual void SetData(const CZELByte& bytes) = 0;
  // Stores at most the part's maximum size; returns the new length.
  virtual std::uint32_t SetDataWithin(const CZELByte& bytes) = 0;
};

class CPrtCtrlCmdData;
using CmdNode = CVectorMap<CPrtCtrlCmdData>;

class CPrtCtrlCmdData : public IPrtCtrlCmdDataIF {
 public:
  CPrtCtrlCmdData() = default;
  // The part's value with its defaults, from its element of the table.
  explicit CPrtCtrlCmdData(const XmlNode& element);

  CZELByteCommand* GetData() override { return value_ ? &*value_ : nullptr; }
  void SetData(const CZELByte& bytes) override;
  std::uint32_t SetDataWithin(const CZELByte& bytes) override;

  void CopyFrom(const CPrtCtrlCmdData& other) { *this = other; }
  XmlNode GetElement() const { return element_; }
  XmlNode SetElement(const XmlNode& element) {
    fresh_.reset();
    return element_ = element;
  }
  // For a dynamic or array field: a new instance of it (MakeFresh of the
  // element), made once with the tree and shared by its copies; null when
  // not made.
  const std::shared_ptr<const CmdNode>& GetFresh() const { return fresh_; }
  void SetFresh(std::shared_ptr<const CmdNode> fresh) { fresh_ = std::move(fresh); }
  CZELByteCommand* GetCommand() { return GetData(); }
  CZELByteCommand* SetCommand(const CZELByteCommand& value) {
    value_ = value;
    return &*value_;
  }
  // Empties the bytes; keeps the maximum size, terminator, key and kind.
  void Empty();

 private:
  std::optional<CZELByteCommand> value_;
  XmlNode element_;
  std::shared_ptr<const CmdNode> fresh_;
};

class IPrtCtrlCmdIF {
 public:
  virtual ~IPrtCtrlCmdIF() = default;
  // Every node argument may be null, meaning the root.
  virtual CmdNode* GetArrayItem(CmdNode* node, std::u16string_view name, std::uint32_t index) = 0;
  // The field under the node's FieldDef; missing throws the int -1.
  virtual CmdNode* GetField(CmdNode* node, std::u16string_view name) = 0;
  virtual CmdNode* AddFieldItem(CmdNode* node, std::u16string_view name) = 0;
  virtual std::uint32_t GetArrayItemCount(CmdNode* node, std::u16string_view name) = 0;
  virtual IPrtCtrlCmdDataIF* GetParam(CmdNode* node, std::u16string_view key) = 0;
  virtual IPrtCtrlCmdDataIF* GetFieldParam(CmdNode* node, std::u16string_view field, std::u16string_view key,
                                           std::uint32_t index) = 0;
  // Bytes consumed; 0 when the frame's header does not match.
  virtual std::uint32_t Parse(CmdNode* node, const CZELByte& bytes) = 0;
  virtual bool Build(CmdNode* node, CZELByte& out) = 0;
  virtual bool GetParamNames(CmdNode* node, std::list<std::u16string>& names) = 0;
  virtual bool GetFieldsWithData(CmdNode* node, std::list<std::u16string>& names) = 0;
  virtual std::uint32_t GetChannelKind() = 0;
};

class CPrtCtrlCmd : public IPrtCtrlCmdIF {
 public:
  // A command with every part at its default, from a definition element.
  explicit CPrtCtrlCmd(const XmlNode& definition);

  CmdNode* GetArrayItem(CmdNode* node, std::u16string_view name, std::uint32_t index) override;
  CmdNode* GetField(CmdNode* node, std::u16string_view name) override;
  CmdNode* AddFieldItem(CmdNode* node, std::u16string_view name) override;
  std::uint32_t GetArrayItemCount(CmdNode* node, std::u16string_view name) override;
  IPrtCtrlCmdDataIF* GetParam(CmdNode* node, std::u16string_view key) override;
  IPrtCtrlCmdDataIF* GetFieldParam(CmdNode* node, std::u16string_view field, std::u16string_view key,
                                   std::uint32_t index) override;
  std::uint32_t Parse(CmdNode* node, const CZELByte& bytes) override;
  bool Build(CmdNode* node, CZELByte& out) override;
  bool GetParamNames(CmdNode* node, std::list<std::u16string>& names) override;
  bool GetFieldsWithData(CmdNode* node, std::list<std::u16string>& names) override;
  std::uint32_t GetChannelKind() override;
  CPrtCtrlCmd& CopyFrom(const CPrtCtrlCmd& other);

  CmdNode& Root() { return root_; }

  // A part element with its defaults and its element children; inside a
  // nested dynamic or array field every value starts empty.
  static CmdNode MakeFresh(const XmlNode& element);
  // A child part below a parent of the inherited kind.
  static CmdNode MakeNode(const XmlNode& element, std::uint16_t inherited_kind);
  // A new instance of a dynamic or array field: a copy of the one made with
  // the field, else MakeFresh of its element.
  static CmdNode FreshField(const CmdNode& field);
  // The default bytes of a part element.
  static CZELByte DefaultBytes(const XmlNode& element);
  // A part's key: its name attribute, else its tag name.
  static std::u16string KeyOf(const XmlNode& element);

 private:
  CmdNode& Node(CmdNode* node) { return node ? *node : root_; }
  std::uint32_t ParseNode(CmdNode& node, const unsigned char* p, std::uint32_t length);
  std::uint32_t ParseFields(CmdNode& node, CmdNode& field_def, const unsigned char* p, std::uint32_t remaining);
  static std::uint32_t ComputeSizes(CmdNode& node);
  static void AppendBytes(const CmdNode& node, CZELByte& out);
  // Whether AppendBytes gives any byte.
  static bool HasBytes(const CmdNode& node);

  CmdNode root_;
};

// Parameter access shared by every request family (null node: the root).
bool GetByteParam(IPrtCtrlCmdIF* cmd, std::u16string_view key, CmdNode* node, std::uint8_t& out);
bool GetUInt16Param(IPrtCtrlCmdIF* cmd, std::u16string_view key, CmdNode* node, std::uint16_t& out);
bool GetUInt32Param(IPrtCtrlCmdIF* cmd, std::u16string_view key, std::uint32_t& out);
bool GetTextParam(IPrtCtrlCmdIF* cmd, std::u16string_view key, CmdNode* node, std::string& out);
bool GetBytesParam(IPrtCtrlCmdIF* cmd, std::u16string_view key, CZELByte& out, CmdNode* node);
bool SetByteParam(IPrtCtrlCmdIF* cmd, std::u16string_view key, std::uint8_t value);
bool SetUInt16Param(IPrtCtrlCmdIF* cmd, std::u16string_view key, bool big_endian, std::uint16_t value);
bool SetUInt32Param(IPrtCtrlCmdIF* cmd, std::u16string_view key, std::uint32_t value, bool big_endian);
