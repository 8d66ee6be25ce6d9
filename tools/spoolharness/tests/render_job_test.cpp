// The render module's part of the harness: jobs from description files
// driven through SpoolRenderer64 into its recording output.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <lcms2.h>

#include "platform/color/color_profile.h"
#include "platform/process.h"
#include "platform/registry_api.h"
#include "spoolrenderer/jobcontrol/records/compose.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"
#include "testsupport/trace_lines.h"
#include "testsupport/child.h"
#include "platform/root.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/despool_job.h"

namespace {

namespace fs = std::filesystem;
namespace reg = zel::reg;

// Fixture for tests that check the renderer from outside its process. A test passes description
// lines to Render, which runs the harness as a child and returns its standard output. That text
// holds the harness's own answers (start, page, end) and, after "output: ", what the recording
// output was asked to do, which Output picks out. Files and registry values under root_ outlive a
// single Render, so a test that runs several jobs has to undo what the next one must not see.
class RenderThroughTheHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto drv = root_.path() / "drv";
    fs::create_directories(drv);
    // The ini below names the modules by these link names, so a link and its ini entry have to
    // change together. Tests that need other modules rewrite the ini.
    fs::create_symlink(zel::test::LibDir() / "libRegistryAccess64.so", drv / "NVAUDF64.so");
    fs::create_symlink(zel::test::LibDir() / "libjc_red_eye_double.so", drv / "RedEye64.so");
    zel::test::WriteFile(drv / "QM8200.ini",
                         "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\nRedEyeModule=RedEye64.so\n");
  }
  // Runs a job of the given description lines; its standard output.
  std::string Render(const std::string& lines, int* code = nullptr) {
    const fs::path file = root_.path() / "job.txt";
    // The three common lines come first and the caller's lines follow unchanged, so a caller ends
    // its last line with a newline itself. Settings and pages share the one text, in the order the
    // caller gives them.
    zel::test::WriteFile(file, "driver_ini = drv/QM8200.ini\ndriver_key = QM-8200\noutput = recording\n" + lines);
    std::string out;
    // A harness that hangs is given up after 30 seconds instead of blocking the whole test run.
    const int rc = zel::RunProcess({Harness(), "render", file.string()}, &out, std::chrono::seconds(30));
    if (code) *code = rc;
    return out;
  }
  static std::string Harness() { return (zel::test::BinDir() / "spoolharness").string(); }
  // The lines of the recording output, without their prefix.
  static std::string Output(const std::string& out) {
    std::string lines;
    // The 8 is the length of "output: ": "output: EndDoc\n" yields "EndDoc\n". The search resumes
    // at the newline just found. If the last line has no newline, end is npos, substr takes the
    // rest of the text and the next find from npos ends the loop.
    for (std::size_t at = 0; (at = out.find("output: ", at)) != std::string::npos;) {
      const auto end = out.find('\n', at);
      lines += out.substr(at + 8, end - at - 8) + "\n";
      at = end;
    }
    return lines;
  }
  // Repeats one page line n times. Going by the cases below, the three numbers of a summary are
  // flags (0x2 for a monochrome page), the count of images and a weight, so the default page is
  // one light sheet with a single image.
  static std::string Pages(int n, const std::string& page = "summary 0 1 0") {
    std::string lines;
    for (int i = 0; i < n; ++i) lines += "page = " + page + "\n";
    return lines;
  }
  // Stores the flag as a single binary byte in the printer's machine key, where the harness
  // process reads it during the next Render. A failed ASSERT_EQ returns from this helper alone;
  // the calling test goes on.
  void SetPmFlag(std::uint8_t value) {
    reg::HKey key = 0;
    ASSERT_EQ(reg::RegCreateKeyEx(reg::kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200", 0, nullptr, 0,
                                  reg::kKeyAllAccess, nullptr, &key, nullptr),
              reg::kOk);
    reg::RegSetValueEx(key, u"PMFlag", 0, reg::kRegBinary, &value, 1);
    reg::RegCloseKey(key);
  }

  zel::test::TempRoot root_;
};

// Drives page placement from the description to the recorded calls. In the four-up case the
// 2000x3000 sheet splits into cells of 1000x1500. Order 1 puts page 1 in cell 2 at 1000,0, page 2
// in cell 0 at 0,0, page 3 in cell 3 and page 4 in cell 1. Pages 5 and 6 fill cells 2 and 0 of a
// second sheet, and its empty cells leave no line.
TEST_F(RenderThroughTheHarness, PagesIntoSheets) {
  struct Case {
    const char* name;
    std::string description;
    std::string results;  // page and end answers
    std::string output;   // recording output
  };
  // Poster masks select tiles by bit: 0x5 has bits 0 and 2 set, so tiles 0 and 2 become sheets,
  // and layout flag 0x800 turns their order round. The poster cell reports last 0 even when its
  // page is marked last, unlike the two-up and chain cases. A job without pages expects no
  // StartDoc at all, because the document opens with its first sheet.
  const Case cases[] = {
      {"four-up, order 1, six pages",
       "layout_flags = 0x8\nnup_kind = 3\nnup_order = 1\n" + Pages(6),
       "page 1 -> 1\npage 2 -> 1\npage 3 -> 1\npage 4 -> 1\npage 5 -> 1\npage 6 -> 1\nend -> 1\n",
       "StartDoc 1\nStartPage tile 0 mode 2 sheet 2000x3000 -> 1\nCell 0 page 2 last 0\nCell 1 page 4 last 0\n"
       "Cell 2 page 1 last 0\n"
       "Cell 3 page 3 last 0\nMoveOrigin 0 0 0\nMoveOrigin 1 0 1500\nMoveOrigin 2 1000 0\nMoveOrigin 3 1000 1500\nEndPage 0\n"
       "StartPage tile 0 mode 2 sheet 2000x3000 -> 1\nCell 0 page 6 last 0\nCell 2 page 5 last 0\nMoveOrigin 0 0 0\n"
       "MoveOrigin 2 1000 0\nEndPage 0\nEndDoc\n"},
      {"two-up, order 5, one page printed by the end",
       "layout_flags = 0x8\nnup_kind = 2\nnup_order = 5\npage = summary 0 1 0 last\n",
       "page 1 -> 1\nend -> 1\n",
       "StartDoc 1\nStartPage tile 0 mode 2 sheet 3000x2000 -> 1\nCell 1 page 1 last 1\nMoveOrigin 1 1500 0\nEndPage 0\n"
       "EndDoc\n"},
      {"no pages", "layout_flags = 0x8\nnup_kind = 2\n", "end -> 1\n", ""},
      {"poster of four tiles, mask 0x5",
       "feature_flags = 0x1\nposter_division = -1\npage = summary 0 1 0 mask 0x5\n",
       "page 1 -> 1\nend -> 1\n",
       "StartDoc 1\nStartPage tile 0 mode 2 sheet 2000x3000 -> 1\nCell 0 page 1 last 0\nMoveOrigin 0 0 0\nEndPage 0\n"
       "StartPage tile 2 mode 2 sheet 2000x3000 -> 1\nCell 0 page 1 last 0\nMoveOrigin 0 0 0\nEndPage 0\nEndDoc\n"},
      {"poster tiles in reverse",
       "feature_flags = 0x1\nposter_division = -1\nlayout_flags = 0x800\npage = summary 0 1 0 mask 0x5 last\n",
       "page 1 -> 1\nend -> 1\n",
       "StartDoc 1\nStartPage tile 2 mode 2 sheet 2000x3000 -> 1\nCell 0 page 1 last 0\nMoveOrigin 0 0 0\nEndPage 0\n"
       "StartPage tile 0 mode 2 sheet 2000x3000 -> 1\nCell 0 page 1 last 0\nMoveOrigin 0 0 0\nEndPage 0\nEndDoc\n"},
      {"pages in files, a chain of three",
       "page = chain p1 3 0 1 0\npage = chain p2 1 0 1 0 last\n",
       "page 1 -> 1\npage 2 -> 1\nend -> 1\n",
       "StartDoc 1\nStartPage tile 0 mode 2 sheet 2000x3000 -> 1\nCell 0 page 1 last 0\nMoveOrigin 0 0 0\nEndPage 0\n"
       "StartPage tile 0 mode 2 sheet 2000x3000 -> 1\nCell 0 page 2 last 1\nMoveOrigin 0 0 0\nEndPage 0\nEndDoc\n"},
  };
  for (const Case& c : cases) {
    int code = -1;
    const std::string out = Render(c.description, &code);
    EXPECT_EQ(code, 0) << c.name << "\n" << out;
    // The answers are matched as one run directly after "start 1", so an extra or missing answer
    // between them fails the case.
    EXPECT_NE(out.find("start 1\n" + c.results), std::string::npos) << c.name << "\n" << out;
    EXPECT_EQ(Output(out), c.output) << c.name;
  }
}

TEST_F(RenderThroughTheHarness, SpoolRenderer64PrintsOnlyToFiles) {
  // SpoolRenderer64 itself, without the harness's recording output: a job
  // that does not print to files has no output, its sheets fail and
  // nothing is recorded.
  const fs::path log = zel::MachineRoot() / "fixtures" / "RecordingOutput.log";
  // The description is written by hand because Render puts "output = recording" into its jobs,
  // which is the very setting this test leaves out.
  const fs::path file = root_.path() / "plain.txt";
  zel::test::WriteFile(file, "driver_ini = drv/QM8200.ini\ndriver_key = QM-8200\n" + Pages(2));
  std::string out;
  // The exit code stays 0 although both pages answer 0: failed sheets show in the answers, not in
  // the harness's exit code.
  EXPECT_EQ(zel::RunProcess({Harness(), "render", file.string()}, &out, std::chrono::seconds(30)), 0) << out;
  EXPECT_NE(out.find("start 1\npage 1 -> 0\npage 2 -> 0\n"), std::string::npos) << out;
  EXPECT_EQ(Output(out), "");
  EXPECT_FALSE(fs::exists(log));
}

// Two-up and poster division -4 each turn the sheet from 2000x3000 to 3000x2000. Together the two
// turns cancel out and the sheet is 2000x3000 again, so neither may simply force one orientation.
TEST_F(RenderThroughTheHarness, SheetSwaps) {
  struct Case {
    const char* name;
    std::string description;
    const char* sheet;
  };
  const Case cases[] = {
      {"one page a sheet", Pages(1), "sheet 2000x3000"},
      {"two-up", "layout_flags = 0x8\nnup_kind = 2\n" + Pages(2), "sheet 3000x2000"},
      {"poster division -4", "poster_division = -4\n" + Pages(1), "sheet 3000x2000"},
      {"both", "layout_flags = 0x8\nnup_kind = 2\nposter_division = -4\n" + Pages(2), "sheet 2000x3000"},
  };
  for (const Case& c : cases) {
    const std::string output = Output(Render(c.description));
    EXPECT_NE(output.find(std::string("mode 2 ") + c.sheet + " -> 1\n"), std::string::npos) << c.name << "\n" << output;
  }
}

// Checks when a sheet is printed in bands and how large they are. A plain banded sheet asks for 16
// four times and the last answer is 2, which ends the sheet. After 9 images on a sheet the
// requests are 16, 32, 32, and the following sheet keeps that pattern although it holds a single
// image.
TEST_F(RenderThroughTheHarness, BandingAndDoubleBands) {
  struct Case {
    const char* name;
    std::string description;
    // True writes 0x04 to "PMFlag" before the job, which turns banding off; false leaves the
    // registry as it is.
    bool pm_flag_off;
    std::string bands;  // the NextBand lines
  };
  // The order of the cases matters. "PMFlag missing" has to run before the case that writes the
  // value, since the loop resets it to 0 and does not delete it. The last case therefore runs with
  // the value present and 0, and still expects bands.
  const Case cases[] = {
      {"no settings record: never banded", Pages(1), false, ""},
      {"banded, \"PMFlag\" missing", "settings = blank 220\n" + Pages(1), false,
       "NextBand 16 -> 1\nNextBand 16 -> 1\nNextBand 16 -> 1\nNextBand 16 -> 2\n"},
      {"job switch bit 9", "settings = blank 220\njob_switches = 0x200\n" + Pages(1), false, ""},
      {"\"PMFlag\" 0x04", "settings = blank 220\n" + Pages(1), true, ""},
      {"after a sheet of 9 images, double bands from the second",
       "settings = blank 220\npage = summary 0 9 0\npage = summary 0 1 0\n", false,
       "NextBand 16 -> 1\nNextBand 32 -> 1\nNextBand 32 -> 2\nNextBand 16 -> 1\nNextBand 32 -> 1\nNextBand 32 -> 2\n"},
  };
  for (const Case& c : cases) {
    if (c.pm_flag_off) SetPmFlag(0x04);
    const std::string output = Output(Render(c.description));
    std::string bands;
    // Collects the NextBand lines with their newlines (hence the + 1) and drops the rest, so the
    // cases need not repeat the cells and origins.
    for (std::size_t at = 0; (at = output.find("NextBand", at)) != std::string::npos;) {
      const auto end = output.find('\n', at);
      bands += output.substr(at, end - at + 1);
      at = end;
    }
    EXPECT_EQ(bands, c.bands) << c.name << "\n" << output;
    // An empty band list would also come from a sheet that failed early. The finished page shows
    // that the sheet was printed without bands.
    EXPECT_NE(output.find("EndPage 0\n"), std::string::npos) << c.name;
    // The value lives in the fixture's registry beyond this run, so without the reset the next
    // case would lose its bands.
    if (c.pm_flag_off) SetPmFlag(0);
  }
}

TEST_F(RenderThroughTheHarness, OutputModesAndFailedSheets) {
  // Monochrome pages select mode 1, whose output cannot be made: the page
  // fails, error bit 2 turns the end into an abort.
  const std::string out = Render("output_flags = 0xA\npage = summary 0x2 1 0\npage = summary 0 1 0\n");
  EXPECT_NE(out.find("page 1 -> 0\npage 2 -> 1\nend -> 1\n"), std::string::npos) << out;
  // StartDoc names the output, not the mode: mode 1 tries output 2 and stops there, mode 2 then
  // opens output 1 for the second page. The good page is still printed in full before the job
  // closes with AbortDoc, and the end answer remains 1.
  EXPECT_EQ(Output(out), "StartDoc 2\nStartDoc 1\nStartPage tile 0 mode 2 sheet 2000x3000 -> 1\nCell 0 page 2 last 0\n"
                         "MoveOrigin 0 0 0\nEndPage 0\nAbortDoc\n");
  // Mode 3 selects output 0.
  const std::string mode3 = Render("mode_selector_a = 0\n" + Pages(1));
  EXPECT_NE(mode3.find("page 1 -> 0\nend -> 1\n"), std::string::npos) << mode3;
  // The refused StartDoc is the sole call: with no document open there is neither a sheet nor an
  // EndDoc or AbortDoc to follow.
  EXPECT_EQ(Output(mode3), "StartDoc 0\n");
}

// A sheet found blank is skipped, not failed: the page still answers 1 and just StartPage is
// missing. The first case and "no blank-sheet check asked" differ in the page flags 0x60 alone,
// which shows that the check depends on them. The settings record and marker files count as blank
// too, while a test chart is printed.
TEST_F(RenderThroughTheHarness, BlankSheetsAndSettingsRecords) {
  struct Case {
    const char* name;
    std::string page;
    bool printed;
  };
  const Case cases[] = {
      {"summary only", "summary 0x60 0 0", false},
      {"a settings record of kind 17", "summary 0x60 0 0 settings 17", false},
      {"a settings record of kind 18", "summary 0x60 0 0 settings 18", false},
      {"page files of markers", "chain blank 2 0x60 0 0", false},
      {"no blank-sheet check asked", "summary 0 0 0", true},
      {"a test chart", "summary 0 1 0 chart", true},
  };
  for (const Case& c : cases) {
    // These four settings are the same for the whole table, so the page line alone decides the
    // outcome. Job switch 0x200 keeps the sheets unbanded although a settings record is present,
    // as in the banding test.
    const std::string out = Render(
        "layout_kind = 3\nfeature_flags = 0x200000\nsettings = blank 220\njob_switches = 0x200\npage = " + c.page +
        "\n");
    EXPECT_NE(out.find("page 1 -> 1\nend -> 1\n"), std::string::npos) << c.name << "\n" << out;
    // Compares two booleans, so a sheet printed by mistake fails just as a sheet wrongly left out
    // does.
    EXPECT_EQ(Output(out).find("StartPage") != std::string::npos, c.printed) << c.name << "\n" << out;
  }
}

TEST_F(RenderThroughTheHarness, StatusSectionAndPrinterStream) {
  struct Case {
    const char* name;
    std::string description;
    std::string status;
  };
  // Job switch 0x800 marks the printer stream. Both bits of 0x30 (0x10 and 0x20) appear when two
  // of two expected sheets are done or no number was given. With three expected and two printed,
  // 0x20 is missing and 0x10 remains.
  const Case cases[] = {
      {"two sheets", Pages(2), "sheets 2 progress 0/1 link 0x4 stream 0x0\n"},
      {"stream marked", "job_switches = 0x800\n" + Pages(2), "sheets 2 progress 0/1 link 0x4 stream 0x30\n"},
      {"stream marked, a third sheet expected", "job_switches = 0x800\nsheets_expected = 3\n" + Pages(2),
       "sheets 2 progress 0/1 link 0x4 stream 0x10\n"},
      {"stream marked, the last sheet expected", "job_switches = 0x800\nsheets_expected = 2\n" + Pages(2),
       "sheets 2 progress 0/1 link 0x4 stream 0x30\n"},
  };
  for (const Case& c : cases) {
    const std::string out = Render(c.description);
    EXPECT_NE(out.find(c.status), std::string::npos) << c.name << "\n" << out;
  }
}

// Follows the module's calls through the log its test double writes. Mode 1 loads and frees the
// module around the job, mode 2 makes the two job calls alone, mode 0 makes none. When
// InitializeJob fails, TerminateJob is left out but FreeDLL still follows, and the page prints
// regardless.
TEST_F(RenderThroughTheHarness, RedEyeModuleForTheJob) {
  const fs::path log = root_.path() / "fixtures" / "RedEye.log";
  struct Case {
    const char* name;
    std::string description;
    std::string fail;
    std::string calls;
  };
  // The description gives the ini by a relative path, but the module is expected to receive the
  // full one.
  const std::string ini = (root_.path() / "drv" / "QM8200.ini").string();
  const Case cases[] = {
      {"mode 0", "red_eye_mode = 0\n" + Pages(1), "", ""},
      {"mode 1", "red_eye_mode = 1\n" + Pages(1), "",
       "DRVRedEye_LoadDLL " + ini + "\nDRVRedEye_InitializeJob 0\nDRVRedEye_TerminateJob 0\nDRVRedEye_FreeDLL\n"},
      {"mode 2", "red_eye_mode = 2\n" + Pages(1), "", "DRVRedEye_InitializeJob 0\nDRVRedEye_TerminateJob 0\n"},
      {"the module's job fails", "red_eye_mode = 1\n" + Pages(1), "DRVRedEye_InitializeJob",
       "DRVRedEye_LoadDLL " + ini + "\nDRVRedEye_InitializeJob 0\nDRVRedEye_FreeDLL\n"},
  };
  for (const Case& c : cases) {
    // The log is compared as a whole, so the calls of the previous case have to go first.
    fs::remove(log);
    // Names the call that is to fail. It is rewritten for each case, with empty text where nothing
    // should fail, so a failure cannot carry over to the next case.
    zel::test::WriteFile(root_.path() / "fixtures" / "RedEye.fail", c.fail);
    const std::string out = Render(c.description);
    EXPECT_NE(out.find("page 1 -> 1\nend -> 1\n"), std::string::npos) << c.name << "\n" << out;
    EXPECT_EQ(zel::test::ReadFile(log), c.calls) << c.name;
  }
}

TEST_F(RenderThroughTheHarness, PauseResumeAndCancelFromTheCommandLine) {
  const fs::path file = root_.path() / "job.txt";
  // Runs one named job in a child process and sends it requests from further processes, which find
  // it by that name. before_last delays just the final request: with "pause" and "cancel" the
  // pause goes out at once and the cancel two seconds later.
  auto run = [&](const std::string& name, const std::vector<std::string>& requests,
                 std::chrono::milliseconds before_last) {
    zel::test::WriteFile(file, "driver_ini = drv/QM8200.ini\noutput = recording\nname = " + name + "\n" + Pages(2));
    zel::test::Child child({Harness(), "render", file.string(), "paused"});
    // The requests wait for this line, because one sent before the job has announced itself could
    // find no job of that name.
    EXPECT_TRUE(child.WaitFor("job " + name + " running"));
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (i + 1 == requests.size()) std::this_thread::sleep_for(before_last);
      std::string out;
      EXPECT_EQ(zel::RunProcess({Harness(), "render-request", name, requests[i]}, &out), 0) << requests[i];
    }
    std::string out;
    while (const auto line = child.ReadLine()) out += *line + "\n";
    // The harness itself exits with 0 after a cancelled job as well; the cancel shows in the page
    // answer and the recorded calls.
    EXPECT_EQ(child.Wait(), 0);
    return out;
  };
  // Paused from the start; resumed: both sheets print.
  const std::string resumed = run("resumed", {"resume"}, std::chrono::milliseconds(0));
  EXPECT_NE(resumed.find("page 1 -> 1\npage 2 -> 1\nend -> 1\n"), std::string::npos) << resumed;
  // Paused, then cancelled two seconds later: the sheet ends with 0 and a
  // cancelled end page; the job ends as aborted.
  const auto t0 = std::chrono::steady_clock::now();
  const std::string cancelled = run("cancelled", {"pause", "cancel"}, std::chrono::seconds(2));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_NE(cancelled.find("page 1 -> 0\n"), std::string::npos) << cancelled;
  EXPECT_NE(cancelled.find("output: EndPage 1\n"), std::string::npos) << cancelled;
  EXPECT_NE(cancelled.find("output: AbortDoc\n"), std::string::npos) << cancelled;
  // No such job.
  std::string out;
  EXPECT_EQ(zel::RunProcess({Harness(), "render-request", "nobody", "cancel"}, &out), 1);
  // An unknown request word answers 2 even though the job does not exist either, so the word takes
  // precedence over the job's name.
  EXPECT_EQ(zel::RunProcess({Harness(), "render-request", "nobody", "dance"}, &out), 2);
}

TEST_F(RenderThroughTheHarness, ColourTransformsOfTheJob) {
  fs::create_symlink(zel::test::LibDir() / "libjc_ui_module_double.so", root_.path() / "drv" / "ui.so");
  // Replaces the fixture's ini for this test: it adds the user interface module, which translates
  // ECFN names, and drops the red-eye module.
  zel::test::WriteFile(root_.path() / "drv" / "QM8200.ini", "[User Mode Printer Driver Information]\n"
                                                          "NVAUDF0164=NVAUDF64.so\nUIModuleI64=ui.so\n");
  // Both files hold the same sRGB profile. The cases are told apart by whether a name leads to a
  // file, not by the colours. ECFN.icc serves both the translated name and the one opened
  // directly.
  for (const char* name : {"srgb.icc", "ECFN.icc"}) {
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    ASSERT_TRUE(cmsSaveProfileToFile(p, (zel::color::ColorDirectory() / name).c_str()));
    cmsCloseProfile(p);
  }
  struct Case {
    const char* name;
    std::string profiles;
    std::string transforms;  // the output's line, empty for none
  };
  const std::string image = "field text 2244 = srgb.icc\nfield u32 2352 = 0x8\n";
  // The fields are offsets into the job record. 2148 and 2244 name the image's two profiles, 2340
  // is its intent and 2352 holds the switches, 0x8 for the image and 0x30 for graphic and text
  // together. The cases that get a transform use intents 1 to 4; 5 gives none. A name that leads
  // to no file costs the job its transform line, not its StartDoc.
  const Case cases[] = {
      {"plain names", image + "field text 2148 = srgb.icc\nfield u32 2340 = 2\n", "image 1 graphic 0 text 0"},
      {"ECFN through the user interface", image + "field text 2148 = ECFN0001\nfield u32 2340 = 3\n",
       "image 1 graphic 0 text 0"},
      {"ECFN unknown", image + "field text 2148 = ECFN0002\nfield u32 2340 = 3\n", ""},
      {"ECFN with a dot opened directly", image + "field text 2148 = ECFN.icc\nfield u32 2340 = 1\n",
       "image 1 graphic 0 text 0"},
      {"missing file", image + "field text 2148 = absent.icc\nfield u32 2340 = 2\n", ""},
      {"intent 5", image + "field text 2148 = srgb.icc\nfield u32 2340 = 5\n", ""},
      {"graphic and text",
       "field text 2180 = srgb.icc\nfield text 2276 = srgb.icc\nfield text 2212 = srgb.icc\n"
       "field text 2308 = srgb.icc\nfield u32 2344 = 4\nfield u32 2348 = 4\nfield u32 2352 = 0x30\n",
       "image 0 graphic 1 text 1"},
  };
  for (const Case& c : cases) {
    const std::string output = Output(Render(c.profiles + Pages(1)));
    const std::string line = c.transforms.empty() ? "" : "Transforms " + c.transforms + "\n";
    // Compares everything recorded before the first sheet, so a transform line has to come after
    // StartDoc and before StartPage.
    EXPECT_EQ(output.substr(0, output.find("StartPage")), "StartDoc 1\n" + line) << c.name;
  }
}

TEST_F(RenderThroughTheHarness, HeavySheets) {
  struct Case {
    const char* name;
    std::string pages;
    std::string notes;  // the output's lines about the sheet's corrections
  };
  // Two-up brings both pages of a case onto one sheet, so their sizes and weights meet there.
  // 157286400 is 150 x 1024 x 1024, which makes 300 MiB for the sheet. Weights 1 and 2 together
  // switch the fallback off, while 0 and 1 leave it on.
  const Case cases[] = {
      {"two pages of 150 MiB", "page = chain a 1 0 1 0 pad 157286400\npage = chain b 2 0 1 0 pad 157286400\n",
       "Corrections suspended\n"},
      {"weights 1 and 2", "page = summary 0 1 1\npage = summary 0 1 2\n", "Red-eye fallback off\n"},
      {"light pages", "page = summary 0 1 0\npage = summary 0 1 1\n", ""},
  };
  for (const Case& c : cases) {
    // The pages go in twice to give two sheets of the same load, which shows that the decision is
    // taken again for the second sheet.
    const std::string output =
        Output(Render("feature_flags = 0x200\nred_eye_mode = 2\nlayout_flags = 0x8\nnup_kind = 2\n" + c.pages +
                      c.pages));
    std::string notes;
    // Gathers the notes by kind and not in the order of the output. That is enough here because no
    // case expects both kinds.
    for (const char* note : {"Corrections suspended\n", "Red-eye fallback off\n"})
      for (std::size_t at = 0; (at = output.find(note, at)) != std::string::npos; at += 1) notes += note;
    // Both sheets, each for itself.
    EXPECT_EQ(notes, c.notes + c.notes) << c.name << "\n" << output;
  }
}

TEST_F(RenderThroughTheHarness, TraceLinesAndARefusedStart) {
  zel::test::TraceLines trace;
  ASSERT_TRUE(trace.Running());
  const std::string out = Render("trace_switch = 1\nfield text 2148 = sRGB.icc\nfield u32 2340 = 2\n" + Pages(1));
  EXPECT_NE(out.find("page 1 -> 1\nend -> 1\n"), std::string::npos) << out;
  const auto lines = trace.Take();
  // Stops the test on another count, since the checks below index three lines. The job writes its
  // profiles first, then the start and the end of the replay.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("[ZEL] jcentry("), std::string::npos) << lines[0];
  // The text put at field 2148 comes back as wszInputImage and the number at 2340 as
  // dwIntentImage; the names left unset print as empty.
  EXPECT_NE(lines[0].find("#ClientPD# Profiles : wszInputImage=sRGB.icc,wszInputGraphic=,"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find(",dwIntentImage=2,dwIntentGraphic=0,dwIntentText=0,dwICMFlag=0\n"), std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[1].rfind("JobCon, ReplayJob(JobCon)_Start, ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("JobCon, ReplayJob(JobCon)_End, ", 0), 0u) << lines[2];
  // Without the registry access module no job starts.
  zel::test::WriteFile(root_.path() / "drv" / "QM8200.ini", "[User Mode Printer Driver Information]\n");
  int code = 0;
  const std::string refused = Render(Pages(1), &code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(refused.find("start 0\n"), std::string::npos) << refused;
  EXPECT_EQ(Output(refused), "");
}

TEST(RenderJobDescription, RefusesBadLines) {
  zel::test::TempRoot root;
  // Each entry breaks one rule, such as a missing equals sign, an unknown key, a value that is no
  // number or a slash in a name. The u32 at 2830 would end at 2834, beyond the 2832 bytes the
  // record has in the next test.
  const char* bad[] = {"page_width 5", "nobody = 1", "page_width = x", "field u64 4 = 1", "field u32 2830 = 1",
                       "page = summary 1 2", "page = chain a 9 0 0 0", "end = later", "name = a/b"};
  for (const char* line : bad) {
    const auto file = root.path() / "bad.txt";
    // The comment line in front puts the bad line second, so the expected "bad.txt:2: " also
    // proves that comment lines are counted.
    zel::test::WriteFile(file, std::string("# a job\n") + line + "\n");
    zel::spoolharness::JobDescription job;
    std::string error;
    EXPECT_FALSE(zel::spoolharness::ReadJobDescription(file, &job, &error)) << line;
    EXPECT_EQ(error.rfind("bad.txt:2: ", 0), 0u) << line << ": " << error;
  }
}

TEST(RenderJobDescription, SettingsRecordLength) {
  // The length rule: the word at 1228 + the word at 2 + 1228, rounded to 4.
  for (const std::uint16_t extension : {0, 2, 100, 1608}) {
    for (const std::size_t settings : {0, 1, 220, 1208}) {
      std::vector<std::uint8_t> record(2832, 0);
      std::memcpy(record.data() + 1224, &extension, 2);
      const auto r = zel::spoolharness::SettingsRecord(17, record, std::vector<std::uint8_t>(settings, 0xAB));
      std::uint16_t a = 0, b = 0;
      std::memcpy(&a, r.data() + 2, 2);
      std::memcpy(&b, r.data() + 1228, 2);
      EXPECT_EQ(r[0], 17);
      EXPECT_EQ(a, settings);
      // Adding 3 before the division rounds up to a multiple of 4: with a = 1 and b = 2 the sum
      // 1231 becomes 1232, while a sum of 1548 stays as it is.
      EXPECT_EQ(r.size(), (std::size_t{a} + b + 1228 + 3) / 4 * 4) << extension << "/" << settings;
      EXPECT_EQ(r.size() % 4, 0u);
    }
  }
}

// A test chart page holds drawing records over the job's page, which the
// job controller's object list walk takes whole.
TEST(RenderJobDescription, ChartPagesCarryDrawingRecords) {
  zel::test::TempRoot root;
  const auto file = root.path() / "chart.txt";
  zel::test::WriteFile(file, "page_width = 2000\npage_height = 1200\npage = summary 0 1 0 chart last\n");
  zel::spoolharness::JobDescription job;
  std::string error;
  ASSERT_TRUE(zel::spoolharness::ReadJobDescription(file, &job, &error)) << error;
  ASSERT_EQ(job.pages.size(), 1u);
  zel::jc::JobConContext context;
  // Copies as many bytes as the context's record holds, so the job's record must be at least that
  // long.
  std::copy(job.record.begin(), job.record.begin() + static_cast<std::ptrdiff_t>(context.record.size()),
            context.record.begin());
  zel::jc::SpoolPage page;
  page.data = job.pages[0].memory;
  ASSERT_EQ(zel::jc::BuildObjectList(context, page), 1);
  std::vector<int> kinds;
  for (std::uint32_t i = 0; i < page.objects->Count(); ++i) kinds.push_back(page.objects->Get(i)->kind);
  // Parentheses matter here: this is six elements of value 33, where braces would give the two
  // elements 6 and 33. The insert of 20, 35 below likewise adds twenty 35s. The whole list has 6 +
  // 7 + 20 + 2 = 35 kinds, compared in order.
  std::vector<int> expected(6, 33);
  for (int k : {65, 98, 97, 50, 97, 50, 99}) expected.push_back(k);
  expected.insert(expected.end(), 20, 35);
  expected.insert(expected.end(), {19, 20});
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(context.error_bits, 0u);
}

}  // namespace
