// Opening a skinned dialog of 100 controls dressed from a 100-key resource
// file, beside the same dialog with resource flags 0.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/window.h"

namespace {

using namespace zel;

constexpr int kControls = 100;

class BenchDialog : public uikit::CNvfDialog {
 public:
  explicit BenchDialog(ui::DWORD flags) : CNvfDialog(flags, 1, nullptr) {}
  void PreApplyResources() override {
    SetWindowText(u"DialogBench");
    for (int i = 0; i < kControls; ++i)
      ui::SetWindowTextW(GetDlgItem(1000 + i)->m_hWnd, (u"Ctl" + ToUtf16(std::to_string(i))).c_str());
  }
};

struct Setup {
  std::unique_ptr<ResourceBundle> bundle;
  std::vector<std::uint8_t> tmpl;
  Setup() {
    ui::UseTestFont(true);
    ui::DialogTemplate t;
    t.style = ui::WS_POPUP;
    t.cx = 400;
    t.cy = 300;
    for (int i = 0; i < kControls; ++i)
      t.items.push_back(ui::MakeDialogItem(0x82, nullptr, u"x", static_cast<ui::DWORD>(1000 + i), ui::WS_CHILD | ui::WS_VISIBLE,
                                           (i % 10) * 35, (i / 10) * 25, 30, 12));
    tmpl = ui::WriteDialogTemplate(t);
    ResourceBundleWriter w;
    w.Add(ResourceKey(ui::RT_DIALOG), ResourceKey(std::uint16_t{1}), tmpl);
    bundle = ResourceBundle::FromBytes(w.Bytes());
    ui::SetResourceInstance(bundle.get());
    const auto dir = std::filesystem::temp_directory_path() / "zel_uikit_dialog_bench";
    std::filesystem::create_directories(dir);
    std::ofstream xml(dir / "Bench.xml");
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><DialogBench>";
    for (int i = 0; i < kControls; ++i)
      xml << "<Ctl" << i << "><Caption os=\"Com\"><default>Caption " << i << "</default></Caption>"
          << "<Position os=\"Com\"><default>TopLeft," << i << ",5/TopLeft," << i + 30 << ",17</default></Position></Ctl"
          << i << ">";
    xml << "</DialogBench></Root>\n";
    xml.close();
    uikit::Resources().Load(ToUtf16(dir.string()), u"Bench", uikit::CLocale(u"en", u"US", u""));
  }
};

void Open(benchmark::State& state, ui::DWORD flags) {
  static Setup setup;
  for (auto _ : state) {
    BenchDialog dlg(flags);
    dlg.Create(1, nullptr);
    dlg.DestroyWindow();
  }
}

void BM_OpenDressed(benchmark::State& state) { Open(state, uikit::ApplyAll); }
BENCHMARK(BM_OpenDressed);
void BM_OpenPlain(benchmark::State& state) { Open(state, 0); }
BENCHMARK(BM_OpenPlain);

}  // namespace

BENCHMARK_MAIN();
