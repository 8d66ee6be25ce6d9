// Scene classifier: a two-layer integer network over the brightness, hue
// and saturation of thirteen areas and the image's top luminance.
#include <cstdio>

#include "spoolrenderer/imagecorrection/analysis/ec_calc.h"
#include "spoolrenderer/imagecorrection/ec_nn_matrix.h"

namespace {

// A score equal to the threshold counts as reached. It lies at half of 65535, the scale that the
// hidden values are divided by below.
constexpr int32_t kThreshold = 32767;

const int8_t kZeroHidden[EC_SCENE_HIDDEN * EC_SCENE_INPUTS] = {};
const int8_t kZeroOutput[EC_SCENE_OUTPUTS * (EC_SCENE_HIDDEN + 1)] = {};
// The divisors are 1 because ECCalc_ClassifySceneWith rejects a net whose divisor is 0.
const ECSceneNet kZeroNet = {kZeroHidden, kZeroOutput, 1, 1};

// Frees the matrices it holds when it goes.
struct Matrices {
  // Empty from the start, because the destructor passes all five to ECNNMatrix_Free even when an
  // early return left some of them unallocated.
  ECNNMatrix m[5] = {};
  ~Matrices() {
    for (auto& x : m) ECNNMatrix_Free(&x);
  }
};

bool ReadArea(ECParamNode* root, int channel, int32_t* out) {
  char key[64];
  std::snprintf(key, sizeof key, ".Sampling.HSBHistogram.0.Ave.%d", channel);
  ECParamNode* node = ECParam_Find(root, key);
  if (!node || (node->type != EC_NODE_BUFFER && node->type != EC_NODE_INTS) || !node->data ||
      ECParam_GetElementCount(node, nullptr) < EC_CALC_AREAS)
    return false;
  const auto* v = static_cast<const int32_t*>(node->data);
  // Takes every second area: i = 12 reads element 24, so the node has to hold at least 25 ints.
  for (int i = 0; i < 13; ++i) out[i] = v[2 * i];
  return true;
}

// The value may be stored as an array, whose first element is taken, or as a single integer; any
// other node type fails.
bool ReadTop(ECParamNode* root, int32_t* out) {
  ECParamNode* node = ECParam_Find(root, ".Sampling.YHistogram.0.Max.0.0");
  if (!node) return false;
  if ((node->type == EC_NODE_BUFFER || node->type == EC_NODE_INTS) && node->data &&
      ECParam_GetElementCount(node, nullptr) >= 1) {
    *out = static_cast<const int32_t*>(node->data)[0];
    return true;
  }
  if (node->type == EC_NODE_UINT || node->type == EC_NODE_SINT) {
    *out = node->value.i;
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

const ECSceneNet* ECCalc_ZeroSceneNet(void) { return &kZeroNet; }

int ECCalc_ClassifyScene(const ECCalcContext* context, int32_t* classes) {
  return ECCalc_ClassifySceneWith(context, ECCalc_BuiltInSceneNet(), classes, nullptr);
}

// Returns -1 on failure and leaves classes and outputs unwritten, since both are filled after the
// last step that can fail. A null outputs is allowed.
int ECCalc_ClassifySceneWith(const ECCalcContext* context, const ECSceneNet* net, int32_t* classes,
                             int32_t* outputs) {
  if (!context || !context->root || !net || !net->hidden || !net->output || !classes) return -1;
  if (net->hidden_divisor == 0 || net->output_divisor == 0) return -1;
  // Slots 0 to 12 hold channel 2, 13 to 25 channel 0, 26 to 38 channel 1. The weights are tied to
  // this order, so reordering the reads would need a new net.
  int32_t in[EC_SCENE_INPUTS];
  // Brightness, hue, saturation of the even areas, the top luminance, 255.
  if (!ReadArea(context->root, 2, in) || !ReadArea(context->root, 0, in + 13) || !ReadArea(context->root, 1, in + 26) ||
      !ReadTop(context->root, &in[39]))
    return -1;
  // A constant input lets the last weight column act as a bias for the hidden layer.
  in[40] = 255;
  ECZone* zone = ECParam_Zone(context->root);
  Matrices w;
  ECNNMatrix& x = w.m[0];
  ECNNMatrix& w1 = w.m[1];
  ECNNMatrix& h = w.m[2];
  ECNNMatrix& w2 = w.m[3];
  ECNNMatrix& o = w.m[4];
  if (ECNNMatrix_Alloc(&x, EC_SCENE_INPUTS, 1, zone) != 0 ||
      ECNNMatrix_Alloc(&w1, EC_SCENE_HIDDEN, EC_SCENE_INPUTS, zone) != 0 ||
      ECNNMatrix_Alloc(&w2, EC_SCENE_OUTPUTS, EC_SCENE_HIDDEN + 1, zone) != 0)
    return -1;
  for (int i = 0; i < EC_SCENE_INPUTS; ++i) x.data[i] = in[i];
  for (int i = 0; i < EC_SCENE_HIDDEN * EC_SCENE_INPUTS; ++i) w1.data[i] = net->hidden[i];
  for (int i = 0; i < EC_SCENE_OUTPUTS * (EC_SCENE_HIDDEN + 1); ++i) w2.data[i] = net->output[i];
  // Kept outside the Matrices holder, so it is freed by hand once its values are copied or when
  // allocating h fails.
  ECNNMatrix hidden{};
  if (ECNNMatrix_MulMatrix(&hidden, &w1, &x) != 0) return -1;
  ECNNMatrix_Sigmoid(&hidden, net->hidden_divisor);
  // Hidden values scaled to 255, then the constant 65535.
  if (ECNNMatrix_Alloc(&h, EC_SCENE_HIDDEN + 1, 1, zone) != 0) {
    ECNNMatrix_Free(&hidden);
    return -1;
  }
  // Brings the values to the range of the 255 input: 32767 becomes 32767 * 255 / 65535 = 127.
  for (int i = 0; i < EC_SCENE_HIDDEN; ++i) h.data[i] = hidden.data[i] * 255 / 65535;
  // The bias row, and the reason the output weights have EC_SCENE_HIDDEN + 1 columns. It is not
  // scaled down like the rows above it.
  h.data[EC_SCENE_HIDDEN] = 65535;
  ECNNMatrix_Free(&hidden);
  if (ECNNMatrix_MulMatrix(&o, &w2, &h) != 0) return -1;
  ECNNMatrix_Sigmoid(&o, net->output_divisor);
  const int32_t o0 = o.data[0], o1 = o.data[1];
  if (outputs) {
    outputs[0] = o0;
    outputs[1] = o1;
  }
  classes[0] = classes[1] = classes[2] = classes[3] = 0;
  // A special class needs exactly one score at the threshold. Scores of 40000 and 50000 reach it
  // together and give normal, as do two low scores.
  if (o0 >= kThreshold && o1 < kThreshold)
    classes[EC_CLASS_SCENERY] = 100;
  else if (o1 >= kThreshold && o0 < kThreshold)
    classes[EC_CLASS_NIGHT] = 100;
  else
    classes[EC_CLASS_NORMAL] = 100;
  return 0;
}

}  // extern "C"
