/*
 * Builds the labelled pictures on which a face detector is measured, and scores its answers.
 * NaturalSet reads each photo, cuts it, brings it to sampling size, lays face crops on some and
 * turns the finished picture together with its boxes, so the boxes stay in the pixels of the final
 * image. The choices come from fixed tables and running counters, never from chance, so the same
 * input photos give the same set. Count then compares the boxes found in one sample with its true
 * ones and adds to a running score.
 */
#include "tools/facemosaic/natural_set.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace facemosaic {
namespace {

bool ReadPng(const std::string& file, Image* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it.
  image.format = PNG_FORMAT_BGR;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->channels = 3;
  out->data.resize(PNG_IMAGE_SIZE(image));
  // The output has no alpha channel, so transparent pixels are blended onto this colour.
  const png_color white = {255, 255, 255};
  if (!png_image_finish_read(&image, &white, out->data.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

// mgr must stay the first member: libjpeg hands back only a pointer to it, and OnJpegError casts
// that to the whole struct to reach jump.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default handler ends the process. Jumping
// back to ReadJpeg turns a broken photo into a false result instead.
void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

bool ReadJpeg(const std::string& file, Image* out) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  // Declared ahead of setjmp, so that a jump back does not leave the scope of a vector without
  // running its destructor.
  std::vector<uint8_t> row;
  // setjmp returns 0 when first passed and 1 after OnJpegError, so this block is the shared
  // failure exit of the libjpeg calls below.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  // The header call sets a default colour space and the start call fixes the output form, so the
  // choice has to be made between the two.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out->width = static_cast<int>(info.output_width);
  out->height = static_cast<int>(info.output_height);
  out->channels = 3;
  out->data.assign(static_cast<size_t>(out->width) * out->height * 3, 0);
  row.resize(static_cast<size_t>(out->width) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    const int y = static_cast<int>(info.output_scanline);
    jpeg_read_scanlines(&info, rows, 1);
    uint8_t* to = &out->data[static_cast<size_t>(y) * out->width * 3];
    for (int x = 0; x < out->width; ++x) {
      // libjpeg delivers R, G, B and Image holds B, G, R, so the outer two bytes change places.
      to[3 * x] = row[3 * x + 2];
      to[3 * x + 1] = row[3 * x + 1];
      to[3 * x + 2] = row[3 * x];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  return true;
}

struct Crop {
  int x = 0, y = 0, w = 0, h = 0;  // w 0: the whole photo
};

// The crop is taken by value because its size is trimmed to the photo. Its corner must lie inside
// the photo; only the far edges are cut: x 400 and w 400 in a photo 640 wide leave 240 columns.
Image Cut(const Image& in, Crop c) {
  if (c.w <= 0) return in;
  c.w = std::min(c.w, in.width - c.x);
  c.h = std::min(c.h, in.height - c.y);
  Image out;
  out.width = c.w;
  out.height = c.h;
  out.channels = 3;
  out.data.resize(static_cast<size_t>(c.w) * c.h * 3);
  for (int y = 0; y < c.h; ++y)
    std::memcpy(&out.data[static_cast<size_t>(y) * c.w * 3], &in.data[(static_cast<size_t>(c.y + y) * in.width + c.x) * 3],
                static_cast<size_t>(c.w) * 3);
  return out;
}

// The sampling size of a picture: 320 on the longer side at most and 240 on
// the shorter, the aspect kept; area averaging.
Image ToSamplingSize(const Image& in, double* factor) {
  // The tighter of the two limits wins: 512 x 512 gets 240 / 512 = 0.46875 and becomes 240 x 240,
  // while 512 x 212 gets 0.625 and becomes 320 x 132. A small picture gets a factor above 1 and is
  // enlarged. The factor goes back to the caller so that boxes can be scaled alike.
  const double f = std::min(320.0 / std::max(in.width, in.height), 240.0 / std::min(in.width, in.height));
  *factor = f;
  const int w = std::max(1, static_cast<int>(in.width * f)), h = std::max(1, static_cast<int>(in.height * f));
  return AreaReduce(in, w, h);
}

// Skin tones as R, G, B factors of the crop's grey (light to dark skin,
// after the usual ratios of photographed skin: red highest, blue lowest).
constexpr double kSkin[4][3] = {{1.0, 0.80, 0.68}, {1.0, 0.74, 0.58}, {0.94, 0.68, 0.50}, {1.0, 0.84, 0.76}};

// Lays a grey face crop as a square of the side at (left, top): bilinear,
// tinted, and faded out beyond an ellipse round the face so that hair,
// shoulders and the scene meet without a frame.
void LayFace(const Image& crop, int tone, int left, int top, int side, Image* on) {
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int px = left + x, py = top + y;
      // Parts of the square beyond the picture are skipped, so a face may hang over an edge.
      if (px < 0 || py < 0 || px >= on->width || py >= on->height) continue;
      const double u = (x + 0.5) / side, v = (y + 0.5) / side;
      const double d = std::pow((u - 0.5) / 0.5, 2) + std::pow((v - 0.5) / 0.56, 2);
      // Full strength up to d = 0.7, then a linear fade to nothing at d = 1. The ellipse is taller
      // than the square, so the middle of the top edge has d of about 0.8 and still shows at about
      // two thirds.
      const double alpha = std::clamp((1.0 - d) / 0.3, 0.0, 1.0);
      if (alpha <= 0) continue;
      // Ending 1.001 short of the width keeps ix + 1 on the last column at most.
      const double sx = std::clamp(u * crop.width - 0.5, 0.0, crop.width - 1.001);
      const double sy = std::clamp(v * crop.height - 0.5, 0.0, crop.height - 1.001);
      const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
      const double fx = sx - ix, fy = sy - iy;
      auto at = [&](int ax, int ay) { return static_cast<double>(crop.data[static_cast<size_t>(ay) * crop.width + ax]); };
      const double g = at(ix, iy) * (1 - fx) * (1 - fy) + at(ix + 1, iy) * fx * (1 - fy) + at(ix, iy + 1) * (1 - fx) * fy +
                       at(ix + 1, iy + 1) * fx * fy;
      uint8_t* p = &on->data[(static_cast<size_t>(py) * on->width + px) * 3];
      for (int c = 0; c < 3; ++c) {
        // The table is in R, G, B order, hence 2 - c. Grey 200 with tone 0 gives B 136, G 160, R
        // 200.
        const double skin = std::min(255.0, g * kSkin[tone][2 - c]);  // B, G, R in memory
        p[c] = static_cast<uint8_t>(std::lround(alpha * skin + (1 - alpha) * p[c]));
      }
    }
}

// Turns a picture by quarter turns clockwise, and its boxes with it.
void Turn(int quarters, Image* image, std::vector<Box>* boxes) {
  // One clockwise turn moves the pixel at (x, y) to (height - 1 - y, x); larger angles repeat it.
  for (int q = 0; q < quarters; ++q) {
    Image out;
    out.width = image->height;
    out.height = image->width;
    out.channels = 3;
    out.data.resize(image->data.size());
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
        std::memcpy(&out.data[(static_cast<size_t>(x) * out.width + (image->height - 1 - y)) * 3],
                    &image->data[(static_cast<size_t>(y) * image->width + x) * 3], 3);
    // The old bottom edge becomes the left one: in a 320 x 240 picture the box {10, 20, 50}
    // becomes {170, 10, 50}. This uses the old height, so it has to run before the image is
    // replaced.
    for (Box& b : *boxes) b = {image->height - b.top - b.side, b.left, b.side};
    *image = std::move(out);
  }
}

struct Scene {
  const char* file;
  // An empty {} leaves w at 0 and so takes the whole photo.
  Crop crop;
};

// Photos and scenes without a face: whole photos and parts of them as a
// user frames them (the parts of the astronaut and camera photos leave the
// face out).
const Scene kScenes[] = {
    {"astronaut.png", {0, 300, 512, 212}}, {"astronaut.png", {330, 0, 182, 420}},
    {"camera.png", {0, 300, 512, 212}},    {"camera.png", {280, 0, 232, 300}},
    {"brick.png", {}},                     {"brick.png", {100, 100, 320, 240}},
    {"chelsea.png", {}},                   {"chelsea.png", {120, 0, 331, 250}},
    {"coffee.png", {}},                    {"coffee.png", {0, 0, 400, 300}},
    {"coffee.png", {200, 100, 400, 300}},  {"coins.png", {}},
    {"coins.png", {0, 0, 320, 240}},       {"grass.png", {}},
    {"grass.png", {192, 192, 320, 320}},   {"gravel.png", {}},
    {"gravel.png", {0, 0, 384, 288}},      {"hubble_deep_field.jpg", {}},
    {"hubble_deep_field.jpg", {300, 300, 480, 360}}, {"ihc.png", {}},
    {"ihc.png", {0, 0, 384, 288}},         {"moon.png", {}},
    {"moon.png", {64, 100, 384, 288}},     {"motorcycle_left.png", {}},
    {"motorcycle_left.png", {0, 0, 400, 300}}, {"motorcycle_left.png", {341, 0, 400, 300}},
    {"motorcycle_left.png", {0, 200, 400, 300}}, {"motorcycle_left.png", {341, 200, 400, 300}},
    {"motorcycle_right.png", {}},          {"motorcycle_right.png", {170, 100, 400, 300}},
    {"retina.jpg", {}},                    {"rocket.jpg", {}},
    {"rocket.jpg", {160, 0, 320, 427}},    {"rocket.jpg", {0, 150, 400, 277}},
    {"text.png", {}},                      {"clock_motion.png", {}},
};

// One picture with known faces. A count of 0 does not mean faceless: NaturalSet then records the
// astronaut's own face, so such an entry must name that photo uncropped.
struct Portrait {
  const char* file;
  Crop crop;
  int faces;     // face crops laid on it
  int quarters;  // clockwise quarter turns of the finished picture
};

// Scenes with faces: face crops laid on the scenes, and the astronaut's own
// face; some pictures turned as a camera held upright or upside down gives
// them.
const Portrait kPortraits[] = {
    {"brick.png", {0, 0, 512, 384}, 3, 0},          {"grass.png", {0, 0, 512, 384}, 2, 0},
    {"coffee.png", {}, 2, 0},                       {"motorcycle_left.png", {}, 3, 0},
    {"motorcycle_right.png", {}, 2, 1},             {"rocket.jpg", {}, 3, 0},
    {"chelsea.png", {}, 1, 0},                      {"gravel.png", {100, 100, 400, 300}, 3, 3},
    {"coins.png", {}, 2, 0},                        {"moon.png", {0, 0, 512, 384}, 1, 2},
    {"ihc.png", {0, 128, 512, 384}, 2, 0},          {"hubble_deep_field.jpg", {0, 0, 1000, 750}, 3, 0},
    {"astronaut.png", {}, 0, 0},                    {"astronaut.png", {}, 0, 1},
    {"camera.png", {0, 260, 512, 252}, 2, 0},       {"clock_motion.png", {}, 2, 0},
    {"brick.png", {0, 128, 512, 384}, 2, 1},        {"coffee.png", {}, 3, 3},
    {"rocket.jpg", {}, 2, 2},                       {"grass.png", {0, 128, 512, 384}, 3, 0},
    {"motorcycle_left.png", {}, 1, 1},              {"moon.png", {}, 3, 0},
};

// The astronaut's face, drawn by hand in the photo's own pixels.
constexpr Box kAstronautFace = {172, 75, 100};

// Face sides in pixels at sampling size, and below them the heights as shares of the free rows.
// The lists have 12 and 7 entries and are walked by the same counter, so a pair of side and height
// recurs only after 84 faces.
constexpr int kSides[] = {48, 36, 60, 44, 72, 40, 56, 32, 66, 52, 84, 38};
constexpr double kRows[] = {0.35, 0.6, 0.2, 0.5, 0.75, 0.3, 0.45};

}  // namespace

// Matches found boxes to true faces and adds the result to *score without resetting it, so one
// Score can gather a whole set. Each true face is matched once at most: a second box on the same
// face counts as false.
void Count(const Sample& s, const std::vector<Box>& found, Score* score) {
  std::vector<bool> taken(s.faces.size(), false);
  for (const Box& d : found) {
    const int cx = d.left + d.side / 2, cy = d.top + d.side / 2;
    bool hit = false;
    for (size_t i = 0; i < s.faces.size() && !hit; ++i) {
      const Box& f = s.faces[i];
      // The centre of the found box must lie in the true box; the right and bottom edges are
      // exclusive.
      if (taken[i] || cx < f.left || cx >= f.left + f.side || cy < f.top || cy >= f.top + f.side) continue;
      // The side may be from half to twice the true one: for a face of 40, sides 20 to 80 pass and
      // 19 fails.
      if (2 * d.side < f.side || d.side > 2 * f.side) continue;
      taken[i] = hit = true;
    }
    if (!hit) {
      ++score->false_faces;
      // A subset of false_faces, counted apart for pictures that hold no face.
      if (s.faces.empty()) ++score->false_on_faceless;
    }
  }
  ++score->images;
  for (bool t : taken) score->found += t;
  score->faces += static_cast<int>(s.faces.size());
}

bool ReadPhoto(const std::string& file, Image* out) {
  const size_t dot = file.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : file.substr(dot);
  // The comparison is case-sensitive, and other endings, or none, go to the PNG reader.
  return ext == ".jpg" || ext == ".jpeg" ? ReadJpeg(file, out) : ReadPng(file, out);
}

// Fills *out with the faceless scenes first and then the portraits. One unreadable photo fails the
// whole call, and *out may then hold the samples made so far.
bool NaturalSet(const std::string& dir, std::vector<Sample>* out) {
  out->clear();
  std::vector<Image> crops;
  // The first 100 crops are the ones laid as faces, so a shorter array is refused before a photo
  // is read.
  if (!ReadNpyGray(dir + "/lfw_subset.npy", &crops) || crops.size() < 100) return false;
  auto load = [&](const char* file, Crop crop, Image* image, double* f) {
    Image photo;
    if (!ReadPhoto(dir + "/" + file, &photo)) return false;
    *image = ToSamplingSize(Cut(photo, crop), f);
    return true;
  };
  for (const Scene& s : kScenes) {
    Sample x;
    double f = 0;
    if (!load(s.file, s.crop, &x.image, &f)) return false;
    x.name = std::string(s.file) + (s.crop.w > 0 ? " part" : "");
    out->push_back(std::move(x));
  }
  // Both counters run on across portraits, so no crop is used twice and the sides, heights and
  // tones keep changing from picture to picture.
  size_t face = 0, step = 0;
  for (const Portrait& p : kPortraits) {
    Sample x;
    double f = 0;
    if (!load(p.file, p.crop, &x.image, &f)) return false;
    x.name = std::string(p.file) + " with faces";
    if (p.faces == 0) {
      x.name = std::string(p.file) + " (its own face)";
      // The box is given in the photo's own pixels and needs only the scale factor, because the
      // photo is not cropped. At 0.46875 it becomes {80, 35, 46}.
      x.faces.push_back({static_cast<int>(kAstronautFace.left * f), static_cast<int>(kAstronautFace.top * f),
                         static_cast<int>(kAstronautFace.side * f)});
    }
    // The faces side by side, each in its own slot across the picture.
    const int slot = x.image.width / std::max(1, p.faces);
    // With p.faces at 0 the loop does not run; the max above only keeps the slot division from
    // dividing by zero.
    for (int i = 0; i < p.faces && face < 100; ++i, ++face, ++step) {
      // The side gives way to the slot and the picture height, with 4 pixels to spare.
      const int side = std::min({kSides[step % std::size(kSides)], slot - 4, x.image.height - 4});
      // Shifts the face by one to five sixths of the room left in its slot, so neighbours do not
      // overlap. With three faces on 320 columns the slot is 106, and a side of 48 at step 0
      // starts at 58 / 6 = 9.
      const int left = i * slot + (slot - side) * static_cast<int>(step % 5 + 1) / 6;
      // For a height of 240 and a side of 48 at step 0, 192 x 0.35 puts the top at 67.
      const int top = static_cast<int>((x.image.height - side) * kRows[step % std::size(kRows)]);
      LayFace(crops[face], static_cast<int>(step % 4), left, top, side, &x.image);
      x.faces.push_back({left, top, side});
    }
    // Turning comes last, since the slots and boxes above are worked out in the upright picture.
    Turn(p.quarters, &x.image, &x.faces);
    if (p.quarters) x.name += " (turned " + std::to_string(90 * p.quarters) + " deg)";
    out->push_back(std::move(x));
  }
  return true;
}

}  // namespace facemosaic
