#pragma once
// The printer command table in memory, indexed by id: makes command and
// reply objects and tells which definition received bytes belong to. One
// manager per process, shared by every controller; after loading it is only
// read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "mechdriver/prt_ctrl_cmd.h"
#include "mechdriver/prt_ctrl_cmd_xml.h"
#include "mechdriver/vector_map.h"

using CmdDefTree = CVectorMap<XmlNode>;

class IPrtCtrlCmdDefMgrIF {
 public:
  virtual ~IPrtCtrlCmdDefMgrIF() = default;
  virtual bool LoadDefinitionText(std::u16string_view text) = 0;
  virtual bool LoadDefinitionFile(std::u16string_view path) = 0;
  virtual bool CreateCommand(std::int32_t id, std::unique_ptr<IPrtCtrlCmdIF>* out) = 0;
  virtual bool IdentifyCommandEx(const CZELByte& bytes, std::int32_t* id, std::int32_t* frame_length) = 0;
  virtual bool IdentifyCommand(const CZELByte& bytes, std::int32_t* id) = 0;
  virtual bool CreateReply(std::int32_t id, std::unique_ptr<IPrtCtrlCmdIF>* out) = 0;
  virtual bool IdentifyReplyEx(const CZELByte& bytes, std::int32_t* id, std::int32_t* frame_length) = 0;
  virtual bool IdentifyReply(const CZELByte& bytes, std::int32_t* id) = 0;
};

class CPrtCtrlCmdDefMgr : public IPrtCtrlCmdDefMgrIF {
 public:
  CPrtCtrlCmdDefMgr();
  ~CPrtCtrlCmdDefMgr() override;

  bool LoadDefinitionText(std::u16string_view text) override;
  bool LoadDefinitionFile(std::u16string_view path) override;
  bool CreateCommand(std::int32_t id, std::unique_ptr<IPrtCtrlCmdIF>* out) override;
  bool IdentifyCommandEx(const CZELByte& bytes, std::int32_t* id, std::int32_t* frame_length) override;
  bool IdentifyCommand(const CZELByte& bytes, std::int32_t* id) override;
  bool CreateReply(std::int32_t id, std::unique_ptr<IPrtCtrlCmdIF>* out) override;
  bool IdentifyReplyEx(const CZELByte& bytes, std::int32_t* id, std::int32_t* frame_length) override;
  bool IdentifyReply(const CZELByte& bytes, std::int32_t* id) override;

  // Ids of one index (0..4 commands, 5..9 replies), ascending.
  std::vector<std::int32_t> Ids(int index) const;
  // Documents loaded so far.
  std::size_t LoadedDocuments() const;

 private:
  // One definition, made ready when its document is indexed: the command
  // or reply every new one is a copy of, and the bytes identifying it
  // compares.
  struct Definition {
    CmdDefTree tree;
    std::shared_ptr<const CPrtCtrlCmd> fresh;
    bool has_header = false;  // without a Command part identifying throws -1
    CZELByte header;
    bool has_size = false;
    std::uint32_t size_width = 0;
    bool has_add = false;
    CZELByte add;
  };
  using DefIndex = std::map<std::int32_t, Definition>;
  // A new document read by read, then indexed; false when either fails.
  bool Load(const std::function<bool(CPrtCtrlCmdXML&)>& read);
  bool Index(std::unique_ptr<CPrtCtrlCmdXML> document);
  bool FillIndex(CPrtCtrlCmdXML& xml, std::u16string_view section, std::int32_t group, DefIndex& index);
  bool Create(const DefIndex* indexes, std::int32_t id, std::unique_ptr<IPrtCtrlCmdIF>* out);
  bool Identify(const DefIndex* indexes, const int* order, const CZELByte& bytes, std::int32_t* id,
                std::int32_t* frame_length);

  mutable std::shared_mutex lock_;  // loads write, everything else reads
  std::vector<std::unique_ptr<CPrtCtrlCmdXML>> documents_;  // the trees point into them
  DefIndex commands_[5];
  DefIndex replies_[5];
};

// The process's manager, made on first use.
CPrtCtrlCmdDefMgr* GetPrtCtrlCmdDefMgr();
