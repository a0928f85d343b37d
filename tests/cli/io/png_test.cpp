// PNG input and output: pixel-exact round trips, the expansion of the other
// PNG kinds, corrupt and truncated files, and one file per frame.
#include "cli/io/input_factory.h"
#include "cli/io/output_factory.h"
#include "io_fixture.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace velmo {
namespace {

using ::testing::HasSubstr;

// A PNG made with libpng's simplified writer from pixels in its own format.
std::string EncodePng(int width, int height, png_uint_32 format, const void* pixels,
                      const void* colormap = nullptr, int colormapEntries = 0) {
  png_image image;
  // libpng wants the whole structure zeroed before the version is set, since the fields not
  // assigned below have to be zero.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  image.colormap_entries = colormapEntries;
  png_alloc_size_t size = 0;
  // Without a buffer libpng just reports the size needed, and the second call fills the buffer and
  // sets size to the bytes written. Of the two zeros, the first keeps 16-bit samples at 16 bits
  // and the second, the row stride, means rows packed without gaps.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap));
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap));
  out.resize(size);
  return out;
}

// Offers two ways to read: ReadPng for files that must be good, and FailureOf for bytes that must
// be refused.
class PngTest : public IoTest {
 protected:
  // Reads the one frame of a PNG file; expects the format given.
  PVideoFrame ReadPng(const std::string& path, PixelFormat format) {
    std::unique_ptr<Input> in = OpenInput({path, ""});
    EXPECT_EQ(FormatOf(in->Info()), format);
    EXPECT_EQ(in->Info().num_frames, 1);
    std::vector<PVideoFrame> frames = ReadAll(*in);
    EXPECT_EQ(frames.size(), 1u);
    // Kept because the input ends with this function, while StreamBytes still needs the picture's
    // format and size. The next ReadPng overwrites it, so compare a frame before reading another
    // file.
    info = in->Info();
    // The expectations above do not end the function, so an empty list has to be handled before
    // its first element is taken.
    return frames.empty() ? PVideoFrame() : frames[0];
  }

  // The Error message of reading a whole PNG file.
  std::string FailureOf(const std::string& bytes) {
    // The name is the same for each call, so expected messages can start with Path("bad.png").
    WriteFile(Path("bad.png"), bytes);
    try {
      std::unique_ptr<Input> in = OpenInput({Path("bad.png"), ""});
      // Damage may show on opening or only when the pixels are read; with both steps inside the
      // try, a caller need not know which.
      ReadAll(*in);
    } catch (const Error& e) {
      return e.what();
    }
    // Matches none of the expected messages, so a picture that is wrongly accepted fails the
    // caller's comparison.
    return "accepted";
  }

  VideoInfo info{};
};

TEST_F(PngTest, FramesCopyThroughPngUnchanged) {
  for (PixelFormat format : {PixelFormat::RGB24, PixelFormat::RGB32, PixelFormat::Y8,
                             PixelFormat::RGB48, PixelFormat::RGB64, PixelFormat::Y16}) {
    SCOPED_TRACE(FormatName(format));
    // A row of 7 pixels takes 21 bytes in RGB24 and 7 in Y8, so a mix-up of row size and pitch
    // shows.
    const VideoInfo vi = MakeVideoInfo(format, 7, 5, 25, 1, 1);
    const PVideoFrame frame = RandomFrame(vi, 11);
    std::unique_ptr<Output> out = OpenOutput({Path("a.png"), OutputFormat::Auto, {}}, vi);
    out->Write(frame, 0);
    out->Close();
    const PVideoFrame back = ReadPng(Path("a.png"), format);
    ASSERT_TRUE(back);
    EXPECT_EQ(StreamBytes(info, back), StreamBytes(vi, frame));
    // The reader has to stop at the end of each row and leave the bytes up to the next one alone.
    EXPECT_TRUE(PaddingIntact(info, back));
    // And out again: the same file.
    out = OpenOutput({Path("b.png"), OutputFormat::Png, {}}, info);
    out->Write(back, 0);
    out->Close();
    // Equal files need more than equal pixels: the encoder's settings must not vary, nor may it
    // add anything that changes between runs, such as a time.
    EXPECT_EQ(ReadFile(Path("b.png")), ReadFile(Path("a.png")));
  }
}

TEST_F(PngTest, PictureTopRowIsTheLastRowOfAnRgbFrame) {
  const unsigned char rgb[2 * 3] = {10, 20, 30, 40, 50, 60};  // top pixel, then bottom
  WriteFile(Path("a.png"), EncodePng(1, 2, PNG_FORMAT_RGB, rgb));
  const PVideoFrame frame = ReadPng(Path("a.png"), PixelFormat::RGB24);
  ASSERT_TRUE(frame);
  // The first row in memory is the bottom of the picture, and one pitch further lies the row above
  // it. So the file's first pixel, 10 20 30, is expected at top as 30 20 10.
  const BYTE* bottom = frame->GetReadPtr();
  const BYTE* top = bottom + frame->GetPitch();
  EXPECT_EQ(std::vector<int>(top, top + 3), (std::vector<int>{30, 20, 10}));  // B, G, R
  EXPECT_EQ(std::vector<int>(bottom, bottom + 3), (std::vector<int>{60, 50, 40}));
}

TEST_F(PngTest, OtherKindsAreExpandedAndSixteenBitsKept) {
  // Grey with alpha: BGRA with the grey in all three colours.
  const unsigned char ga[2 * 2] = {7, 200, 99, 0};
  WriteFile(Path("ga.png"), EncodePng(2, 1, PNG_FORMAT_GA, ga));
  PVideoFrame f = ReadPng(Path("ga.png"), PixelFormat::RGB32);
  // Grey 7 with alpha 200 gives 07 07 07 c8, and grey 99 with alpha 0 gives 63 63 63 00: a fully
  // transparent pixel keeps its colour. The explicit length is needed because the data contains a
  // zero byte, where a plain C string would end.
  EXPECT_EQ(StreamBytes(info, f), std::string("\x07\x07\x07\xc8\x63\x63\x63\x00", 8));

  // 16-bit grey: kept, little-endian in the frame.
  const png_uint_16 grey16[3] = {0, 0x1234, 65535};
  WriteFile(Path("g16.png"), EncodePng(3, 1, PNG_FORMAT_LINEAR_Y, grey16));
  f = ReadPng(Path("g16.png"), PixelFormat::Y16);
  // The middle sample, 0x1234, lies in the frame as 34 12.
  EXPECT_EQ(StreamBytes(info, f), std::string("\x00\x00\x34\x12\xff\xff", 6));

  // A palette: expanded to BGR.
  const unsigned char palette[2 * 3] = {255, 0, 0, 0, 0, 255};
  const unsigned char indices[3] = {1, 0, 1};
  WriteFile(Path("pal.png"), EncodePng(3, 1, PNG_FORMAT_RGB_COLORMAP, indices, palette, 2));
  f = ReadPng(Path("pal.png"), PixelFormat::RGB24);
  // Indices 1, 0, 1 pick blue, red, blue, which in B, G, R order are ff 00 00, 00 00 ff and ff 00
  // 00.
  EXPECT_EQ(StreamBytes(info, f), std::string("\xff\x00\x00\x00\x00\xff\xff\x00\x00", 9));

  // A palette with a transparent entry: BGRA.
  const unsigned char paletteAlpha[2 * 4] = {0, 255, 0, 0, 1, 2, 3, 255};
  WriteFile(Path("trns.png"), EncodePng(3, 1, PNG_FORMAT_RGBA_COLORMAP, indices, paletteAlpha, 2));
  f = ReadPng(Path("trns.png"), PixelFormat::RGB32);
  // The same indices put entry 0 in the second pixel, bytes 4 to 7, and entry 1 in the first,
  // whose alpha is byte 3.
  const std::string pixels = StreamBytes(info, f);
  EXPECT_EQ(pixels.substr(4, 4), std::string("\x00\xff\x00\x00", 4));  // entry 0: transparent
  EXPECT_EQ(static_cast<unsigned char>(pixels[3]), 255);
}

// A PNG written with libpng's own writer: depth, colour type and interlacing as given, one
// row of bytes per picture row, and the chunks set by addChunks.
std::string WritePngFile(const std::string& path, int width, int height, int depth, int type,
                         int interlace, const std::vector<std::string>& rows,
                         void (*addChunks)(png_structp, png_infop) = nullptr) {
  // Uses libpng's full interface, since the simplified one has no setting for interlacing or for
  // extra chunks.
  FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop pngInfo = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, pngInfo, width, height, depth, type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The chunks must be in pngInfo before png_write_info, which writes out what has been set so
  // far.
  if (addChunks != nullptr) addChunks(png, pngInfo);
  png_write_info(png, pngInfo);
  std::vector<png_bytep> pointers;
  // libpng takes pointers to non-const rows, so it gets copies. The vector must not change once
  // the pointers are taken, as they point into its strings.
  std::vector<std::string> copies = rows;
  for (std::string& row : copies) pointers.push_back(reinterpret_cast<png_bytep>(row.data()));
  // Makes all the passes of an interlaced picture itself, so the caller gives whole rows once in
  // either case.
  png_write_image(png, pointers.data());
  png_write_end(png, pngInfo);
  png_destroy_write_struct(&png, &pngInfo);
  // Has to come before ReadFile, as closing flushes what stdio still buffers.
  std::fclose(file);
  return ReadFile(path);
}

// Interlaced pictures are read whole, and 16-bit grey with alpha becomes RGB64 with the grey in
// all three colours; samples are big-endian in the file and little-endian in the frame.
TEST_F(PngTest, InterlacedAndSixteenBitGreyWithAlphaReadRight) {
  // Nine by seven pixels do not fill whole 8x8 blocks of the Adam7 scheme, so passes with
  // incomplete blocks are read too.
  const int w = 9;
  const int h = 7;
  std::vector<std::string> rows;
  std::string expected;
  for (int r = 0; r < h; ++r) {
    std::string row;
    // The value is distinct for each pixel, since c stays below 16: row 2, column 3 gives 35. A
    // pixel restored to the wrong place therefore shows.
    for (int c = 0; c < w; ++c) row += static_cast<char>(r * 16 + c);
    rows.push_back(row);
    expected += row;
  }
  WritePngFile(Path("adam7.png"), w, h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7, rows);
  PVideoFrame f = ReadPng(Path("adam7.png"), PixelFormat::Y8);
  EXPECT_EQ(StreamBytes(info, f), expected);

  // One pixel of grey 0x1234 with alpha 0xabcd, interlaced too.
  WritePngFile(Path("ga16.png"), 1, 1, 16, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_ADAM7,
               {std::string("\x12\x34\xab\xcd", 4)});
  f = ReadPng(Path("ga16.png"), PixelFormat::RGB64);
  // The grey 12 34 appears three times as 34 12, followed by the alpha as cd ab. Being a single
  // pixel, the picture has data in the first interlace pass alone, and the empty ones must not
  // upset the reader.
  EXPECT_EQ(StreamBytes(info, f), std::string("\x34\x12\x34\x12\x34\x12\xcd\xab", 8));
}

// A colour profile libpng accepts: the 128-byte header of an RGB display profile, an empty tag
// table and filler bytes (libpng reads back no profile shorter than some hundred bytes).
constexpr int kTinyProfileSize = 400;

std::string TinyProfile() {
  std::string p(kTinyProfileSize, '\0');
  // 400 is 0x190, so byte 2 becomes 0x01 and byte 3 becomes 0x90, while bytes 0 and 1 stay zero.
  p[2] = static_cast<char>(kTinyProfileSize >> 8);  // size, big-endian
  p[3] = static_cast<char>(kTinyProfileSize & 0xff);
  // Starts behind the 128-byte header and the 4-byte tag count, which stays zero for the empty
  // table. The bytes vary with their position, so a profile that is cut or shifted shows.
  for (int i = 132; i < kTinyProfileSize; ++i) p[i] = static_cast<char>(i * 7);
  // This and the replacements below put in as many bytes as they take out, so the length keeps
  // matching the size stored above.
  p.replace(8, 4, std::string("\x02\x10\0\0", 4));  // version 2.1
  p.replace(12, 4, "mntr");
  p.replace(16, 4, "RGB ");
  p.replace(20, 4, "XYZ ");
  p.replace(36, 4, "acsp");
  // The illuminant, D50, which libpng checks: X 0.9642, Y 1.0, Z 0.8249 in s15.16.
  p.replace(68, 12, std::string("\x00\x00\xf6\xd6\x00\x01\x00\x00\x00\x00\xd3\x2d", 12));
  return p;
}

// Passed to WritePngFile as addChunks. libpng copies the profile and the texts it is given, so
// both can be locals here.
void AddPhotoChunks(png_structp png, png_infop pngInfo) {
  const std::string profile = TinyProfile();
  png_set_iCCP(png, pngInfo, "camera", PNG_COMPRESSION_TYPE_BASE,
               reinterpret_cast<png_const_bytep>(profile.data()),
               static_cast<png_uint_32>(profile.size()));
  png_set_gAMA_fixed(png, pngInfo, 45455);
  // The two densities differ by one, so that swapping them would show.
  png_set_pHYs(png, pngInfo, 11811, 11812, PNG_RESOLUTION_METER);
  // One text of each kind: plain, compressed and international, the last with a letter outside
  // ASCII. Zeroing the array leaves the language fields null where they do not apply.
  png_text texts[3] = {};
  texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
  texts[0].key = const_cast<char*>("Title");
  texts[0].text = const_cast<char*>("A photo");
  texts[1].compression = PNG_TEXT_COMPRESSION_zTXt;
  texts[1].key = const_cast<char*>("Comment");
  texts[1].text = const_cast<char*>("compressed text");
  texts[2].compression = PNG_ITXT_COMPRESSION_NONE;
  texts[2].key = const_cast<char*>("Author");
  texts[2].text = const_cast<char*>("\xc3\x89lise");
  texts[2].lang = const_cast<char*>("fr");
  texts[2].lang_key = const_cast<char*>("Auteur");
  png_set_text(png, pngInfo, texts, 3);
}

// What a PNG file says about its picture besides the pixels, as text for comparison.
std::string ChunksOf(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop pngInfo = png_create_info_struct(png);
  png_init_io(png, file);
  // Reads through to the end of the file, so text stored after the pixels is found as well.
  png_read_png(png, pngInfo, PNG_TRANSFORM_IDENTITY, nullptr);
  std::string out;
  png_charp name;
  int compression;
  png_bytep profile;
  png_uint_32 length;
  // The getters return zero for a chunk the file lacks, so it adds no line, and a file with none
  // of them gives an empty string. The profile is copied by length because it contains zero bytes.
  if (png_get_iCCP(png, pngInfo, &name, &compression, &profile, &length)) {
    out += std::string("iCCP ") + name + " " + std::string(reinterpret_cast<char*>(profile), length) + "\n";
  }
  int intent;
  // The photo's expected text has no sRGB line, so one that an output added by itself would show
  // in the comparison.
  if (png_get_sRGB(png, pngInfo, &intent)) out += "sRGB " + std::to_string(intent) + "\n";
  png_fixed_point gamma;
  if (png_get_gAMA_fixed(png, pngInfo, &gamma)) out += "gAMA " + std::to_string(gamma) + "\n";
  png_uint_32 x, y;
  int unit;
  if (png_get_pHYs(png, pngInfo, &x, &y, &unit)) {
    out += "pHYs " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(unit) + "\n";
  }
  png_textp text;
  int count = 0;
  png_get_text(png, pngInfo, &text, &count);
  for (int i = 0; i < count; ++i) {
    out += "text " + std::to_string(text[i].compression) + " " + text[i].key + "=" + text[i].text;
    // Language and translated keyword belong to the international kinds, whose constants are the
    // highest. For other kinds the pointers may be null, which std::string must not be given.
    if (text[i].compression >= PNG_ITXT_COMPRESSION_NONE) {
      out += std::string(" ") + text[i].lang + " " + text[i].lang_key;
    }
    out += "\n";
  }
  // The strings obtained above belong to pngInfo, so the text has to be complete before this call.
  png_destroy_read_struct(&png, &pngInfo, nullptr);
  std::fclose(file);
  return out;
}

TEST_F(PngTest, PhotoChunksAreCarriedToThePngOutput) {
  std::vector<std::string> rows(2, RandomBytes(3 * 4, 7));
  WritePngFile(Path("photo.png"), 4, 2, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, rows,
               AddPhotoChunks);
  const std::string chunks = ChunksOf(Path("photo.png"));
  // Pins the source's chunks to literal text first; otherwise the comparisons below could pass
  // with chunks lost on both sides.
  EXPECT_EQ(chunks,
            "iCCP camera " + TinyProfile() + "\ngAMA 45455\n"
            "pHYs 11811 11812 1\ntext -1 Title=A photo\ntext 0 Comment=compressed text\n"
            "text 1 Author=\xc3\x89lise fr Auteur\n");

  std::unique_ptr<Input> in = OpenInput({Path("photo.png"), ""});
  OutputSpec request{Path("out%d.png"), OutputFormat::Auto, {}};
  // The chunks travel from input to output in the request, so they have to be set before
  // OpenOutput.
  request.pngChunks = in->PngMetadata();
  std::unique_ptr<Output> out = OpenOutput(request, in->Info());
  const std::vector<PVideoFrame> frames = ReadAll(*in);
  ASSERT_EQ(frames.size(), 1u);
  out->Write(frames[0], 0);
  // The same frame again under another number, to show that each file of a sequence gets the
  // chunks, not just the first.
  out->Write(frames[0], 1);
  out->Close();
  EXPECT_EQ(ChunksOf(Path("out0.png")), chunks);
  EXPECT_EQ(ChunksOf(Path("out1.png")), chunks);
  // Without chunks to carry, an output has none.
  out = OpenOutput({Path("plain.png"), OutputFormat::Auto, {}}, in->Info());
  out->Write(frames[0], 0);
  out->Close();
  EXPECT_EQ(ChunksOf(Path("plain.png")), "");
}

TEST_F(PngTest, NumberedPicturesAreASequence) {
  // Written as an output writes them, from frame 1 on.
  const VideoInfo vi = MakeVideoInfo(PixelFormat::RGB24, 4, 2, 25, 1, 3);
  std::unique_ptr<Output> out = OpenOutput({Path("seq%03d.png"), OutputFormat::Auto, {}}, vi);
  // The frame number is also the seed, so the expected pictures can be made again below instead of
  // being kept.
  for (int n : {1, 2, 3}) out->Write(RandomFrame(vi, n), n);
  out->Close();
  // There is no seq000.png, so the input has to find where the numbering starts; the message at
  // the end of this test shows it trying 0 to 4.
  std::unique_ptr<Input> in = OpenInput({Path("seq%03d.png"), ""});
  EXPECT_EQ(FormatOf(in->Info()), PixelFormat::RGB24);
  EXPECT_EQ(in->Info().num_frames, 3);
  const std::vector<PVideoFrame> frames = ReadAll(*in);
  ASSERT_EQ(frames.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(StreamBytes(vi, frames[i]), StreamBytes(vi, RandomFrame(vi, i + 1))) << i;
  }

  // A picture unlike the first ends the run at that frame.
  const VideoInfo other = MakeVideoInfo(PixelFormat::Y8, 4, 2, 25, 1, 1);
  // A name without %d makes a single file, which here becomes the fourth of the sequence.
  out = OpenOutput({Path("seq004.png"), OutputFormat::Auto, {}}, other);
  out->Write(RandomFrame(other, 4), 0);
  out->Close();
  in = OpenInput({Path("seq%03d.png"), ""});
  // The file of another kind is still counted on opening; that it does not fit comes out when it
  // is read.
  EXPECT_EQ(in->Info().num_frames, 4);
  try {
    ReadAll(*in);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    // Frames count from 0 within the clip while these files start at 1, so seq004.png is frame 3.
    EXPECT_EQ(std::string(e.what()), Path("seq004.png") +
                                         ": frame 3 is a 4x2 Y8 picture, unlike the 4x2 RGB24 "
                                         "pictures before it");
  }

  try {
    OpenInput({Path("none%d.png"), ""});
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), Path("none%d.png") +
                                         ": no picture of this sequence exists (looked for " +
                                         Path("none0.png") + " to " + Path("none4.png") + ")");
  }
}

TEST_F(PngTest, CorruptAndTruncatedPicturesAreRefused) {
  const std::string good = EncodePng(16, 16, PNG_FORMAT_RGB, RandomBytes(16 * 16 * 3, 4).data());
  // The 8-byte signature and a 4-byte length come first, so the type is at 12 and the header's
  // data, width first, at 16. This confirms the offsets used below.
  ASSERT_EQ(good.substr(12, 4), "IHDR");
  const std::string name = Path("bad.png") + ": ";

  std::string badHeader = good;
  badHeader[16] ^= 0x40;  // the width, under the header's checksum
  // What follows the bracket depends on the damage found, so the comparison stops there.
  EXPECT_THAT(FailureOf(badHeader), HasSubstr(name + "corrupt PNG picture ("));

  const size_t idat = good.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  std::string badData = good;
  // Four bytes of type precede the data, so this inverts the seventh byte of the compressed
  // stream.
  badData[idat + 10] ^= 0xff;
  EXPECT_THAT(FailureOf(badData), HasSubstr(name + "corrupt PNG picture ("));

  // The cuts fall right after the signature, one byte into the header's checksum (its data ends at
  // 29), 16 bytes into the compressed data, and inside the closing 12-byte chunk. Even the last,
  // where the pixels are complete, must be refused.
  for (size_t length : {size_t{8}, size_t{30}, idat + 20, good.size() - 6}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(FailureOf(good.substr(0, length)), name + "the PNG picture is truncated");
  }
}

TEST_F(PngTest, OversizedPictureIsRefusedFromItsHeader) {
  // PNG itself allows this width, and a single row holds little data, so the refusal rests on the
  // limit of 32768 alone.
  const std::string wide(40000, '\0');
  EXPECT_EQ(FailureOf(EncodePng(40000, 1, PNG_FORMAT_GRAY, wide.data())),
            Path("bad.png") + ": PNG picture: width 40000 is out of range (1 to 32768)");
}

TEST_F(PngTest, OneFileTakesOneFrameAndPatternsTakeMany) {
  const VideoInfo vi = MakeVideoInfo(PixelFormat::Y8, 4, 4, 25, 1, 3);
  const PVideoFrame frame = RandomFrame(vi, 2);
  std::unique_ptr<Output> single = OpenOutput({Path("one.png"), OutputFormat::Auto, {}}, vi);
  single->Write(frame, 0);
  try {
    // The name has no place for a number, so a second frame could only replace the first; it has
    // to be refused instead.
    single->Write(frame, 1);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              Path("one.png") +
                  ": a PNG file holds one frame; frame 1 cannot be written (put %d in the name, "
                  "e.g. frame%04d.png, for one file per frame)");
  }
  std::unique_ptr<Output> many = OpenOutput({Path("f%03d.png"), OutputFormat::Auto, {}}, vi);
  // The number in the name is the one given to Write, so gaps are allowed: frame 12 goes to
  // f012.png although just two files precede it.
  for (int n : {0, 1, 12}) many->Write(RandomFrame(vi, n), n);
  many->Close();
  for (int n : {0, 1, 12}) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.png", n);
    SCOPED_TRACE(name);
    // A name without %d is read as a single picture even though numbered neighbours lie beside it;
    // ReadPng expects exactly one frame.
    EXPECT_EQ(StreamBytes(vi, ReadPng(Path(name), PixelFormat::Y8)),
              StreamBytes(vi, RandomFrame(vi, n)));
  }
}

}  // namespace
}  // namespace velmo
