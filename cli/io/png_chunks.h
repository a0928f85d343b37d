#pragma once
// The ancillary chunks of a PNG picture that say how to show it, carried from a PNG input to
// a PNG output of the same clip: the colour profile (iCCP), its rendering intent (sRGB), the
// gamma (gAMA) and primaries (cHRM), the pixel size (pHYs) and the text chunks (tEXt, zTXt,
// iTXt). The pixels are read and written as stored, never converted, so these still describe
// them.

#include <png.h>

#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct PngChunks {
  struct Profile {
    std::string name;
    std::string bytes;
  };
  struct PixelSize {
    png_uint_32 x;
    png_uint_32 y;
    int unit;
  };
  struct Chromaticities {
    png_fixed_point white[2], red[2], green[2], blue[2];
  };
  struct Text {
    int compression;  // PNG_TEXT_COMPRESSION_NONE, _zTXt, PNG_ITXT_COMPRESSION_NONE, _zTXt
    std::string key;
    std::string text;
    std::string language;  // iTXt only
    std::string translatedKey;
  };

  std::optional<Profile> profile;
  std::optional<int> srgbIntent;
  std::optional<png_fixed_point> gamma;
  std::optional<Chromaticities> chromaticities;
  std::optional<PixelSize> pixelSize;
  std::vector<Text> texts;
};

// The chunks libpng has read into info so far (png_read_info, and png_read_end for text after
// the pixels). Calls only libpng's getters, which do not fail.
void CollectPngChunks(png_const_structp png, png_inforp info, PngChunks* chunks);

// Sets the chunks on info for png_write_info. Must run under the caller's setjmp: libpng may
// refuse a chunk. texts is scratch that must outlive png_write_info, filled here.
void SetPngChunks(png_structp png, png_infop info, const PngChunks& chunks,
                  std::vector<png_text>* texts);

}  // namespace velmo
