#include "tools/cascade2ec/cascade_convert.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>
#include <tuple>

namespace cascade2ec {
namespace {

constexpr int kMaxRectIndex = 0x1FFF;

std::vector<double> Numbers(const char* text) {
  std::vector<double> values;
  std::istringstream in(text ? text : "");
  double v;
  while (in >> v) values.push_back(v);
  return values;
}

bool FitsInt32(double v) {
  return v >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
         v <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

struct Rect {
  int x, y, w, h;
  double weight;
};

// The licence comment in front of the cascade element, if any.
std::string Notice(const pugi::xml_document& doc) {
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_comment) return n.value();
  }
  return {};
}

}  // namespace

int ConvertCascadeText(const std::string& text, const std::vector<int32_t>& classes, Tables* out,
                       std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return -1;
  };
  if (!out) return fail("no output");
  *out = Tables{};
  pugi::xml_document doc;
  if (!doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_comments)) return fail("not an XML document");
  pugi::xml_node cascade = doc.child("opencv_storage").child("cascade");
  if (!cascade) return fail("no cascade element");
  if (std::string(cascade.child_value("stageType")) != "BOOST" ||
      std::string(cascade.child_value("featureType")) != "HAAR")
    return fail("not a boosted cascade of rectangle features");
  const int width = cascade.child("width").text().as_int();
  const int height = cascade.child("height").text().as_int();
  if (width != height || width < 3 || width > 255) return fail("the window is not square or out of range");
  out->side = width;
  const double area = static_cast<double>(width - 2) * (height - 2);

  // Features first: the stumps refer to them by index.
  std::vector<std::vector<Rect>> features;
  for (pugi::xml_node f : cascade.child("features").children("_")) {
    if (f.child("tilted") && f.child("tilted").text().as_int() != 0) return fail("tilted features are not supported");
    std::vector<Rect> rects;
    for (pugi::xml_node r : f.child("rects").children("_")) {
      const std::vector<double> v = Numbers(r.child_value());
      if (v.size() != 5) return fail("a rectangle needs x, y, width, height and weight");
      // Checked before the conversion: a coordinate beyond int is undefined.
      for (size_t i = 0; i < 4; ++i)
        if (!(v[i] >= 0 && v[i] <= 255)) return fail("a rectangle lies outside the window");
      Rect rect{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]), v[4]};
      if (rect.x < 0 || rect.y < 0 || rect.w < 1 || rect.h < 1 || rect.x + rect.w > width ||
          rect.y + rect.h > height)
        return fail("a rectangle lies outside the window");
      rects.push_back(rect);
    }
    if (rects.size() < 2 || rects.size() > 3) return fail("a feature needs two or three rectangles");
    features.push_back(rects);
  }

  std::map<std::tuple<int, int, int, int>, int> index;
  auto rect_index = [&](const Rect& r) {
    auto key = std::make_tuple(r.x, r.y, r.w, r.h);
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    const int i = static_cast<int>(index.size());
    index.emplace(key, i);
    out->rects.insert(out->rects.end(), {static_cast<uint8_t>(r.x), static_cast<uint8_t>(r.y),
                                         static_cast<uint8_t>(r.w), static_cast<uint8_t>(r.h)});
    return i;
  };

  for (pugi::xml_node stage : cascade.child("stages").children("_")) {
    uint16_t count = 0;
    for (pugi::xml_node weak : stage.child("weakClassifiers").children("_")) {
      const std::vector<double> node = Numbers(weak.child_value("internalNodes"));
      const std::vector<double> leaf = Numbers(weak.child_value("leafValues"));
      if (node.size() != 4 || node[0] != 0 || node[1] != -1 || leaf.size() != 2)
        return fail("only single-split stumps are supported");
      if (!(node[2] >= 0 && node[2] < static_cast<double>(features.size())))
        return fail("a stump names a missing feature");
      const int fi = static_cast<int>(node[2]);
      const std::vector<Rect>& rects = features[static_cast<size_t>(fi)];
      // The rectangle of weight -1 is the base; the others take a class.
      int base = -1;
      double others = 0;
      for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].weight == -1.0) {
          if (base >= 0) return fail("a feature has two base rectangles");
          base = static_cast<int>(i);
        } else {
          others += rects[i].weight * rects[i].w * rects[i].h;
        }
      }
      if (base < 0) return fail("a feature has no rectangle of weight -1");
      const Rect& b = rects[static_cast<size_t>(base)];
      if (std::fabs(others - static_cast<double>(b.w) * b.h) > 1e-9)
        return fail("a feature does not sum to zero on a flat window");
      const int bi = rect_index(b);
      if (bi > kMaxRectIndex) return fail("too many rectangles");
      out->codes.push_back(static_cast<uint16_t>((rects.size() << 13) | static_cast<unsigned>(bi)));
      for (size_t i = 0; i < rects.size(); ++i) {
        if (static_cast<int>(i) == base) continue;
        int cls = -1;
        for (size_t c = 1; c < classes.size() && c < 7; ++c) {
          if (static_cast<double>(classes[c]) == rects[i].weight * 1024.0) {
            cls = static_cast<int>(c);
            break;
          }
        }
        if (cls < 0) return fail("a rectangle weight has no class in the table");
        const int ri = rect_index(rects[i]);
        if (ri > kMaxRectIndex) return fail("too many rectangles");
        out->codes.push_back(static_cast<uint16_t>((cls << 13) | ri));
      }
      const double threshold = std::round(node[3] * 1024.0 * area);
      const double below = std::round(leaf[0] * 1048576.0);
      const double above = std::round(leaf[1] * 1048576.0);
      if (!FitsInt32(threshold) || !FitsInt32(below) || !FitsInt32(above)) return fail("a value is out of range");
      out->feature_thresholds.push_back(static_cast<int32_t>(threshold));
      out->leaves.push_back(static_cast<int32_t>(below));
      out->leaves.push_back(static_cast<int32_t>(above));
      ++count;
    }
    if (count == 0) return fail("a stage has no stump");
    const double threshold = std::floor((stage.child("stageThreshold").text().as_double() - 1e-5) * 1048576.0);
    if (!FitsInt32(threshold)) return fail("a stage threshold is out of range");
    out->stage_sizes.push_back(count);
    out->stage_thresholds.push_back(static_cast<int32_t>(threshold));
  }
  if (out->stage_sizes.empty()) return fail("no stages");
  out->notice = Notice(doc);
  return 0;
}

int ConvertCascade(const std::string& file, const std::vector<int32_t>& classes, Tables* out, std::string* error) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot open " + file;
    return -1;
  }
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return ConvertCascadeText(text, classes, out, error);
}

namespace {

template <typename T>
void Array(std::ostringstream& o, const char* type, const std::string& name, const std::vector<T>& v) {
  o << "const " << type << " " << name << "[] = {";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i % 12 == 0) o << "\n ";
    o << " " << static_cast<long long>(v[i]) << ",";
  }
  o << "\n};\n";
}

std::string Commented(const std::string& text) {
  std::ostringstream o;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    o << "//" << (line.empty() ? "" : " ") << line << "\n";
  }
  return o.str();
}

}  // namespace

std::string WriteSource(const std::vector<std::pair<std::string, Tables>>& cascades, const std::string& origin) {
  std::ostringstream o;
  o << "// Generated by cascade2ec from " << origin << "; do not edit.\n"
       "//\n"
       "// Conversion: the rectangle of weight -1 is each feature's base rectangle\n"
       "// (its weight is derived so that the feature sums to 0 on a flat window);\n"
       "// weights 2 and 3 become the weight classes of 2048 and 3072; rectangles are\n"
       "// kept once in the rectangle table. A stump threshold t, which the source\n"
       "// compares with the feature sum divided by the area of the window less its\n"
       "// one-pixel border against t x sigma, becomes round(t x 1024 x (W-2) x (H-2));\n"
       "// leaf values are scaled by 2^20 and rounded; a stage threshold is lowered\n"
       "// by 1e-5, scaled by 2^20 and rounded down.\n";
  std::vector<std::string> notices;
  for (const auto& [name, t] : cascades) {
    bool seen = false;
    for (const std::string& n : notices) seen = seen || n == t.notice;
    if (!seen && !t.notice.empty()) notices.push_back(t.notice);
  }
  for (const std::string& n : notices) o << "//\n// Notice of the cascade data:\n" << Commented(n);
  o << "\n#include \"spoolrenderer/imagecorrection/face/ec_face_config.h\"\n\nnamespace {\n";
  for (const auto& [name, t] : cascades) {
    Array(o, "uint16_t", name + "StageSizes", t.stage_sizes);
    Array(o, "int32_t", name + "StageThresholds", t.stage_thresholds);
    Array(o, "int32_t", name + "FeatureThresholds", t.feature_thresholds);
    Array(o, "int32_t", name + "Leaves", t.leaves);
    Array(o, "uint16_t", name + "Codes", t.codes);
    Array(o, "uint8_t", name + "Rects", t.rects);
  }
  o << "}  // namespace\n\n";
  for (const auto& [name, t] : cascades) {
    o << "extern const ECFaceTrained " << name << " = {\n  " << t.side << ", " << t.stage_sizes.size() << ", "
      << t.feature_thresholds.size() << ", " << t.codes.size() << ", " << t.rects.size() / 4 << ",\n  " << name
      << "StageSizes, " << name << "StageThresholds, " << name << "FeatureThresholds,\n  " << name << "Leaves, "
      << name << "Codes, " << name << "Rects};\n";
  }
  return o.str();
}

}  // namespace cascade2ec
