// zelmodeldata: builds the binary model data files from a description, and
// dumps a printer's model data as the driver loads it.
//   zelmodeldata build <description> <output.dat>
//       writes <output.dat> and, with two or more ink sets, one
//       <output>_<suffix>.dat per ink-set suffix
//   zelmodeldata dump <printer> [<kind> <index>]
//       counts, index and suffix, installed paper kinds; or one record in
//       hex (kinds: setting paper source kind rawkind mode)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/settings/cfg_dat.h"
#include "driver/tools/model_data_builder.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace {

int Build(const char* description, const std::string& output) {
  std::ifstream in(description);
  if (!in) {
    std::fprintf(stderr, "zelmodeldata: cannot read %s\n", description);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  zel::drv::ModelDataFile file;
  std::string error;
  if (!zel::drv::BuildModelData(text.str(), &file, &error)) {
    std::fprintf(stderr, "zelmodeldata: %s: %s\n", description, error.c_str());
    return 1;
  }
  auto write = [&](const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    return static_cast<bool>(out);
  };
  if (!write(output)) return 1;
  if (file.suffixes.size() >= 2) {
    const std::string stem = output.substr(0, output.rfind('.'));
    for (const auto& s : file.suffixes)
      if (!s.empty() && !write(stem + "_" + s + ".dat")) return 1;
  }
  return 0;
}

void Hex(const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) std::printf("%02X%s", p[i], (i % 16 == 15 || i + 1 == n) ? "\n" : " ");
}

int Dump(const char* printer_name, const char* kind, const char* index) {
  const std::u16string name = zel::ToUtf16(printer_name);
  zel::spooler::PrinterHandle printer = 0;
  if (!zel::spooler::OpenPrinter(name, &printer)) {
    std::fprintf(stderr, "zelmodeldata: no printer %s\n", printer_name);
    return 1;
  }
  CCfgDat model;
  model.Init(name.c_str(), name.c_str(), printer);
  if (model.EnsureLoaded() != 1) {
    std::fprintf(stderr, "zelmodeldata: the model data of %s does not load\n", printer_name);
    zel::spooler::ClosePrinter(printer);
    return 1;
  }
  if (kind) {
    const auto i = static_cast<std::uint16_t>(std::stoul(index));
    std::uint8_t block[320] = {};
    static const struct {
      const char* name;
      cfgdat::Kind kind;
      std::size_t size;
    } kKinds[] = {{"setting", cfgdat::Kind::PrintSetting, 128}, {"paper", cfgdat::Kind::Paper, 56},
                  {"source", cfgdat::Kind::Source, 72},        {"kind", cfgdat::Kind::PaperKind, 56},
                  {"rawkind", cfgdat::Kind::RawPaperKind, 56}, {"mode", cfgdat::Kind::Mode, 320}};
    int ok = 0;
    std::size_t n = 0;
    for (const auto& k : kKinds)
      if (std::string(kind) == k.name) ok = model.CopyRecord(k.kind, i, block, static_cast<std::uint32_t>(n = k.size));
    zel::spooler::ClosePrinter(printer);
    if (!ok) {
      std::fprintf(stderr, "zelmodeldata: no %s record %s\n", kind, index);
      return 1;
    }
    Hex(block, n);
    return 0;
  }
  std::uint32_t v = 0;
  auto line = [&](const char* label, int (CCfgDat::*get)(std::uint32_t*)) {
    (model.*get)(&v);
    std::printf("%s %u\n", label, v);
  };
  line("count_a", &CCfgDat::GetCountA);
  line("count_b", &CCfgDat::GetCountB);
  line("count_c", &CCfgDat::GetCountC);
  line("count_d", &CCfgDat::GetCountD);
  line("count_e", &CCfgDat::GetCountE);
  line("papers", &CCfgDat::GetPaperCount);
  line("sources", &CCfgDat::GetSourceCount);
  line("levels", &CCfgDat::GetLevelCount);
  line("paper_kinds", &CCfgDat::GetPaperKindCount);
  line("unfiltered_paper_kinds", &CCfgDat::GetRawPaperKindCount);
  line("modes", &CCfgDat::GetModeCount);
  line("lfp_records", &CCfgDat::GetLfpCount);
  std::printf("ink_count %u\n", model.GetInkCount());
  std::printf("index_entries %u\n", model.IndexCount());
  std::uint8_t ink[32];
  model.GetPrinterInkKey(ink);
  const std::uint16_t entry = model.FindIndexEntry(ink + 8);
  char16_t suffix[64];
  model.BuildFileSuffix(entry, suffix);
  std::printf("index_entry %u\nsuffix %s\n", entry, zel::ToUtf8(suffix).c_str());
  std::uint32_t count = 0, list[12];
  if (model.GetInstalledPapers(&count, list, 12) == 1) {
    std::printf("installed_paper_kinds");
    for (std::uint32_t i = 0; i < count; ++i) std::printf(" %u", list[i]);
    std::printf("\n");
  }
  std::printf("paper_kind_codes");
  model.GetPaperKindCount(&count);
  for (std::uint16_t i = 0; i < count; ++i) {
    model.GetPaperKindDword0(i, &v);
    std::printf(" %u", v);
  }
  std::printf("\n");
  zel::spooler::ClosePrinter(printer);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "build") return Build(argv[2], argv[3]);
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "dump")
      return Dump(argv[2], argc == 5 ? argv[3] : nullptr, argc == 5 ? argv[4] : nullptr);
  } catch (...) {
    std::fprintf(stderr, "zelmodeldata: failed\n");
    return 1;
  }
  std::fprintf(stderr, "usage: zelmodeldata build <description> <output.dat>\n"
                       "       zelmodeldata dump <printer> [setting|paper|source|kind|rawkind|mode <index>]\n");
  return 2;
}
