// scenenet: turns the scene rule file into the classifier's weight tables,
// written as a C++ source.
//   scenenet RULES OUT.cpp
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kInputs = 41;
constexpr int kHidden = 38;
constexpr int kOutputs = 2;

struct Net {
  int hidden_divisor = 0;
  int output_divisor = 0;
  std::vector<int> hidden = std::vector<int>(kHidden * kInputs, 0);
  std::vector<int> output = std::vector<int>(kOutputs * (kHidden + 1), 0);
  std::map<std::string, int> terms;
};

// B0..B12, H0..H12, S0..S12, Y; -1 for anything else.
int InputIndex(const std::string& name) {
  if (name == "Y") return 39;
  if (name.size() < 2) return -1;
  const char kind = name[0];
  const int base = kind == 'B' ? 0 : kind == 'H' ? 13 : kind == 'S' ? 26 : -1;
  if (base < 0) return -1;
  int n = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || i > 2) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n <= 12 ? base + n : -1;
}

bool Fits(int w) { return w >= -128 && w <= 127; }

bool ParseInt(const std::string& s, int* out) {
  if (s.empty() || s.size() > 9) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  int v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = s[0] == '-' ? -v : v;
  return true;
}

bool Term(Net& net, std::istringstream& in, std::string* error) {
  std::string name, gain_text;
  in >> name >> gain_text;
  int gain = 0;
  if (name.empty() || !ParseInt(gain_text, &gain) || gain <= 0) return *error = "term needs a name and a gain", false;
  if (net.terms.count(name)) return *error = "term " + name + " given twice", false;
  const int row = static_cast<int>(net.terms.size());
  if (row >= kHidden) return *error = "more terms than hidden neurons", false;
  std::vector<int> inputs;
  std::string word;
  int sign = 0;
  while (in >> word) {
    if (word == "above" || word == "below") {
      sign = word == "above" ? 1 : -1;
      break;
    }
    const int index = InputIndex(word);
    if (index < 0) return *error = "unknown input " + word, false;
    inputs.push_back(index);
  }
  int threshold = 0;
  if (sign == 0 || inputs.empty() || !(in >> word) || !ParseInt(word, &threshold) || threshold < 0 ||
      threshold > 255)
    return *error = "term " + name + " needs inputs, above or below and a threshold 0..255", false;
  if (in >> word) return *error = "trailing text after term " + name, false;
  int* weights = &net.hidden[static_cast<size_t>(row) * kInputs];
  for (int index : inputs) weights[index] += sign * gain;
  const double bias = -sign * static_cast<double>(gain) * static_cast<double>(inputs.size()) * threshold / 255.0;
  weights[kInputs - 1] = static_cast<int>(std::lround(bias));
  for (int i = 0; i < kInputs; ++i)
    if (!Fits(weights[i])) return *error = "a weight of term " + name + " does not fit a signed byte", false;
  net.terms[name] = row;
  return true;
}

bool Output(Net& net, std::istringstream& in, std::string* error) {
  std::string index_text, bias_text, word;
  in >> index_text >> bias_text;
  int index = 0, bias = 0;
  if (!ParseInt(index_text, &index) || index < 0 || index >= kOutputs || !ParseInt(bias_text, &bias) || !Fits(bias))
    return *error = "output needs an index 0..1 and a bias", false;
  int* weights = &net.output[static_cast<size_t>(index) * (kHidden + 1)];
  weights[kHidden] = bias;
  while (in >> word) {
    const size_t colon = word.find(':');
    int w = 0;
    if (colon == std::string::npos || !ParseInt(word.substr(colon + 1), &w) || !Fits(w))
      return *error = "bad output weight " + word, false;
    const auto term = net.terms.find(word.substr(0, colon));
    if (term == net.terms.end()) return *error = "unknown term in " + word, false;
    weights[term->second] = w;
  }
  return true;
}

bool Parse(std::istream& file, Net& net, std::string* error) {
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    bool ok = true;
    if (word == "hidden-divisor" || word == "output-divisor") {
      std::string v;
      int d = 0;
      in >> v;
      ok = ParseInt(v, &d) && d > 0;
      if (!ok) *error = "divisor must be positive";
      (word[0] == 'h' ? net.hidden_divisor : net.output_divisor) = d;
    } else if (word == "term") {
      ok = Term(net, in, error);
    } else if (word == "output") {
      ok = Output(net, in, error);
    } else {
      ok = false;
      *error = "unknown statement " + word;
    }
    if (!ok) {
      *error = "line " + std::to_string(number) + ": " + *error;
      return false;
    }
  }
  if (net.hidden_divisor == 0 || net.output_divisor == 0) return *error = "both divisors are needed", false;
  return true;
}

void Table(std::ostream& out, const char* name, const std::vector<int>& v, int columns) {
  out << "const int8_t " << name << "[" << v.size() << "] = {\n";
  for (size_t i = 0; i < v.size(); ++i) {
    out << (i % columns == 0 ? "    " : " ") << v[i] << ",";
    if (i % columns == static_cast<size_t>(columns) - 1) out << "\n";
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: scenenet RULES OUT.cpp\n");
    return 2;
  }
  std::ifstream file(argv[1]);
  if (!file) {
    std::fprintf(stderr, "scenenet: cannot read %s\n", argv[1]);
    return 1;
  }
  Net net;
  std::string error;
  if (!Parse(file, net, &error)) {
    std::fprintf(stderr, "scenenet: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ostringstream out;
  out << "// Generated by scenenet from the scene rule file; do not edit.\n"
         "#include \"spoolrenderer/imagecorrection/analysis/ec_calc.h\"\n\nnamespace {\n\n";
  Table(out, "kHidden", net.hidden, kInputs);
  Table(out, "kOutput", net.output, kHidden + 1);
  out << "const ECSceneNet kNet = {kHidden, kOutput, " << net.hidden_divisor << ", " << net.output_divisor
      << "};\n\n}  // namespace\n\nextern \"C\" const ECSceneNet* ECCalc_BuiltInSceneNet(void) { return &kNet; }\n";
  const std::string tmp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o << out.str();
    if (!o.flush()) {
      std::fprintf(stderr, "scenenet: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "scenenet: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
