#pragma once

#include <string>
#include <string_view>

// Real picture files for tests, drawn with the image library and tagged with Debian's exiftool.
namespace test_pictures {

struct JpegKind {
  bool progressive = false;
  bool cmyk = false;
  bool srgbProfile = false;  // an embedded ICC profile
};

// A picture whose left half is red and right half blue, so that a turn shows.
std::string Jpeg(int width, int height, JpegKind kind = {});
std::string Png(int width, int height, bool sixteenBits = false);
std::string WebP(int width, int height);
// Each frame a colour of its own.
std::string Gif(int width, int height, int frames);

// The file with EXIF tags written in by exiftool: an orientation (6 is "turn 90° clockwise to
// show"), a camera and a GPS position; `extension` names the format for exiftool.
std::string WithCameraTags(std::string_view bytes, std::string_view extension, int orientation);

// Every tag exiftool reads from the file, one "[Group] Name: value" a line (-G0 -a -s).
std::string ExifDump(std::string_view bytes, std::string_view extension);

// The frames and the size of one, as the image library reads the file.
struct Shape {
  int width = 0;
  int height = 0;  // of one frame
  int frames = 1;
  int bands = 0;
  std::string interpretation;  // "srgb", "b-w", "cmyk", ...
  bool hasProfile = false;
};
Shape ShapeOf(std::string_view bytes);

// Which of "red", "green" and "blue" is strongest at that point (fractions of the width and
// height).
std::string StrongestAt(std::string_view bytes, double xFraction, double yFraction);

}  // namespace test_pictures
