#include "spoolrenderer/imagecorrection/face/ec_face_config.h"

#include <algorithm>

namespace {

constexpr int32_t kFaceClasses[7] = {0, -1023, 1024, 2048, 3072, 1792, 9216};
constexpr int32_t kEyeClasses[7] = {0, -1023, 3072, 2048, 1024, 9216, 1792};

constexpr int32_t kFaceScales[12] = {6555, 5444, 4522, 3756, 3119, 2591, 2152, 1787, 1484, 1233, 1024, 870};

// The eye window sides in pixels were given for a 12-pixel base window; the
// eye cascade carried has a 20-pixel base, so the entries are rescaled.
constexpr int32_t Rebase(int32_t entry12) { return (entry12 * 12 + 10) / 20; }
constexpr int32_t kEyeScales[17] = {
    Rebase(7131), Rebase(6464), Rebase(5669), Rebase(4971), Rebase(4359), Rebase(3823),
    Rebase(3353), Rebase(2940), Rebase(2578), Rebase(2261), Rebase(1983), Rebase(1739),
    Rebase(1525), Rebase(1337), Rebase(1172), Rebase(1028), Rebase(902)};

}  // namespace

extern "C" {

// The face cascade carried is trained to its operating point with its last
// stage: a window that fails any stage is no face, so none is optional.
// (Windows that passed all but the last two counted as votes before and gave
// groups of false faces on textured scenes, in every direction searched.)
const ECFaceConfig ECFaceUprightConfig = {
    EC_FACE_UPRIGHT, &ECFaceUprightTrained, 9, kFaceClasses, kFaceScales, 12,
    225, 40, 4, 2, 80, 360, 1331, 256, 6, 20, 0};

const ECFaceConfig ECFaceEyeConfig = {
    EC_FACE_EYES, &ECFaceEyeTrained, 9, kEyeClasses, kEyeScales, 17,
    200, 55, 4, 2, 0, 100, 1536, 408, 50,
    12,  // the eye window of 12 pixels the eye sizes were chosen for
    0};

const ECFaceConfig* const ECFaceTiltedConfig = nullptr;

int32_t ECFace_MaxStages(void) {
  return std::max(ECFaceUprightTrained.stage_count, ECFaceEyeTrained.stage_count);
}
int32_t ECFace_MaxFeatures(void) {
  return std::max(ECFaceUprightTrained.feature_count, ECFaceEyeTrained.feature_count);
}
int32_t ECFace_MaxRefs(void) { return std::max(ECFaceUprightTrained.ref_count, ECFaceEyeTrained.ref_count); }

}  // extern "C"
