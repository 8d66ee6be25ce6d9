// FreeType faces matched by fontconfig, with the layer's face aliases
// (data/ui/fonts.conf) loaded over the system configuration.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/root.h"
#include "platform/text.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/source_data.h"

namespace zel::ui {
namespace {

// FreeType and fontconfig calls of the process go through this lock.
std::recursive_mutex& FtMutex() {
  // Recursive because a thread can take it twice: when a fallback face fails to open, its
  // destructor locks again while the caller of FallbackLocked still holds the lock.
  static std::recursive_mutex m;
  return m;
}

struct Library {
  FT_Library ft = nullptr;
  FcConfig* fc = nullptr;
};

// Called with the lock held.
Library& Lib() {
  static Library lib = [] {
    Library l;
    if (FT_Init_FreeType(&l.ft) != 0) l.ft = nullptr;
    l.fc = FcInitLoadConfigAndFonts();
    // The face aliases: named by the environment, else the installation's,
    // else the source tree's (tests and tools run from the build).
    std::string conf;
    // Passing ec makes exists() report a file system error as false instead of throwing out of the
    // static initializer.
    std::error_code ec;
    const std::filesystem::path installed = InstallFolder() / "UI" / "fonts.conf";
    if (const char* env = std::getenv("ZEL_UI_FONTS_CONF")) {
      conf = env;
    } else if (std::filesystem::exists(installed, ec)) {
      conf = installed.string();
    } else if (SourceDataFolder()[0] != '\0') {
      conf = std::string(SourceDataFolder()) + "/fonts.conf";
    }
    if (l.fc != nullptr && !conf.empty()) {
      // FcFalse means that a missing or unreadable alias file is not reported as an error;
      // matching then goes on with the system configuration alone.
      FcConfigParseAndLoad(l.fc, reinterpret_cast<const FcChar8*>(conf.c_str()), FcFalse);
    }
    // The configuration is released at exit (matching stops then).
    std::atexit([] {
      // Lib() is first entered with the lock held, so the mutex was constructed before this
      // handler was registered and is still alive when the handler runs.
      std::lock_guard<std::recursive_mutex> lock(FtMutex());
      if (Lib().fc != nullptr) FcConfigDestroy(Lib().fc);
      // MatchFace tests this pointer, so a font requested after the handler has run fails to open
      // instead of using a destroyed configuration.
      Lib().fc = nullptr;
    });
    return l;
  }();
  return lib;
}

// What fontconfig really found. bold and italic describe the matched file, not the request, so
// that Open can tell which styles it has to synthesize.
struct Match {
  std::string file;
  int index = 0;
  bool bold = false;
  bool italic = false;
};

// Called with the lock held.
bool MatchFace(const std::string& family, bool bold, bool italic, Match& out) {
  Library& lib = Lib();
  if (lib.fc == nullptr) return false;
  FcPattern* pat = FcPatternCreate();
  if (!family.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // Both substitutions must come before FcFontMatch: the first applies the configuration's rules,
  // aliases included, and the second fills in the properties still unset.
  FcConfigSubstitute(lib.fc, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* found = FcFontMatch(lib.fc, pat, &result);
  FcPatternDestroy(pat);
  if (found == nullptr) return false;
  FcChar8* file = nullptr;
  bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
  if (ok) {
    // The string belongs to the found pattern, so it is copied before that pattern is destroyed
    // below.
    out.file = reinterpret_cast<const char*>(file);
    int index = 0, weight = 0, slant = 0;
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &slant);
    out.index = index;
    out.bold = weight >= FC_WEIGHT_DEMIBOLD;
    out.italic = slant != FC_SLANT_ROMAN;
  }
  FcPatternDestroy(found);
  return ok;
}

struct Glyph {
  int advance = 0;
  int left = 0, top = 0;  // from the pen position and the cell top
  int width = 0, rows = 0;
  std::vector<std::uint8_t> coverage;
  bool present = true;
};

// One font file opened at one size and style, with its rendered glyphs cached. Methods whose names
// end in Locked expect the caller to hold the FreeType lock.
class FreeTypeFace : public FontFace {
 public:
  ~FreeTypeFace() override {
    std::lock_guard<std::recursive_mutex> lock(FtMutex());
    if (face_ != nullptr) FT_Done_Face(face_);
  }

  // Called with the lock held.
  bool Open(const LOGFONTW& log, const std::string& family) {
    Library& lib = Lib();
    if (lib.ft == nullptr) return false;
    const bool bold = log.lfWeight >= 600;
    const bool italic = log.lfItalic != 0;
    Match m;
    if (!MatchFace(family, bold, italic, m)) return false;
    // If a later step fails, face_ stays open and the destructor closes it. Open overwrites face_
    // without closing it, so it may run only once per object.
    if (FT_New_Face(lib.ft, m.file.c_str(), m.index, &face_) != 0) {
      face_ = nullptr;
      return false;
    }
    if (!FT_IS_SCALABLE(face_)) return false;
    // A style is synthesized only when it was asked for and the matched file lacks it; a file that
    // is already bold would otherwise be thickened twice.
    embolden_ = bold && !m.bold;
    oblique_ = italic && !m.italic;
    int h = log.lfHeight;
    if (h == 0) h = -12;
    h = std::max(-2048, std::min(h, 2048));
    // Cell height: ascent plus descent of the Windows metrics when the font
    // has them.
    double asc = face_->ascender, desc = -face_->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2))) {
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
      }
    }
    const double units = face_->units_per_EM;
    // A negative height gives the em size directly, a positive one the whole cell. With 1000 units
    // per em, ascent 1000 and descent 250, height 25 gives em 25 * 1000 / 1250 = 20, hence ascent
    // 20, descent 5 and internal leading 5. Height -20 gives the same result.
    double em = h < 0 ? -h : h * units / (asc + desc);
    if (em < 1) em = 1;
    // FreeType takes the size in 1/64 point; at 72 dpi a point is a pixel, so em 20 is passed as
    // 1280.
    if (FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0) return false;
    tm_.tmAscent = static_cast<int>(std::ceil(asc * em / units));
    tm_.tmDescent = static_cast<int>(std::ceil(desc * em / units));
    tm_.tmHeight = tm_.tmAscent + tm_.tmDescent;
    tm_.tmInternalLeading = std::max(0, tm_.tmHeight - static_cast<int>(std::lround(em)));
    tm_.tmWeight = log.lfWeight == 0 ? FW_NORMAL : log.lfWeight;
    tm_.tmItalic = italic ? 1 : 0;
    tm_.tmUnderlined = log.lfUnderline ? 1 : 0;
    tm_.tmCharSet = log.lfCharSet;
    // The low bit has the Windows meaning, which is the reverse of its name: set for variable
    // pitch, clear for fixed pitch.
    tm_.tmPitchAndFamily = FT_IS_FIXED_WIDTH(face_) ? 0 : 1;
    tm_.tmMaxCharWidth = static_cast<int>(std::ceil(face_->max_advance_width * em / units));
    underline_ = tm_.tmAscent + std::max(1, static_cast<int>(std::lround(-face_->underline_position * em / units)));
    // Keeps the underline's first row inside the cell, where a font with a deep underline position
    // would put it below the descent.
    underline_ = std::min(underline_, tm_.tmHeight - 1);
    thickness_ = std::max(1, static_cast<int>(std::lround(face_->underline_thickness * em / units)));
    log_ = log;
    // Must follow the ascent and the style flags, since LoadLocked uses them and caches the glyph
    // it makes here.
    tm_.tmAveCharWidth = std::max(1, LoadLocked(U'x').advance);
    return true;
  }

  // Needs no lock: the metrics are written only in Open, before MakeFreeTypeFace hands the face
  // out.
  const TEXTMETRICW& Metrics() const override { return tm_; }

  int Advance(char32_t c) override {
    std::lock_guard<std::recursive_mutex> lock(FtMutex());
    const Glyph& g = LoadLocked(c);
    if (!g.present) {
      // Calls the fallback's LoadLocked rather than its Advance, so a character missing there too
      // does not open a fallback of the fallback.
      if (FreeTypeFace* f = FallbackLocked()) return f->LoadLocked(c).advance;
    }
    return g.advance;
  }

  void Render(char32_t c, const std::function<void(int, int, std::uint8_t)>& fn) override {
    Glyph copy;
    int shift = 0;
    {
      std::lock_guard<std::recursive_mutex> lock(FtMutex());
      const Glyph* g = &LoadLocked(c);
      if (!g->present) {
        if (FreeTypeFace* f = FallbackLocked()) {
          g = &f->LoadLocked(c);
          // Puts both faces on one baseline: with ascents 20 here and 17 in the fallback, its
          // glyphs move down 3 rows.
          shift = tm_.tmAscent - f->tm_.tmAscent;
        }
      }
      // The glyph is copied so that fn runs without the lock and may take its time or call back
      // into a face.
      copy = *g;
    }
    for (int y = 0; y < copy.rows; ++y)
      for (int x = 0; x < copy.width; ++x) {
        const std::uint8_t a = copy.coverage[static_cast<std::size_t>(y) * copy.width + x];
        if (a != 0) fn(copy.left + x, copy.top + shift + y, a);
      }
  }

  int UnderlineRow() const override { return underline_; }
  int UnderlineThickness() const override { return thickness_; }

 private:
  // Returns the cached glyph, rendering it on first use. References stay valid as the cache grows,
  // because unordered_map does not move its elements. A glyph that fails to load is cached as
  // well, empty and with advance 0.
  const Glyph& LoadLocked(char32_t c) {
    auto it = cache_.find(c);
    if (it != cache_.end()) return it->second;
    Glyph g;
    const FT_UInt index = FT_Get_Char_Index(face_, c);
    // Index 0 is the font's missing-glyph box. Control characters count as present, so they never
    // open the fallback face.
    g.present = index != 0 || c < 0x20;
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
      FT_GlyphSlot slot = face_->glyph;
      if (embolden_) FT_GlyphSlot_Embolden(slot);
      if (oblique_) FT_GlyphSlot_Oblique(slot);
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bm = slot->bitmap;
        g.width = static_cast<int>(bm.width);
        g.rows = static_cast<int>(bm.rows);
        g.left = slot->bitmap_left;
        // bitmap_top counts upwards from the baseline, top downwards from the cell top: ascent 20
        // and bitmap_top 14 give row 6.
        g.top = tm_.tmAscent - slot->bitmap_top;
        g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
        for (int y = 0; y < g.rows; ++y)
          for (int x = 0; x < g.width; ++x)
            g.coverage[static_cast<std::size_t>(y) * g.width + x] = bm.buffer[y * bm.pitch + x];
      }
      // The advance is in 1/64 pixel and is rounded to the nearest: 672 (10.5 pixels) becomes 704
      // >> 6 = 11. It is read after emboldening, which can widen it.
      g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    }
    if (c < 0x20) {
      g.width = g.rows = 0;
      g.coverage.clear();
    }
    return cache_.emplace(c, std::move(g)).first->second;
  }

  FreeTypeFace* FallbackLocked() {
    if (!fallback_tried_) {
      // Set before the attempt, so that a failed open is not repeated for each missing character.
      fallback_tried_ = true;
      auto f = std::make_unique<FreeTypeFace>();
      if (f->Open(log_, "Noto Sans CJK JP")) fallback_ = std::move(f);
    }
    return fallback_.get();
  }

  FT_Face face_ = nullptr;
  bool embolden_ = false;
  bool oblique_ = false;
  int underline_ = 0;
  int thickness_ = 1;
  LOGFONTW log_;
  TEXTMETRICW tm_;
  std::unordered_map<char32_t, Glyph> cache_;
  bool fallback_tried_ = false;
  std::unique_ptr<FreeTypeFace> fallback_;
};

}  // namespace

std::shared_ptr<FontFace> MakeFreeTypeFace(const LOGFONTW& log) {
  std::u16string name;
  // Bounded by the array size as well as the terminator, so a name filling all 32 units is still
  // read correctly.
  for (int i = 0; i < LF_FACESIZE && log.lfFaceName[i] != 0; ++i) name += log.lfFaceName[i];
  auto face = std::make_shared<FreeTypeFace>();
  std::lock_guard<std::recursive_mutex> lock(FtMutex());
  if (!face->Open(log, name.empty() ? std::string("MS Shell Dlg") : ToUtf8(name))) return nullptr;
  return face;
}

}  // namespace zel::ui
