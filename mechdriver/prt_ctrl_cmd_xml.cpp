#include "mechdriver/prt_ctrl_cmd_xml.h"

namespace {

struct KindWord {
  std::string_view word;
  std::uint16_t code;
};

constexpr KindWord kKinds[] = {
    {"nsc/p", kCmdKindNscp},   {"remote", kCmdKindRemote},   {"d4", kCmdKindD4},
    {"byte", kCmdKindByte},    {"word", kCmdKindWord},       {"string", kCmdKindString},
    {"static", kCmdKindStatic}, {"dynamic", kCmdKindDynamic}, {"array", kCmdKindArray},
};

}  // namespace

std::uint16_t CPrtCtrlCmdXML::KindCode(std::string_view word) {
  for (const auto& k : kKinds)
    if (k.word == word) return k.code;
  return kCmdKindNone;
}

std::uint16_t CPrtCtrlCmdXML::KindOf(const XmlNode& element) {
  if (!element) return kCmdKindNone;
  return KindCode(element.attribute("type").value());
}
