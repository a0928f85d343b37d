// Kernel files: grey PNGs of 8 and 16 bits as a common encoder writes them (every compression
// level and row filter), text matrices, and the refusals of anything else.
#include "core/deblur/kernel_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmo {
namespace {

// A PNG of the samples (rows x columns, 8 or 16 bits) written by libpng with the given
// compression level and row filters.
std::vector<uint8_t> EncodePng(const std::vector<int>& samples, int rows, int columns,
                               int depth, int level, int filters) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The lambda captures nothing, so it converts to the plain function pointer libpng takes; it
  // reaches out through the io pointer set here. libpng calls it many times, for pieces of the
  // stream, hence the append at the end.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, columns, rows, depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, level);
  // The filters are a mask: with a single bit every row gets that filter, while PNG_ALL_FILTERS
  // lets libpng choose one for each row.
  png_set_filter(png, 0, filters);
  png_write_info(png, info);
  const int bytes = depth / 8;
  std::vector<uint8_t> row(static_cast<size_t>(columns) * bytes);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int v = samples[static_cast<size_t>(r) * columns + c];
      if (bytes == 1) {
        row[c] = static_cast<uint8_t>(v);
      } else {
        // PNG stores 16-bit samples with the high byte first, whatever the machine's byte order:
        // 65535 gives FF FF, 4112 (0x1010) gives 10 10, and 8250 (0x203A) gives 20 3A.
        row[2 * c] = static_cast<uint8_t>(v >> 8);
        row[2 * c + 1] = static_cast<uint8_t>(v);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Returns the message of the refusal, or an empty string when the bytes are accepted, which then
// fails the comparison with the expected message. An exception that is not a runtime_error passes
// through and fails the test.
std::string Refusal(const std::vector<uint8_t>& bytes) {
  try {
    ParseKernel(bytes);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// Each of the 36 combinations of depth, compression level and filter encodes the same samples and
// must give back the same weights, each sample divided by the sum of all.
TEST(KernelFile, ReadsGreyPngsOfBothDepths) {
  // 9 x 6, uneven values (so that every filter predicts something), the largest 16-bit value.
  const int rows = 6, columns = 9;
  for (int depth : {8, 16}) {
    std::vector<int> samples;
    for (int i = 0; i < rows * columns; ++i) {
      // The 8-bit values run 0, 38, 78 and so on, the 16-bit ones 0, 4112, 8250, wrapped to stay
      // within the depth's range.
      samples.push_back(depth == 8 ? (i * 37 + i * i) % 256 : (i * 4099 + i * i * 13) % 65536);
    }
    samples[5] = depth == 8 ? 255 : 65535;
    // Whole numbers of this size add up exactly in a double, so the weights below can be compared
    // without a tolerance.
    double sum = 0.0;
    for (int v : samples) sum += v;
    // Level 0 makes zlib store the data uncompressed, 1 is its fastest setting and 9 its
    // strongest, so the reader meets differently built deflate streams.
    for (int level : {0, 1, 9}) {
      for (int filters : {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                          PNG_FILTER_PAETH, PNG_ALL_FILTERS}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << " level " << level
                                        << " filters " << filters);
        const PsfGrid k = ParseKernel(EncodePng(samples, rows, columns, depth, level, filters));
        // Even rows gain a zero row after them, so that the centre stays at row 3.
        ASSERT_EQ(k.rows, 7);
        ASSERT_EQ(k.columns, 9);
        // Mismatches are counted so that a broken decoder gives one failure for each combination
        // and not up to 63, one for each weight.
        int wrong = 0;
        for (int r = 0; r < k.rows; ++r) {
          for (int c = 0; c < k.columns; ++c) {
            // Row 6 is the added one and has no samples: the test on r also keeps the index within
            // the 54 values.
            const double expected = r < rows ? samples[r * columns + c] / sum : 0.0;
            if (k.at(r, c) != expected) ++wrong;
          }
        }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

TEST(KernelFile, ReadsTextMatrices) {
  // Mixes the separators in one matrix: spaces, commas, a tab, a CR LF line end, a comment and a
  // blank line that must not count as a row. The five ones sum to 5, so each becomes 0.2.
  const PsfGrid k = ParseKernel(Bytes("# an L\n1 0 0\n1,0,0\r\n\n1\t1  1\n"));
  EXPECT_EQ(k.rows, 3);
  EXPECT_EQ(k.columns, 3);
  EXPECT_EQ(k.weights, (std::vector<double>{0.2, 0, 0, 0.2, 0, 0, 0.2, 0.2, 0.2}));
  // Numbers as written in any locale, with exponents and a leading '+'.
  EXPECT_EQ(ParseKernel(Bytes("+1 1e0 2.0\n")).weights, (std::vector<double>{0.25, 0.25, 0.5}));
  // Negative values are taken while the sum stays above 0.
  EXPECT_EQ(ParseKernel(Bytes("-1 4 -1\n")).weights, (std::vector<double>{-0.5, 2, -0.5}));
}

TEST(KernelFile, RefusesWhatIsNoKernel) {
  // 128 values are one more than the limit of 127, once across and once down. All are 1, so the
  // sum gives no other ground for refusal.
  std::string wide;
  for (int i = 0; i < 128; ++i) wide += "1 ";
  std::string tall;
  for (int i = 0; i < 128; ++i) tall += "1\n";
  std::vector<uint8_t> png = EncodePng({1, 2, 3, 4}, 2, 2, 8, 9, PNG_ALL_FILTERS);
  std::vector<uint8_t> damaged = png;
  // Flips four bits of a byte inside the compressed data of the IDAT chunk, whose stored checksum
  // then no longer matches.
  damaged[damaged.size() / 2 + 10] ^= 0x55;
  // Takes off the whole 12-byte IEND chunk and the last 8 bytes of IDAT: its checksum and the end
  // of its data.
  std::vector<uint8_t> cut(png.begin(), png.end() - 20);
  // The message is compared whole, so a change to the parser's wording has to be made here too.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
  } const cases[] = {
      {"empty", {}, "the kernel is empty"},
      {"comments only", Bytes("# nothing\n\n"), "the kernel is empty"},
      {"zero sum", Bytes("1 -1\n"), "the kernel's values must have a sum above 0"},
      {"negative sum", Bytes("-1 -2\n"), "the kernel's values must have a sum above 0"},
      {"a word", Bytes("1 2\n3 x\n"), "line 2 of the kernel holds something that is not a number"},
      {"infinite", Bytes("1 inf\n"), "line 1 of the kernel holds a value that is not finite"},
      {"ragged", Bytes("1 2\n3\n"), "line 2 of the kernel has 1 values where the first row has 2"},
      {"too wide", Bytes(wide), "the kernel is larger than 127x127 samples"},
      {"too tall", Bytes(tall), "the kernel is larger than 127x127 samples"},
      {"all-zero PNG", EncodePng({0, 0}, 1, 2, 8, 9, PNG_ALL_FILTERS),
       "the kernel's values must have a sum above 0"},
      {"too large PNG", EncodePng(std::vector<int>(128 * 2, 1), 2, 128, 8, 9, PNG_ALL_FILTERS),
       "the kernel is larger than 127x127 samples"},
      {"damaged PNG", damaged, "the kernel PNG is damaged (a chunk's checksum does not match)"},
      {"cut PNG", cut, "the kernel PNG is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Refusal(c.bytes), c.message);
  }
  // A colour picture and an interlaced one are refused as such (the header's checksum
  // renewed).
  for (int field : {9, 12}) {
    std::vector<uint8_t> other = png;
    // Past the 8-byte signature and the chunk's 4-byte length and 4-byte type, IHDR's data starts
    // at byte 16: the fields are bytes 25 and 28.
    other[8 + 8 + field] = field == 9 ? 2 : 1;  // IHDR's colour type, interlace method
    // A chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from byte
    // 12. It is stored right after them, at byte 29, high byte first. Left stale, it would be a
    // second fault in the file.
    const uLong crc = crc32(0, other.data() + 12, 17);
    for (int i = 0; i < 4; ++i) other[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    EXPECT_EQ(Refusal(other),
              "the kernel PNG must be a grey picture of 8 or 16 bits, not interlaced");
  }
}

TEST(KernelFile, NamesTheFileAndItsFault) {
  const std::string dir = testing::TempDir();
  // The process id keeps test runs at the same time from writing each other's files.
  const std::string good = dir + "velmo_kernel_good_" + std::to_string(getpid()) + ".txt";
  const std::string bad = dir + "velmo_kernel_bad_" + std::to_string(getpid()) + ".txt";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read below.
  std::ofstream(good) << "1 2 1\n";
  std::ofstream(bad) << "1 -2\n";
  EXPECT_EQ(ReadKernelFile(good).weights, (std::vector<double>{0.25, 0.5, 0.25}));
  try {
    ReadKernelFile(bad);
    // Records the failure without leaving the test, so the files are still removed at the end.
    ADD_FAILURE() << "no refusal";
  } catch (const std::runtime_error& e) {
    // The parser's own message follows the path, here for the sum 1 - 2 = -1.
    EXPECT_EQ(std::string(e.what()), bad + ": the kernel's values must have a sum above 0");
  }
  try {
    ReadKernelFile(dir);
    ADD_FAILURE() << "no refusal";
  } catch (const std::runtime_error& e) {
    // The last words are the system's text for the error of reading a directory.
    EXPECT_EQ(std::string(e.what()), "cannot read the kernel file " + dir + ": Is a directory");
  }
  std::remove(good.c_str());
  std::remove(bad.c_str());
}

}  // namespace
}  // namespace velmo
