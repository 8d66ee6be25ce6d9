// zel_icc_fixture: writes ICC profiles for tests and staging with LittleCMS.
//   zel_icc_fixture srgb <file>
//   zel_icc_fixture adobergb <file>
//   zel_icc_fixture printer <file> [--driver <name>]... [--media <kind,kind,...>] [--luti <n>]
//                   [--date <yyyy-mm-dd[Thh:mm:ss]>] [--class <4 letters>] [--desc <text>]
//   zel_icc_fixture standard <folder>
//   zel_icc_fixture lab <file>      (a D50 Lab identity profile, version 2)
// Printer profiles are RGB output profiles (class "prtr" unless told) whose
// private tags carry the given contents: "drvn" the driver names, "mdea" the
// paper kinds, "LUTI" the number; a tag not asked for is left out. "standard"
// writes the set the tests and the staged colour directory use.
// Exit code 0 on success, 2 on bad arguments or a failed write.
#include <lcms2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// These defaults are the date of a printer profile made without --date. The braces used below fill
// the fields in this order.
struct Date {
  unsigned year = 2020, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct PrinterSpec {
  // An empty list leaves the "drvn" tag out.
  std::vector<std::string> drivers;
  // Unset and empty differ: unset leaves the "mdea" tag out, an empty list writes the tag with a
  // count of 0.
  std::optional<std::vector<std::uint32_t>> media;
  std::optional<std::uint16_t> luti;
  Date date;
  // Has to be exactly four characters, which WritePrinter checks before using it.
  std::string device_class = "prtr";
  std::string desc = "Printer fixture";
};

// Packs four characters with the first in the highest byte, so "drvn" becomes 0x6472766E. The text
// must have at least four characters.
cmsTagSignature TagSig(const char* s) {
  return static_cast<cmsTagSignature>((static_cast<unsigned>(s[0]) << 24) | (static_cast<unsigned>(s[1]) << 16) |
                                      (static_cast<unsigned>(s[2]) << 8) | static_cast<unsigned>(s[3]));
}

// ICC numbers are stored high byte first: 513 is written as 2, 1. Bits above the sixteenth are
// dropped, so callers keep their values within 0xFFFF.
void Put16(std::vector<std::uint8_t>* b, unsigned v) {
  b->push_back(static_cast<std::uint8_t>(v >> 8));
  b->push_back(static_cast<std::uint8_t>(v));
}
void Put32(std::vector<std::uint8_t>* b, std::uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}

// A private tag's bytes: its signature as the type, a reserved word, then the body.
std::vector<std::uint8_t> TagBytes(const char* sig, const std::vector<std::uint8_t>& body) {
  // The arrays passed in may go on after the signature, so exactly four characters are copied,
  // without the closing zero.
  std::vector<std::uint8_t> b(sig, sig + 4);
  Put32(&b, 0);
  b.insert(b.end(), body.begin(), body.end());
  while (b.size() % 4) b.push_back(0);
  return b;
}

bool SetDesc(cmsHPROFILE h, const std::string& text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  if (!mlu) return false;
  // cmsWriteTag stores its own copy of the text, so the object is freed below whether or not the
  // write worked.
  bool ok = cmsMLUsetASCII(mlu, "en", "US", text.c_str()) && cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
  cmsMLUfree(mlu);
  return ok;
}

// Saves the profile with the header date patched in (LittleCMS stamps the
// time of creation).
bool Save(cmsHPROFILE h, const Date& d, const std::string& file) {
  cmsUInt32Number size = 0;
  // The first call, without a buffer, only asks for the size. At least the 128 bytes of an ICC
  // header must be there, since the patches below reach up to byte 99.
  if (!cmsSaveProfileToMem(h, nullptr, &size) || size < 128) return false;
  std::vector<std::uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(h, bytes.data(), &size)) return false;
  unsigned words[6] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
  for (int i = 0; i < 6; ++i) {
    // The header's date is six 16-bit numbers from byte 24 on, high byte first. The year 2021
    // becomes 0x07, 0xE5 at bytes 24 and 25.
    bytes[24 + 2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
    bytes[25 + 2 * i] = static_cast<std::uint8_t>(words[i]);
  }
  std::memset(&bytes[84], 0, 16);  // no profile ID: it would no longer match
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing before the test brings out errors that buffered writing would hide. A file that could
  // not be opened also ends up false here.
  return static_cast<bool>(out.flush());
}

// The primaries come as x, y pairs in the order red, green, blue. The caller owns the returned
// profile and closes it; null means that LittleCMS could not make it.
cmsHPROFILE MakeRgb(double wx, double wy, const double prim[6], double gamma) {
  cmsCIExyY white = {wx, wy, 1.0};
  cmsCIExyYTRIPLE primaries = {{prim[0], prim[1], 1.0}, {prim[2], prim[3], 1.0}, {prim[4], prim[5], 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  if (!curve) return nullptr;
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
  // All three channels share this one curve and the profile keeps copies, so it is freed once,
  // also when no profile was made.
  cmsFreeToneCurve(curve);
  if (h) cmsSetProfileVersion(h, 2.1);  // "desc" as a plain text description
  return h;
}

bool WriteSrgb(const std::string& file) {
  cmsHPROFILE h = cmsCreate_sRGBProfile();
  if (!h) return false;
  cmsSetProfileVersion(h, 2.1);
  cmsSetDeviceClass(h, cmsSigDisplayClass);
  bool ok = SetDesc(h, "sRGB IEC61966-2.1") && Save(h, Date{1998, 2, 9, 6, 49, 0}, file);
  cmsCloseProfile(h);
  return ok;
}

bool WriteLab(const std::string& file) {
  cmsHPROFILE h = cmsCreateLab2Profile(cmsD50_xyY());
  if (!h) return false;
  bool ok = SetDesc(h, "Lab D50") && Save(h, Date{2020, 1, 1, 0, 0, 0}, file);
  cmsCloseProfile(h);
  return ok;
}

bool WriteAdobeRgb(const std::string& file) {
  const double prim[6] = {0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
  // 563/256 is 2.19921875, the exact gamma of Adobe RGB.
  cmsHPROFILE h = MakeRgb(0.3127, 0.3290, prim, 563.0 / 256.0);
  if (!h) return false;
  cmsSetDeviceClass(h, cmsSigDisplayClass);
  bool ok = SetDesc(h, "Adobe RGB (1998)") && Save(h, Date{1999, 6, 26, 0, 0, 0}, file);
  cmsCloseProfile(h);
  return ok;
}

bool WritePrinter(const std::string& file, const PrinterSpec& s) {
  // A printer's gamut: narrower primaries, a steeper curve.
  const double prim[6] = {0.62, 0.34, 0.28, 0.60, 0.16, 0.10};
  cmsHPROFILE h = MakeRgb(0.3457, 0.3585, prim, 1.8);
  if (!h) return false;
  // TagSig reads four characters, so a class of any other length makes the write fail before it is
  // called.
  bool ok = s.device_class.size() == 4;
  if (ok) cmsSetDeviceClass(h, static_cast<cmsProfileClassSignature>(TagSig(s.device_class.c_str())));
  ok = ok && SetDesc(h, s.desc);
  if (ok && !s.drivers.empty()) {
    std::vector<std::uint8_t> body;
    // The count comes first, then each name as its 16-bit length and its characters without a
    // closing zero. A reader needs the lengths to find the next name.
    Put16(&body, static_cast<unsigned>(s.drivers.size()));
    for (const auto& d : s.drivers) {
      Put16(&body, static_cast<unsigned>(d.size()));
      body.insert(body.end(), d.begin(), d.end());
    }
    Put16(&body, 0);
    auto b = TagBytes("drvn", body);
    // LittleCMS has no type for the private tags, so the finished bytes are stored raw, type
    // signature included.
    ok = cmsWriteRawTag(h, TagSig("drvn"), b.data(), static_cast<cmsUInt32Number>(b.size()));
  }
  if (ok && s.media) {
    std::vector<std::uint8_t> body;
    Put16(&body, 0);  // no entries of the first list
    Put16(&body, static_cast<unsigned>(s.media->size()));
    for (std::uint32_t k : *s.media) Put32(&body, k);
    auto b = TagBytes("mdea", body);
    ok = cmsWriteRawTag(h, TagSig("mdea"), b.data(), static_cast<cmsUInt32Number>(b.size()));
  }
  if (ok && s.luti) {
    std::vector<std::uint8_t> body;
    Put16(&body, *s.luti);
    auto b = TagBytes("LUTI", body);
    ok = cmsWriteRawTag(h, TagSig("LUTI"), b.data(), static_cast<cmsUInt32Number>(b.size()));
  }
  // The file is opened only once every tag is in place, so an earlier failure leaves an existing
  // file as it was.
  ok = ok && Save(h, s.date, file);
  cmsCloseProfile(h);
  return ok;
}

bool ParseDate(const char* text, Date* d) {
  Date r;
  // The result counts the fields read: 3 for a date alone, 6 with a full time. "2023-04-05T06:07"
  // gives 5 and is refused. Parsing into r leaves the caller's date alone until everything has
  // been checked.
  int n = std::sscanf(text, "%4u-%2u-%2uT%2u:%2u:%2u", &r.year, &r.month, &r.day, &r.hour, &r.minute, &r.second);
  if (n != 3 && n != 6) return false;
  if (r.month < 1 || r.month > 12 || r.day < 1 || r.day > 31 || r.hour > 23 || r.minute > 59 || r.second > 59)
    return false;
  *d = r;
  return true;
}

bool ParseNumber(const std::string& t, unsigned long max, unsigned long* out) {
  // strtoul would take signs, leading spaces and trailing text, so only digits are let through.
  // Ten of them are enough for the largest 32-bit value.
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 10) return false;
  *out = std::strtoul(t.c_str(), nullptr, 10);
  // The number is stored even when it is above max, so the caller must go by the result.
  return *out <= max;
}

bool ParseMedia(const std::string& text, std::vector<std::uint32_t>* out) {
  out->clear();
  std::size_t pos = 0;
  // With pos allowed to equal the length, a trailing comma yields one more, empty item, which
  // ParseNumber refuses: "5," fails. An empty text skips the loop and gives an empty list.
  while (pos <= text.size() && !text.empty()) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    unsigned long v = 0;
    if (!ParseNumber(text.substr(pos, comma - pos), 0xFFFFFFFFul, &v)) return false;
    out->push_back(static_cast<std::uint32_t>(v));
    // After the last item comma is the length, so pos moves one past it and ends the loop.
    pos = comma + 1;
  }
  return true;
}

// The set written by "standard".
bool WriteStandard(const std::filesystem::path& folder) {
  std::error_code ec;
  // The error is not looked at here. If the folder cannot be made, the first profile fails to
  // write and that is reported.
  std::filesystem::create_directories(folder, ec);
  // The tests rely on these values: this profile carries all three private tags, the next one has
  // no "mdea", and the third has only its driver name.
  PrinterSpec glossy;
  glossy.drivers = {"Norvo QM-8200", "Norvo QM-8200 Pro"};
  glossy.media = std::vector<std::uint32_t>{1, 2, 3};
  glossy.luti = 1;
  glossy.date = Date{2021, 6, 15, 9, 30, 0};
  glossy.desc = "QM-8200 Glossy";
  PrinterSpec standard;
  standard.drivers = {"Norvo QM-8200"};
  standard.luti = 2;
  standard.date = Date{2022, 1, 10, 12, 0, 0};
  standard.desc = "QM-8200 Standard";
  PrinterSpec other;
  other.drivers = {"Other Printer"};
  other.date = Date{2019, 3, 4, 0, 0, 0};
  other.desc = "Other printer";
  // Writing stops at the first failure, and files written before it stay.
  return WriteSrgb((folder / "sRGB Color Space Profile.icm").string()) &&
         WriteAdobeRgb((folder / "AdobeRGB1998.icc").string()) &&
         WritePrinter((folder / "QM8200 Glossy.icc").string(), glossy) &&
         WritePrinter((folder / "QM8200 Standard.icc").string(), standard) &&
         WritePrinter((folder / "Other Printer.icc").string(), other);
}

int Usage() {
  std::fprintf(stderr,
               "usage: zel_icc_fixture srgb|adobergb <file>\n"
               "       zel_icc_fixture printer <file> [--driver <name>]... [--media <k,k,...>] [--luti <n>]\n"
               "                       [--date <yyyy-mm-dd[Thh:mm:ss]>] [--class <4 letters>] [--desc <text>]\n"
               "       zel_icc_fixture standard <folder>\n"
               "       zel_icc_fixture lab <file>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string cmd = argv[1];
  std::string target = argv[2];
  bool ok = false;
  // The single-file commands take no options, so a surplus argument ends in the usage text.
  if (cmd == "srgb" && argc == 3) {
    ok = WriteSrgb(target);
  } else if (cmd == "lab" && argc == 3) {
    ok = WriteLab(target);
  } else if (cmd == "adobergb" && argc == 3) {
    ok = WriteAdobeRgb(target);
  } else if (cmd == "standard" && argc == 3) {
    ok = WriteStandard(target);
  } else if (cmd == "printer") {
    PrinterSpec s;
    // Options come in pairs of name and value, hence the step of two; a name without a value is
    // refused. Repeated --driver options add up, while for the others the last one wins.
    for (int i = 3; i < argc; i += 2) {
      if (i + 1 >= argc) return Usage();
      std::string opt = argv[i];
      std::string val = argv[i + 1];
      unsigned long n = 0;
      // The name's length is stored in 16 bits. A longer name matches no branch and ends in the
      // usage text.
      if (opt == "--driver" && val.size() <= 0xFFFF) {
        s.drivers.push_back(val);
      } else if (opt == "--media") {
        std::vector<std::uint32_t> m;
        if (!ParseMedia(val, &m)) return Usage();
        s.media = m;
      } else if (opt == "--luti" && ParseNumber(val, 0xFFFF, &n)) {
        s.luti = static_cast<std::uint16_t>(n);
      } else if (opt == "--date") {
        if (!ParseDate(val.c_str(), &s.date)) return Usage();
      } else if (opt == "--class" && val.size() == 4) {
        s.device_class = val;
      } else if (opt == "--desc") {
        s.desc = val;
      } else {
        return Usage();
      }
    }
    ok = WritePrinter(target, s);
  } else {
    return Usage();
  }
  if (!ok) {
    std::fprintf(stderr, "zel_icc_fixture: cannot write %s\n", target.c_str());
    return 2;
  }
  return 0;
}
