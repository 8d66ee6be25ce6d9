// The follow-up rules that the change operations run at their places: the
// mode matching, the mode options, the data-file profiles and the page
// geometry. Until those land, each leaves the record as it is.
#include "driver/settings/data.h"

void CData::RecomputeGeometry() {}
void CData::PlaceWatermark() {}
