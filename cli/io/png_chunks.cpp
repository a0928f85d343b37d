/*
 * Carries ancillary chunks from libpng's info structure into a PngChunks, and from there onto the
 * info structure of a picture being written. Collecting copies everything into strings and values
 * of its own, so the result does not depend on the read structure's lifetime. Setting goes the
 * other way and lends libpng pointers into the PngChunks, which must therefore stay unchanged
 * during the call.
 */
#include "cli/io/png_chunks.h"

namespace velmo {

void CollectPngChunks(png_const_structp png, png_inforp info, PngChunks* chunks) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  // The getters return 0 for a chunk the picture lacks, and the optional is then left as it was,
  // not reset. The profile is binary and may hold zero bytes, so it is copied by length.
  if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0) {
    chunks->profile = PngChunks::Profile{name, std::string(reinterpret_cast<char*>(profile), length)};
  }
  int intent = 0;
  if (png_get_sRGB(png, info, &intent) != 0) chunks->srgbIntent = intent;
  // Gamma stays libpng's fixed-point integer, 100000 times the value (45455 for 1/2.2), so no
  // rounding creeps in between input and output.
  png_fixed_point gamma = 0;
  if (png_get_gAMA_fixed(png, info, &gamma) != 0) chunks->gamma = gamma;
  PngChunks::Chromaticities c{};
  if (png_get_cHRM_fixed(png, info, &c.white[0], &c.white[1], &c.red[0], &c.red[1], &c.green[0],
                         &c.green[1], &c.blue[0], &c.blue[1]) != 0) {
    chunks->chromaticities = c;
  }
  png_uint_32 x = 0;
  png_uint_32 y = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &x, &y, &unit) != 0) chunks->pixelSize = PngChunks::PixelSize{x, y, unit};
  // libpng keeps every text chunk read so far, those before the pixels first.
  png_textp text = nullptr;
  int count = 0;
  png_get_text(png, info, &text, &count);
  // Each call gets the whole list again, so without clearing, a second call on the same PngChunks
  // would double the texts.
  chunks->texts.clear();
  for (int i = 0; i < count; ++i) {
    const png_text& t = text[i];
    // libpng keeps the length of an iTXt text in itxt_length and that of tEXt and zTXt in
    // text_length. The iTXt compression values are the highest ones, so one comparison tells them
    // apart.
    const size_t size = t.compression >= PNG_ITXT_COMPRESSION_NONE ? t.itxt_length : t.text_length;
    PngChunks::Text entry{t.compression, t.key, std::string(t.text != nullptr ? t.text : "", size),
                          t.lang != nullptr ? t.lang : "",
                          t.lang_key != nullptr ? t.lang_key : ""};
    chunks->texts.push_back(std::move(entry));
  }
}

// The png_text array belongs to the caller because a longjmp out of a libpng call here would skip
// the destructor of a local vector.
void SetPngChunks(png_structp png, png_infop info, const PngChunks& chunks,
                  std::vector<png_text>* texts) {
  if (chunks.profile) {
    const auto* bytes = reinterpret_cast<png_const_bytep>(chunks.profile->bytes.data());
    png_set_iCCP(png, info, chunks.profile->name.c_str(), PNG_COMPRESSION_TYPE_BASE, bytes,
                 static_cast<png_uint_32>(chunks.profile->bytes.size()));
  }
  // sRGB and iCCP exclude each other; the profile is the more precise of the two.
  if (chunks.srgbIntent && !chunks.profile) png_set_sRGB(png, info, *chunks.srgbIntent);
  if (chunks.gamma) png_set_gAMA_fixed(png, info, *chunks.gamma);
  if (chunks.chromaticities) {
    const PngChunks::Chromaticities& c = *chunks.chromaticities;
    png_set_cHRM_fixed(png, info, c.white[0], c.white[1], c.red[0], c.red[1], c.green[0],
                       c.green[1], c.blue[0], c.blue[1]);
  }
  if (chunks.pixelSize) {
    png_set_pHYs(png, info, chunks.pixelSize->x, chunks.pixelSize->y, chunks.pixelSize->unit);
  }
  // Zeroed entries leave the length and language fields that do not apply to a text's kind at 0 or
  // null.
  texts->assign(chunks.texts.size(), png_text{});
  for (size_t i = 0; i < chunks.texts.size(); ++i) {
    const PngChunks::Text& t = chunks.texts[i];
    png_text& out = (*texts)[i];
    out.compression = t.compression;
    // libpng copies the strings and does not write through these pointers.
    out.key = const_cast<png_charp>(t.key.c_str());
    out.text = const_cast<png_charp>(t.text.c_str());
    if (t.compression >= PNG_ITXT_COMPRESSION_NONE) {
      out.itxt_length = t.text.size();
      out.lang = const_cast<png_charp>(t.language.c_str());
      out.lang_key = const_cast<png_charp>(t.translatedKey.c_str());
    } else {
      out.text_length = t.text.size();
    }
  }
  if (!texts->empty()) png_set_text(png, info, texts->data(), static_cast<int>(texts->size()));
}

}  // namespace velmo
