#pragma once
// The face detector's natural set: photos and scenes of python3-skimage's
// data folder at the sampling size, without faces and with faces laid on
// them, as a printer's users hand them over (upright, or the camera turned).
#include <string>
#include <vector>

#include "tools/facemosaic/face_mosaic.h"

namespace facemosaic {

struct Box {
  int left = 0, top = 0, side = 0;
};

struct Sample {
  std::string name;
  Image image;             // three-byte B, G, R, at most 320 x 240 (or 240 x 320)
  std::vector<Box> faces;  // the faces in it, in its own pixels
};

// Faces found and false faces of a detector over samples.
struct Score {
  int images = 0, faces = 0, found = 0, false_faces = 0, false_on_faceless = 0;
};

// Counts a detector's boxes on a sample: a box is a face when its centre lies
// in a face's box and its side is within half and twice the face's; each
// face is found once, a second box on it is a false face.
void Count(const Sample& sample, const std::vector<Box>& found, Score* score);

// Reads a PNG or JPEG file as three-byte B, G, R pixels (alpha laid on white).
bool ReadPhoto(const std::string& file, Image* out);
// The set, in a fixed order; false when a file of the data folder cannot be
// read.
bool NaturalSet(const std::string& skimage_dir, std::vector<Sample>* out);

}  // namespace facemosaic
