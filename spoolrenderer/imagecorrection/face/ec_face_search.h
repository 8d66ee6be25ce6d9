#pragma once
// Face search steps: window schedule, row probes, grouping, verification,
// merging and pruning of hits.
#include "spoolrenderer/imagecorrection/face/ec_face.h"

#ifdef __cplusplus
extern "C" {
#endif

// region: left, top, width, height of the integral images in image pixels.
int ECFace_Scan(ECFaceDetector* context, const int32_t* region, int32_t largest, int32_t smallest,
                int32_t overlap_v, int32_t overlap_h);
int ECFace_RunPasses(ECFaceDetector* context, ECFaceScan* scan);
int ECFace_ScanAndVerify(ECFaceDetector* context, ECFaceScan* scan);
int ECFace_ScanScales(ECFaceDetector* context, ECFaceScan* scan);
int ECFace_ScanRow(ECFaceDetector* context, ECFaceScan* scan);
int ECFace_Verify(ECFaceDetector* context, int32_t tilt, ECFaceScan* scan);
int ECFace_MergeHits(ECFaceDetector* context);
int ECFace_PruneHits(ECFaceDetector* context, int32_t count);
// The size-outlier rule after merging; 1 when it settled pruning itself.
int ECFace_SizeOutliers(ECFaceDetector* context, int32_t count);
int ECFace_InConfirmed(ECFaceDetector* context, int32_t x, int32_t y, int32_t ratio, ECFaceScan* scan);
void ECFace_AddConfirmed(ECFaceDetector* context, int32_t left, int32_t top, int32_t width, int32_t height);
// Joins a passing window to a hit or starts a new one.
void ECFace_Group(ECFaceDetector* context, ECFaceScan* scan, int32_t x, int32_t y, int32_t k, int32_t view,
                  int32_t score);

// Eye search.
int ECFace_WarpPatch(const uint8_t* image, int32_t width, int32_t height, uint8_t* patch, int32_t patch_w,
                     int32_t patch_h, int32_t bytes_per_pixel, const int64_t* map);
int ECFace_SelectEyes(ECFaceDetector* work, ECFaceScan* scan, int32_t* records);
// Chooses at most one eye on each side among hits in pixels; records: two
// four-corner records, left untouched where no eye is chosen.
int ECFace_ChooseEyes(const ECFaceHit* hits, int32_t count, int32_t* records);
// Optional stages for a confidence threshold.
int32_t ECFace_OptionalStages(int32_t threshold);

#ifdef __cplusplus
}
#endif
