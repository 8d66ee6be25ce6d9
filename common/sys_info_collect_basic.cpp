#include "common/sys_info_collect_basic.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using zel::ZELERROR_NO_ERROR;

namespace {

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Values of "KEY=value" lines, quotes removed (os-release).
std::map<std::string, std::string> ReadAssignments(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos || line[0] == '#') continue;
    std::string v = line.substr(eq + 1);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    out[line.substr(0, eq)] = v;
  }
  return out;
}

// Values of "Key: value" lines (/proc/meminfo, /proc/cpuinfo, status files).
std::string Field(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string k = line.substr(0, colon);
    while (!k.empty() && (k.back() == ' ' || k.back() == '\t')) k.pop_back();
    if (k != key) continue;
    std::string v = line.substr(colon + 1);
    v.erase(0, v.find_first_not_of(" \t"));
    return v;
  }
  return {};
}

std::string Row(const std::string& key, const std::string& value) {
  std::string k = key.empty() ? "" : key + ":";
  if (k.size() < 27) k.resize(27, ' ');
  return k + value + "\n";
}

std::string LocalTimeText(std::time_t t) {
  std::tm tm{};
  char buf[64] = "";
  if (localtime_r(&t, &tm)) std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::string MegaBytes(const std::string& kb_text) {
  const long long kb = zel::LeadingInteger<long long>(std::string_view(kb_text));
  return std::to_string(kb / 1024) + " MB";
}

std::string SystemInfoText() {
  std::string out = "System Information ==============================================\n";
  utsname u{};
  uname(&u);
  out += Row("Host Name", u.nodename);
  std::string os = ReadText("/etc/os-release");
  if (os.empty()) os = ReadText("/usr/lib/os-release");
  auto rel = ReadAssignments(os);
  out += Row("OS Name", rel.count("PRETTY_NAME") ? rel["PRETTY_NAME"] : rel["NAME"]);
  out += Row("OS Version", rel.count("VERSION") ? rel["VERSION"] : rel["VERSION_ID"]);
  out += Row("OS Kernel", std::string(u.sysname) + " " + u.release + " " + u.version);
  out += Row("System Type", u.machine);

  double up = std::atof(ReadText("/proc/uptime").c_str());
  std::time_t now = std::time(nullptr);
  out += Row("System Boot Time", LocalTimeText(now - static_cast<std::time_t>(up)));
  long long s = static_cast<long long>(up);
  char upbuf[64];
  std::snprintf(upbuf, sizeof upbuf, "%lld Days, %lld Hours, %lld Minutes, %lld Seconds", s / 86400,
                s / 3600 % 24, s / 60 % 60, s % 60);
  out += Row("System Up Time", upbuf);

  std::string cpu = ReadText("/proc/cpuinfo");
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  out += Row("Processor(s)", std::to_string(n) + " Processor(s) Installed.");
  std::string model = Field(cpu, "model name");
  if (!model.empty()) out += Row("", model);

  std::string mem = ReadText("/proc/meminfo");
  out += Row("Total Physical Memory", MegaBytes(Field(mem, "MemTotal")));
  out += Row("Available Physical Memory", MegaBytes(Field(mem, "MemAvailable")));
  out += Row("Swap: Max Size", MegaBytes(Field(mem, "SwapTotal")));
  out += Row("Swap: Available", MegaBytes(Field(mem, "SwapFree")));
  std::string load = ReadText("/proc/loadavg");
  if (!load.empty() && load.back() == '\n') load.pop_back();
  out += Row("Load Average", load);

  std::tm tm{};
  localtime_r(&now, &tm);
  char zone[64];
  long off = tm.tm_gmtoff;
  std::snprintf(zone, sizeof zone, "%s (UTC%c%02ld:%02ld)", tm.tm_zone ? tm.tm_zone : "",
                off < 0 ? '-' : '+', std::labs(off) / 3600, std::labs(off) / 60 % 60);
  out += Row("Time Zone", zone);

  ifaddrs* ifa = nullptr;
  if (getifaddrs(&ifa) == 0) {
    std::map<std::string, std::vector<std::string>> cards;
    for (ifaddrs* i = ifa; i; i = i->ifa_next) {
      auto& addrs = cards[i->ifa_name];
      if (!i->ifa_addr) continue;
      int family = i->ifa_addr->sa_family;
      if (family != AF_INET && family != AF_INET6) continue;
      char host[NI_MAXHOST];
      socklen_t len = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
      if (getnameinfo(i->ifa_addr, len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0)
        addrs.push_back(host);
    }
    freeifaddrs(ifa);
    out += Row("Network Card(s)", std::to_string(cards.size()) + " NIC(s) Installed.");
    for (const auto& [name, addrs] : cards) {
      std::string line = name + ":";
      for (const auto& a : addrs) line += " " + a;
      out += Row("", line);
    }
  }
  return out;
}

std::string UserName(unsigned uid) {
  passwd pw{};
  passwd* found = nullptr;
  char buf[1024];
  if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found) return pw.pw_name;
  return std::to_string(uid);
}

const char* StateName(char c) {
  switch (c) {
    case 'R': return "Running";
    case 'S': return "Sleeping";
    case 'D': return "Waiting";
    case 'Z': return "Zombie";
    case 'T': return "Stopped";
    case 't': return "Traced";
    case 'I': return "Idle";
    case 'X': return "Dead";
    default: return "Unknown";
  }
}

std::string TaskListText() {
  std::string out;
  char line[512];
  // Image names as the task list gives them: a command line can carry
  // anybody's secrets, so none is read.
  std::snprintf(line, sizeof line, "%-25s %8s %8s %-12s %-9s %12s %12s\n", "Image Name", "PID", "PPID",
                "User Name", "Status", "Mem Usage", "CPU Time");
  out += line;
  out += std::string(25, '=') + " " + std::string(8, '=') + " " + std::string(8, '=') + " " +
         std::string(12, '=') + " " + std::string(9, '=') + " " + std::string(12, '=') + " " +
         std::string(12, '=') + "\n";
  std::map<long, fs::path> procs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    std::string name = e.path().filename().string();
    long pid = 0;
    if (zel::ParseInteger(std::string_view(name), pid) && name.find_first_not_of("0123456789") == std::string::npos)
      procs[pid] = e.path();
  }
  long ticks = sysconf(_SC_CLK_TCK);
  if (ticks <= 0) ticks = 100;
  for (const auto& [pid, dir] : procs) {
    std::string stat = ReadText(dir / "stat");
    auto open = stat.find('(');
    auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::string comm = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    std::string f[16];
    for (auto& x : f) rest >> x;  // f[0] is field 3 (state)
    char state = f[0].empty() ? '?' : f[0][0];
    const long ppid = zel::LeadingInteger<long>(std::string_view(f[1]));
    const long long cpu =
        (zel::LeadingInteger<long long>(std::string_view(f[11])) + zel::LeadingInteger<long long>(std::string_view(f[12]))) /
        ticks;
    std::string status = ReadText(dir / "status");
    const unsigned uid = zel::LeadingInteger<unsigned>(std::string_view(Field(status, "Uid")));
    std::string rss = Field(status, "VmRSS");
    if (rss.empty()) rss = "0 kB";
    char cputext[32];
    std::snprintf(cputext, sizeof cputext, "%lld:%02lld:%02lld", cpu / 3600, cpu / 60 % 60, cpu % 60);
    std::snprintf(line, sizeof line, "%-25.25s %8ld %8ld %-12.12s %-9s %12s %12s\n", comm.c_str(), pid, ppid,
                  UserName(uid).c_str(), StateName(state), rss.c_str(), cputext);
    out += line;
  }
  return out;
}

// Mount-table fields escape blanks and a few other bytes as \ooo.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      out += static_cast<char>(zel::LeadingInteger<unsigned char>(std::string_view(s).substr(i + 1, 3), 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool IsRemovableDevice(const std::string& device) {
  if (device.rfind("/dev/", 0) != 0) return false;
  std::error_code ec;
  fs::path node = fs::canonical(fs::path("/sys/class/block") / fs::path(device).filename(), ec);
  if (ec) return false;
  for (const fs::path& p : {node, node.parent_path()})
    if (ReadText(p / "removable").rfind('1', 0) == 0) return true;
  return false;
}

const char* DriveTypeName(const std::string& device, const std::string& type) {
  static const std::set<std::string> remote = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p",
                                               "fuse.sshfs", "ceph", "glusterfs", "afs"};
  if (remote.count(type)) return "DRIVE_REMOTE";
  if (type == "tmpfs" || type == "ramfs") return "DRIVE_RAMDISK";
  if (type == "iso9660" || type == "udf") return "DRIVE_CDROM";
  if (IsRemovableDevice(device)) return "DRIVE_REMOVABLE";
  return "DRIVE_FIXED";
}

// Mounts that hold files: kernel interfaces and runtime folders are left out.
bool IsDrive(const std::string& mount, const std::string& type) {
  static const std::set<std::string> pseudo = {
      "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "pstore",
      "bpf", "debugfs", "tracefs", "mqueue", "hugetlbfs", "configfs", "fusectl", "autofs",
      "binfmt_misc", "efivarfs", "nsfs", "rpc_pipefs", "selinuxfs", "fuse.gvfsd-fuse"};
  if (pseudo.count(type)) return false;
  for (const char* skip : {"/proc", "/sys", "/dev", "/run"})
    if (mount == skip || mount.rfind(std::string(skip) + "/", 0) == 0) return false;
  return true;
}

std::string DriveInfoText() {
  std::string out = "Drive Information ==============================================\n";
  std::istringstream mounts(ReadText("/proc/self/mounts"));
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream in(line);
    std::string device, mount, type;
    in >> device >> mount >> type;
    mount = Unescape(mount);
    if (!IsDrive(mount, type)) continue;
    unsigned long long avail = 0, free = 0, total = 0;
    struct statvfs sv {};
    if (statvfs(mount.c_str(), &sv) == 0) {
      avail = static_cast<unsigned long long>(sv.f_bavail) * sv.f_frsize;
      free = static_cast<unsigned long long>(sv.f_bfree) * sv.f_frsize;
      total = static_cast<unsigned long long>(sv.f_blocks) * sv.f_frsize;
    }
    char text[1024];
    std::snprintf(text, sizeof text, "Drive[%s](%s/%s)[AvailableFree:%lluByte, TotalFree:%lluByte, Total:%lluByte]\n",
                  mount.c_str(), DriveTypeName(Unescape(device), type), type.c_str(), avail, free, total);
    out += text;
  }
  return out;
}

int AppendSection(const char* method, const std::u16string& in_strSaveFilePath, const char* what,
                  std::string (*make)()) {
  return zel::ZelGuard([&] {
    ZEL_CHECK(in_strSaveFilePath.length() > 0, zel::ZELERROR_PARAMETER);
    ZEL_TRACE_MSG(method, "[%s]", what);
    std::ofstream out(fs::path(zel::ToUtf8(in_strSaveFilePath)), std::ios::binary | std::ios::app);
    ZEL_CHECK(out.good(), zel::ZELERROR_SYSTEM);
    out << make() << "\n";
    ZEL_CHECK(out.good(), zel::ZELERROR_SYSTEM);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

}  // namespace

int CZELSysInfoCollectBasic::GenerateCollectFilePath(std::u16string& out_strPath) {
  return zel::ZelGuard([&] {
    char name[64];
    std::snprintf(name, sizeof name, "ZEL_%s_SysInfo.txt", SideLetter());
    return TemporaryFilePath(name, out_strPath);
  });
}

int CZELSysInfoCollectBasic::CollectSystemInfo(const std::u16string& in_strSaveFilePath) {
  return AppendSection("CZELSysInfoCollectBasic::CollectSystemInfo", in_strSaveFilePath,
                       "os-release, uname, /proc", SystemInfoText);
}

int CZELSysInfoCollectBasic::CollectTaskList(const std::u16string& in_strSaveFilePath) {
  return AppendSection("CZELSysInfoCollectBasic::CollectTaskList", in_strSaveFilePath,
                       "/proc/<pid>", TaskListText);
}

int CZELSysInfoCollectBasic::CollectDriveInfo(const std::u16string& in_strSaveFilePath) {
  return AppendSection("CZELSysInfoCollectBasic::CollectDriveInfo", in_strSaveFilePath,
                       "/proc/self/mounts", DriveInfoText);
}

int CZELSysInfoCollectBasic::Execute() {
  ZEL_TRACE_IN("CZELSysInfoCollectBasic::Execute");
  return zel::ZelGuard([&] {
    std::u16string path;
    int nErrCode = GenerateCollectFilePath(path);
    if (nErrCode != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", nErrCode);
      return nErrCode;
    }
    if (path.empty()) {
      ZEL_TRACE_MSG("CZELSysInfoCollectBasic::Execute", "GenerateCollectFilePath() Path Empty.");
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    std::error_code ec;
    if (fs::exists(fs::path(zel::ToUtf8(path)), ec)) RemoveCollectFile(path);
    CollectSystemInfo(path);
    CollectTaskList(path);
    CollectDriveInfo(path);
    AddWhenPresent(path);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}
