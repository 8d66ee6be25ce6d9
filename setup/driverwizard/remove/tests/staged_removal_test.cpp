// The staged medium installed silently and then removed by the uninstall
// entry's command, the installed copy of the program: the machine root is
// as it was before, file by file and key by key, but for what the removal
// keeps on purpose.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/setupapi/driver_store.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
namespace sp = zel::spooler;

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.insert(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

class StagedRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    medium_ = root_.InstallFolder() / "Driver" / "Setup";
    ASSERT_TRUE(fs::exists(medium_ / "nvsetup.eif"));
    // The root goes with the test: the driver's copies are not forced to disk.
    zel::test::WriteFile(zel::setupapi::DriverCopySettingsFile(), "[Disk]\r\nFlushCopies=0\r\n");
    ASSERT_TRUE(sp::AddPort(u"QMPHOTOS", u"/dev/null"));
    // The staged root has the driver's profiles in the colour directory
    // already; the machine before the installation has not.
    for (const auto& e : fs::directory_iterator(medium_.parent_path() / "Color"))
      fs::remove(Color() / e.path().filename());
  }

  fs::path Color() const { return root_.path() / "Windows" / "System32" / "spool" / "drivers" / "color"; }

  // Every file and folder of the root but the run folder, the event log,
  // the registry's and the spooler's stores (the dump covers both) and the
  // test doubles' own records of their calls: "folder ./x", "link ./x -> t"
  // and a file's SHA-256 with its path. A file whose inode, size, mtime and
  // ctime are as they were when it was last hashed keeps that hash (any
  // write or attribute change moves the ctime).
  std::set<std::string> Files() {
    std::set<std::string> lines;
    const std::set<std::string> pruned = {"./run", "./EventLog", "./registry", "./spool", "./fixtures"};
    lines.insert("folder .");
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root_.path(), ec), end; !ec && it != end; it.increment(ec)) {
      const std::string rel = "./" + it->path().lexically_relative(root_.path()).generic_string();
      if (pruned.count(rel)) {
        it.disable_recursion_pending();
        continue;
      }
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0) {
        lines.insert("unreadable " + rel);
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        lines.insert("folder " + rel);
      } else if (S_ISLNK(st.st_mode)) {
        lines.insert("link " + rel + " -> " + fs::read_symlink(it->path(), ec).string());
      } else if (S_ISREG(st.st_mode)) {
        lines.insert(Hash(it->path(), st) + "  " + rel);
      }
    }
    if (ec) lines.insert("walk failed: " + ec.message());
    return lines;
  }

  std::string Hash(const fs::path& file, const struct stat& st) {
    const auto key = std::make_tuple(st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                                     st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    const auto known = hashes_.find(key);
    if (known != hashes_.end()) return known->second;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) return "unreadable";
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    // One buffer for every file: a fresh megabyte each time is cleared and
    // faulted in anew.
    buffer_.resize(1 << 20);
    std::size_t n;
    while ((n = std::fread(buffer_.data(), 1, buffer_.size(), in)) > 0) EVP_DigestUpdate(ctx, buffer_.data(), n);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    if (failed) return "unreadable";
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
      std::snprintf(two, sizeof two, "%02x", digest[i]);
      hex += two;
    }
    hashes_.emplace(key, hex);
    return hex;
  }

  std::set<std::string> Registry() const {
    return Lines(Output(Q(zel::test::BinDir() / "zeldrv") + " dump 'HKLM\\SOFTWARE' 'HKLM\\SYSTEM' 'HKCU\\Software'"));
  }

  int Run(const fs::path& program, std::vector<std::string> args) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    zel::test::Child child(argv);
    while (child.ReadLine(std::chrono::seconds(120))) {
    }
    return child.Wait().value_or(-1);
  }

  int Install() {
    return Run(medium_ / "DriverWizard",
               {"/P:NORVO QM-8200", "/NODISP", "/APD", "/APC:QM-8200 Photos", "/PPN:QMPHOTOS", "/NOLA", "/NOPOPUP",
                "/LOG:4"});
  }

  fs::path Installed() const { return root_.path() / "Program Files" / "NORVO" / "Setup" / "DriverWizard"; }

  std::string SetupLog() const {
    const std::string bytes = zel::test::ReadFile(root_.path() / "ProgramData" / "NORVO" / "Setup" / "nvstplog.txt");
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return zel::ToUtf8(text);
  }

  zel::test::StagedRoot root_;
  fs::path medium_;
  std::map<std::tuple<dev_t, ino_t, off_t, time_t, long, time_t, long>, std::string> hashes_;
  std::vector<unsigned char> buffer_;
};

// What may stay of the run: nothing with /RCP; with /LOG the setup log (and
// the folders it lies in); without /RCP the colour profiles (files and their
// registration), as the profiles may serve other printers.
struct Leftover {
  const char* name;
  std::vector<std::string> switches;
  std::vector<std::string> may_stay;  // every line that stays names one of these
  std::vector<std::string> must_stay;
};

void PrintTo(const Leftover& c, std::ostream* out) { *out << c.name; }

class StagedRemovalSwitches : public StagedRemoval, public ::testing::WithParamInterface<Leftover> {};

std::string Unexpected(const std::set<std::string>& before, const std::set<std::string>& after,
                       const Leftover& c, std::set<std::string>* seen) {
  std::string out;
  for (const auto& line : before)
    if (!after.count(line)) out += "  gone: " + line + "\n";
  for (const auto& line : after) {
    if (before.count(line)) continue;
    bool allowed = false;
    for (const auto& m : c.may_stay)
      if (line.find(m) != std::string::npos) {
        allowed = true;
        seen->insert(m);
      }
    if (!allowed) out += "  left: " + line + "\n";
  }
  return out;
}

TEST_P(StagedRemovalSwitches, InstallThenRemoveLeavesTheRootAsItWas) {
  const Leftover& c = GetParam();
  const auto files = Files();
  const auto registry = Registry();
  ASSERT_FALSE(files.empty());
  ASSERT_FALSE(registry.empty());
  ASSERT_EQ(Install(), 0) << SetupLog();
  ASSERT_TRUE(fs::exists(Installed())) << SetupLog();
  // The uninstall entry's command is the installed copy with /R.
  zel::RegValue command;
  ASSERT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine,
                             u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 Driver",
                             u"UninstallString", &command),
            zel::RegResult::Ok);
  std::string text = zel::ToUtf8(command.AsString().value_or(u""));
  std::replace(text.begin(), text.end(), '\\', '/');
  EXPECT_EQ(text, Installed().string() + " /R");

  EXPECT_EQ(Run(Installed(), c.switches), 0);
  std::set<std::string> seen;
  EXPECT_EQ(Unexpected(files, Files(), c, &seen), "");
  EXPECT_EQ(Unexpected(registry, Registry(), c, &seen), "");
  for (const auto& m : c.must_stay) EXPECT_TRUE(seen.count(m)) << m;
}

const std::vector<std::string> kProfiles = {"sRGB.icc", "AdobeRGB1998.icc", "QM8200_Glossy.icc", "QM8200_Luster.icc",
                                            "QM8200_Matte.icc"};

INSTANTIATE_TEST_SUITE_P(
    Switches, StagedRemovalSwitches,
    ::testing::Values(Leftover{"rcp", {"/R", "/NODISP", "/P:QM-8200 Photos", "/RCP"}, {}, {}},
                      Leftover{"log",
                               {"/R", "/NODISP", "/P:QM-8200 Photos", "/RCP", "/LOG"},
                               {"folder ./ProgramData/NORVO", "./ProgramData/NORVO/Setup/nvstplog."},
                               {"./ProgramData/NORVO/Setup/nvstplog."}},
                      Leftover{"without_rcp", {"/R", "/NODISP", "/P:QM-8200 Photos"}, kProfiles, kProfiles}),
    [](const ::testing::TestParamInfo<Leftover>& info) { return info.param.name; });

}  // namespace
