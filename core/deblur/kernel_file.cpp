/*
 * Turns the bytes of a kernel file into a normalised grid with odd sides. ReadKernelFile loads the
 * file under a size limit and passes it to ParseKernel, which picks the PNG or the text parser by
 * the first eight bytes. Both parsers deliver a Matrix with its values row by row and at most
 * kMaxKernelSide a side, so the scaling and padding are written once. Refusals are exceptions
 * thrown through Refuse, and ReadKernelFile puts the path in front of those that come from
 * parsing.
 */
#include "core/deblur/kernel_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/deblur/inflate.h"

namespace velmo {

namespace {

[[noreturn]] void Refuse(const std::string& why) { throw std::runtime_error(why); }

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t BigEndian32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint32_t Crc32(const uint8_t* data, size_t n) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the lowest bit is set and 0 otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 10, b = 20, c =
// 10 the estimate is 20, the distances are 10, 0 and 10, and b is returned. The order of the ties
// is part of the PNG format; changing it would corrupt the rows.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Undoes the PNG row filters of `rows` rows of `stride` bytes (each after its filter byte),
// bytesPerSample apart, in place; returns the rows without their filter bytes.
std::vector<uint8_t> Unfilter(const std::vector<uint8_t>& filtered, int rows, size_t stride,
                              int bytesPerSample) {
  std::vector<uint8_t> out(static_cast<size_t>(rows) * stride);
  for (int r = 0; r < rows; ++r) {
    const uint8_t type = filtered[r * (stride + 1)];
    const uint8_t* in = filtered.data() + r * (stride + 1) + 1;
    uint8_t* row = out.data() + r * stride;
    const uint8_t* up = r > 0 ? row - stride : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      // The neighbours come from the rows already restored, not from the filtered input, so the
      // bytes must be handled left to right and top to bottom. Those outside the picture count as
      // 0. With 16-bit samples a high byte is predicted from high bytes and a low byte from low
      // ones.
      const int a = i >= static_cast<size_t>(bytesPerSample) ? row[i - bytesPerSample] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= static_cast<size_t>(bytesPerSample) ? up[i - bytesPerSample] : 0;
      int predictor = 0;
      switch (type) {
        case 0: predictor = 0; break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) / 2; break;
        case 4: predictor = Paeth(a, b, c); break;
        default: Refuse("the kernel PNG is damaged (an unknown row filter)");
      }
      // The sum wraps modulo 256, as the filter's subtraction did: 250 + 10 gives 4.
      row[i] = static_cast<uint8_t>(in[i] + predictor);
    }
  }
  return out;
}

struct Matrix {
  int rows = 0;
  int columns = 0;
  std::vector<double> values;
};

Matrix ParsePng(const std::vector<uint8_t>& bytes) {
  size_t at = sizeof kPngSignature;
  int width = 0;
  int height = 0;
  int depth = 0;
  std::vector<uint8_t> compressed;
  bool ended = false;
  while (!ended) {
    // A chunk takes at least 12 bytes: length, type and checksum, 4 each. at never passes the end,
    // so the subtraction cannot wrap, and comparing the length with what remains avoids an
    // overflowing sum.
    if (bytes.size() - at < 12) Refuse("the kernel PNG is cut short");
    const uint32_t length = BigEndian32(&bytes[at]);
    if (length > bytes.size() - at - 12) Refuse("the kernel PNG is cut short");
    const uint8_t* type = &bytes[at + 4];
    const uint8_t* data = type + 4;
    // The checksum covers the type and the data but not the length field, hence length + 4 bytes
    // starting at type.
    if (Crc32(type, length + 4) != BigEndian32(data + length))
      Refuse("the kernel PNG is damaged (a chunk's checksum does not match)");
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (length != 13) Refuse("the kernel PNG is damaged (its header)");
      const uint32_t w = BigEndian32(data);
      const uint32_t h = BigEndian32(data + 4);
      if (data[9] != 0 || (data[8] != 8 && data[8] != 16) || data[12] != 0)
        Refuse("the kernel PNG must be a grey picture of 8 or 16 bits, not interlaced");
      if (w == 0 || h == 0) Refuse("the kernel is empty");
      if (w > kMaxKernelSide || h > kMaxKernelSide)
        Refuse("the kernel is larger than " + std::to_string(kMaxKernelSide) + "x" +
               std::to_string(kMaxKernelSide) + " samples");
      width = static_cast<int>(w);
      height = static_cast<int>(h);
      depth = data[8];
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // A width of 0 means that no header has been seen, which works because the header branch
      // refuses an empty picture.
      if (width == 0) Refuse("the kernel PNG is damaged (data before its header)");
      // The filtered rows of at most 127 x 127 16-bit samples deflate to far less than this.
      if (compressed.size() + length > (1u << 20)) Refuse("the kernel PNG is damaged");
      compressed.insert(compressed.end(), data, data + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      ended = true;
    }
    // Chunks of other types get this far too: their checksum is verified and their content
    // ignored.
    at += 12 + static_cast<size_t>(length);
  }
  if (width == 0 || compressed.empty()) Refuse("the kernel PNG holds no picture");
  const int bytesPerSample = depth / 8;
  const size_t stride = static_cast<size_t>(width) * bytesPerSample;
  std::vector<uint8_t> filtered;
  try {
    // Each row has one filter byte before its samples, so the largest picture needs 127 * (254 +
    // 1) = 32385 bytes. InflateZlib returns exactly the size asked for, and Unfilter relies on
    // that when it indexes the rows.
    filtered = InflateZlib(compressed.data(), compressed.size(), height * (stride + 1));
  } catch (const std::runtime_error& e) {
    Refuse(std::string("the kernel PNG is damaged (") + e.what() + ")");
  }
  const std::vector<uint8_t> samples = Unfilter(filtered, height, stride, bytesPerSample);
  Matrix m{height, width, {}};
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    // 16-bit samples are stored high byte first: 0x01 0x02 is 258. The scale is left as it is,
    // since ParseKernel divides by the sum.
    m.values.push_back(depth == 8 ? samples[i] : (samples[2 * i] << 8) | samples[2 * i + 1]);
  }
  return m;
}

Matrix ParseText(const std::vector<uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  Matrix m;
  size_t at = 0;
  int line = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(at, end - at);
    // Without a final newline this is one past the size, which ends the loop as well; a final
    // newline adds no empty row.
    at = end + 1;
    ++line;
    for (char& ch : row) {
      if (ch == ',' || ch == '\t' || ch == '\r') ch = ' ';
    }
    const size_t first = row.find_first_not_of(' ');
    if (first == std::string::npos || row[first] == '#') continue;
    const std::string where = "line " + std::to_string(line) + " of the kernel";
    int count = 0;
    const char* p = row.c_str();
    const char* const rowEnd = p + row.size();
    for (;;) {
      while (*p == ' ') ++p;
      if (p == rowEnd) break;
      // Read as written whatever the locale, a leading '+' allowed.
      if (*p == '+') ++p;
      double v = 0.0;
      // from_chars accepts no leading '+', hence the skip above. It does accept "inf" and "nan",
      // which the check for finite values then refuses. A number must end at a space or the end of
      // the row, so "1.5x" is refused as well.
      const std::from_chars_result read = std::from_chars(p, rowEnd, v);
      if (read.ec != std::errc() || (read.ptr != rowEnd && *read.ptr != ' '))
        Refuse(where + " holds something that is not a number");
      if (!std::isfinite(v)) Refuse(where + " holds a value that is not finite");
      // Stops before storing the value, so an overlong row cannot grow the matrix; the check after
      // the loop reports it.
      if (++count > kMaxKernelSide) break;
      m.values.push_back(v);
      p = read.ptr;
    }
    if (count > kMaxKernelSide || ++m.rows > kMaxKernelSide)
      Refuse("the kernel is larger than " + std::to_string(kMaxKernelSide) + "x" +
             std::to_string(kMaxKernelSide) + " samples");
    if (m.rows == 1) m.columns = count;
    if (count != m.columns)
      Refuse("line " + std::to_string(line) + " of the kernel has " + std::to_string(count) +
             " values where the first row has " + std::to_string(m.columns));
  }
  if (m.rows == 0) Refuse("the kernel is empty");
  return m;
}

}  // namespace

PsfGrid ParseKernel(const std::vector<uint8_t>& bytes) {
  const bool png = bytes.size() >= sizeof kPngSignature &&
                   std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
  const Matrix m = png ? ParsePng(bytes) : ParseText(bytes);
  double sum = 0.0;
  for (double v : m.values) sum += v;
  // Single values may be negative as long as the sum is positive. The negated comparison also
  // refuses a NaN sum.
  if (!(sum > 0.0)) Refuse("the kernel's values must have a sum above 0");
  PsfGrid grid;
  // 4 rows become 5 and 5 stay 5. For 4 rows the centre is then row 2, and row 4 keeps its zeros.
  // The two matrices can differ in width, so each index below uses its own column count.
  grid.rows = m.rows | 1;
  grid.columns = m.columns | 1;
  grid.weights.assign(static_cast<size_t>(grid.rows) * grid.columns, 0.0);
  for (int r = 0; r < m.rows; ++r) {
    for (int c = 0; c < m.columns; ++c) {
      grid.weights[static_cast<size_t>(r) * grid.columns + c] =
          m.values[static_cast<size_t>(r) * m.columns + c] / sum;
    }
  }
  return grid;
}

PsfGrid ReadKernelFile(const std::string& path) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) Refuse("cannot open the kernel file " + path + ": " + std::strerror(errno));
  // Read one byte past the limit: a longer file is refused without being read whole.
  std::vector<uint8_t> bytes(static_cast<size_t>(kMaxKernelFileBytes) + 1);
  const size_t n = std::fread(bytes.data(), 1, bytes.size(), file.get());
  // A short count from fread means either the end of the file or an error, and only ferror tells
  // them apart.
  if (std::ferror(file.get()))
    Refuse("cannot read the kernel file " + path + ": " + std::strerror(errno));
  if (n > static_cast<size_t>(kMaxKernelFileBytes))
    Refuse("the kernel file " + path + " is larger than " +
           std::to_string(kMaxKernelFileBytes) + " bytes");
  // Cuts off the unused zero bytes, which the text parser would otherwise take as content. An
  // empty file ends up there and is refused as an empty kernel.
  bytes.resize(n);
  try {
    return ParseKernel(bytes);
  } catch (const std::runtime_error& e) {
    Refuse(path + ": " + e.what());
  }
}

}  // namespace velmo
