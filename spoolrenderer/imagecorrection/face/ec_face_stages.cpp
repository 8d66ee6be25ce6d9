// Face and eye stages of a detection. The window schedule, grouping and the
// eye search are not wired in yet: both stages find nothing.
#include "spoolrenderer/imagecorrection/face/ec_face.h"

extern "C" {

int ECFace_FindFaces(ECFaceDetector* context, ECFaceResults* results) {
  if (!context || !results) return EC_FACE_BAD_ARG;
  context->hit_count = 0;
  context->confirmed_count = 0;
  return -1;
}

int ECFace_FindEyes(ECFaceDetector* context, ECFaceDetector* work, uint8_t* patch, ECFaceResults* results) {
  if (!context || !work || !patch || !results) return EC_FACE_BAD_ARG;
  return -1;
}

}  // extern "C"
