#include "cli/io/testcard.h"

#include "cli/io/picture_size.h"
#include "runtime/error.h"
#include "runtime/frame_rows.h"
#include "runtime/video_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace velmo {

namespace {

constexpr int kPhaseSteps = 1024;  // entries of the cosine table over one turn

struct Yuv {
  uint8_t y, u, v;
};

// 75% colour bars in limited-range BT.601: white, yellow, cyan, green,
// magenta, red, blue, black.
constexpr Yuv kBars[8] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                          {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};

// 3x5 digits, one bit per cell, top row in the high bits.
constexpr uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                  0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};

uint32_t Mix(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352du;
  v ^= v >> 15;
  v *= 0x846ca68bu;
  v ^= v >> 16;
  return v;
}

int64_t IntSqrtCeil(int64_t v) {
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
  while (r * r < v) ++r;
  while (r > 0 && (r - 1) * (r - 1) >= v) --r;
  return r;
}

// Where everything sits on a width x height card, and what moves with n.
struct Layout {
  int width, height, n;
  int half;                 // left and right columns
  int band1, band2, band3;  // first rows of the bands below the bars
  int zoneX, zoneY;         // centre of the zone plate
  int64_t zoneRadius;       // where its rings reach the sampling limit
  int boxSize, boxX, boxY;
  int digitScale, digitX, digitY;
  std::string digits;       // n in decimal
  std::vector<int> cosine;  // 100 * cos(2 pi i / kPhaseSteps), rounded
  // The 48 glyph shapes: bit gy * 8 + gx of shape c is the ink of cell pixel
  // (gx, gy).
  uint64_t glyphs[48];

  Layout(int w, int h, int frame) : width(w), height(h), n(frame), cosine(kPhaseSteps) {
    half = w / 2;
    band1 = h / 4;
    band2 = h / 2;
    band3 = h * 3 / 4;
    zoneX = half / 2;
    zoneY = (band2 + band3) / 2;
    const int64_t dx = std::max(zoneX, half - zoneX);
    const int64_t dy = std::max(zoneY - band2, band3 - zoneY);
    zoneRadius = std::max<int64_t>(1, IntSqrtCeil(dx * dx + dy * dy));
    const int bottom = h - band3;
    // The frame number above, the box moving along the bottom below it.
    boxSize = std::max(1, bottom / 3);
    boxX = half + static_cast<int>(2 * int64_t{n} % std::max(1, w - half - boxSize));
    boxY = h - boxSize - bottom / 12;
    digitScale = std::max(1, bottom / 12);
    digitX = half + 2 * digitScale;
    digitY = band3 + digitScale;
    digits = std::to_string(n);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < kPhaseSteps; ++i) {
      cosine[i] = static_cast<int>(std::lround(100.0 * std::cos(2.0 * pi * i / kPhaseSteps)));
    }
    for (uint32_t c = 0; c < 48; ++c) {
      glyphs[c] = 0;
      for (uint32_t bit = 0; bit < 64; ++bit) {
        glyphs[c] |= uint64_t{Mix(c * 64u + bit + 0x9e3779b9u) & 1} << bit;
      }
    }
  }
};

bool DigitCell(const Layout& g, int x, int y) {
  if (x < g.digitX || y < g.digitY) return false;
  const int cx = (x - g.digitX) / g.digitScale;
  const int cy = (y - g.digitY) / g.digitScale;
  const int index = cx / 4;  // three cells and a gap per digit
  if (cy >= 5 || index >= static_cast<int>(g.digits.size()) || cx % 4 == 3) return false;
  const int bit = 14 - (cy * 3 + cx % 4);
  return (kDigits[g.digits[index] - '0'] >> bit) & 1;
}

// A pixel of the card outside band 2 (see CardRow for that band).
Yuv CardPixel(const Layout& g, int x, int y, uint8_t* alpha) {
  *alpha = 255;
  if (y < g.band1) return kBars[static_cast<int64_t>(x) * 8 / g.width];
  const bool left = x < g.half;
  if (y < g.band2) {
    if (left) return {static_cast<uint8_t>(16 + 219 * x / std::max(1, g.half - 1)), 128, 128};
    const int u = 16 + 224 * (x - g.half) / std::max(1, g.width - g.half - 1);
    const int v = 16 + 224 * (y - g.band1) / std::max(1, g.band2 - g.band1 - 1);
    return {128, static_cast<uint8_t>(u), static_cast<uint8_t>(v)};
  }
  if (left) {
    constexpr int kPeriods[6] = {16, 8, 6, 4, 3, 2};
    const int segment = std::max(1, g.half / 6);
    const int period = kPeriods[std::min(5, x / segment)];
    *alpha = static_cast<uint8_t>(255 - 191 * x / std::max(1, g.half - 1));
    return {static_cast<uint8_t>((x % segment) % period < period / 2 ? 235 : 16), 128, 128};
  }
  if (DigitCell(g, x, y)) return {235, 128, 128};
  if (x >= g.boxX && x < g.boxX + g.boxSize && y >= g.boxY && y < g.boxY + g.boxSize) {
    return {81, 90, 240};
  }
  return {64, 128, 128};
}

// The band of the card row r lies in: 0 the bars, 1 the ramps, 2 the zone
// plate and the glyphs, 3 the bursts, the frame number and the box.
int BandOf(const Layout& g, int r) {
  return r < g.band1 ? 0 : r < g.band2 ? 1 : r < g.band3 ? 2 : 3;
}

struct CardRow {
  std::vector<uint8_t> y, u, v, a;
  int band = -1;  // of the row the samples hold
  explicit CardRow(int width) : y(width), u(width), v(width), a(width) {}
  // Draws the card's row r. The bars do not change down their band, nor do
  // the left halves of the ramps and the bursts, nor anything of the colour
  // ramp but v: a row of the band the last row was in keeps them.
  void Draw(const Layout& g, int r) {
    const int next = BandOf(g, r);
    const bool same = next == band;
    band = next;
    if (same && next == 0) return;
    if (same && next == 1) {
      // Of the colour ramp only v changes down the band.
      uint8_t alpha;
      std::fill(v.begin() + g.half, v.end(), CardPixel(g, g.half, r, &alpha).v);
      return;
    }
    if (next == 2) {
      ZoneSpan(g, r);
      GlyphSpan(g, r);
      return;
    }
    Span(g, r, same ? g.half : 0, g.width);
  }
  // The right half of row r of band 2: small pseudo-text, 5x7 glyphs in 6x9
  // cells scrolling left, each cell's glyph looked up once for its pixels.
  void GlyphSpan(const Layout& g, int r) {
    const int ys = r - g.band2;
    const int gy = ys % 9;
    const bool gap = gy == 0 || gy == 8;  // the rows between glyphs
    const uint32_t cellRow = static_cast<uint32_t>(ys / 9);
    const int64_t xs = g.n;  // at x = g.half
    uint32_t cell = static_cast<uint32_t>(xs / 6);
    int gx = static_cast<int>(xs % 6);
    uint64_t glyph = 0;
    bool looked = false;  // up, for this cell
    for (int x = g.half; x < g.width; ++x) {
      bool ink = false;
      if (!gap && gx != 5) {
        if (!looked) {
          const uint32_t code = Mix(cell * 977u + cellRow);
          glyph = code % 6 == 0 ? 0 : g.glyphs[code % 48];  // 0: a space between words
          looked = true;
        }
        ink = (glyph >> (gy * 8 + gx)) & 1;
      }
      y[x] = ink ? 16 : 235;
      u[x] = 128;
      v[x] = 128;
      a[x] = 255;
      if (++gx == 6) {
        gx = 0;
        ++cell;
        looked = false;
      }
    }
  }
  // The left half of row r of band 2: the zone plate, of phase
  // (dx^2 + dy^2) s / R + 24 n, s a quarter turn (k r^2 with k = pi / (2 R)
  // reaches half a turn per sample at r = R). The quotient is carried from
  // pixel to pixel (the numerator grows by (2 dx + 1) s from dx to dx + 1)
  // rather than divided out at each.
  void ZoneSpan(const Layout& g, int r) {
    constexpr int64_t s = kPhaseSteps / 4;
    const int64_t radius = g.zoneRadius;
    const int64_t dx = -g.zoneX;
    const int64_t dy = r - g.zoneY;
    const int64_t start = (dx * dx + dy * dy) * s;
    int64_t q = start / radius;
    int64_t rest = start % radius;
    const int64_t step = (2 * dx + 1) * s;
    int64_t stepQ = step / radius - (step % radius < 0 ? 1 : 0);
    int64_t stepRest = step - stepQ * radius;
    const int64_t growQ = 2 * s / radius;
    const int64_t growRest = 2 * s % radius;
    const int64_t moved = 24 * int64_t{g.n};
    for (int x = 0; x < g.half; ++x) {
      y[x] = static_cast<uint8_t>(128 + g.cosine[(q + moved) % kPhaseSteps]);
      u[x] = 128;
      v[x] = 128;
      a[x] = 255;
      q += stepQ;
      rest += stepRest;
      if (rest >= radius) {
        rest -= radius;
        ++q;
      }
      stepQ += growQ;
      stepRest += growRest;
      if (stepRest >= radius) {
        stepRest -= radius;
        ++stepQ;
      }
    }
  }
  void Span(const Layout& g, int r, int from, int to) {
    for (int x = from; x < to; ++x) {
      const Yuv p = CardPixel(g, x, r, &a[x]);
      y[x] = p.y;
      u[x] = p.u;
      v[x] = p.v;
    }
  }
};

uint8_t Clip8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255 << 8) >> 8); }

// Limited-range BT.601 to full-range RGB, stored B, G, R.
void StoreBgr(const CardRow& row, int width, int step, BYTE* out) {
  for (int x = 0; x < width; ++x) {
    const int c = 298 * (row.y[x] - 16) + 128;
    const int d = row.u[x] - 128;
    const int e = row.v[x] - 128;
    BYTE* p = out + x * step;
    p[0] = Clip8(c + 516 * d);
    p[1] = Clip8(c - 100 * d - 208 * e);
    p[2] = Clip8(c + 409 * e);
    if (step == 4) p[3] = row.a[x];
  }
}

// Stores a drawn row r of the card into frame in its format.
void StoreRow(const CardRow& row, PixelFormat format, int width, const PVideoFrame& frame, int r) {
  switch (format) {
    case PixelFormat::YUY2: {
      BYTE* out = WriteRow(frame, 0, r);
      for (int x = 0; x < width; x += 2) {
        out[2 * x] = row.y[x];
        out[2 * x + 1] = row.u[x];
        out[2 * x + 2] = row.y[x + 1];
        out[2 * x + 3] = row.v[x];
      }
      break;
    }
    case PixelFormat::RGB24:
    case PixelFormat::RGB32:
      StoreBgr(row, width, format == PixelFormat::RGB24 ? 3 : 4, WriteRow(frame, 0, r));
      break;
    default: {
      // Planar: chroma samples are the card's colour at their top-left pixel
      // (the last of a row or column may cover less than its share).
      std::copy(row.y.begin(), row.y.end(), WriteRow(frame, 0, r));
      const int hs = ChromaDivisorX(format);
      const int vs = ChromaDivisorY(format);
      if (PlaneCount(format) != 3 || r % vs != 0) break;
      BYTE* u = WriteRow(frame, PLANAR_U, r / vs);
      BYTE* v = WriteRow(frame, PLANAR_V, r / vs);
      for (int x = 0; x < (width + hs - 1) / hs; ++x) {
        u[x] = row.u[x * hs];
        v[x] = row.v[x * hs];
      }
      break;
    }
  }
}

// Draws rows first to last - 1 of the card; rows are independent of each other.
void DrawRows(const Layout& g, PixelFormat format, const PVideoFrame& frame, int first, int last) {
  CardRow row(g.width);
  for (int r = first; r < last; ++r) {
    row.Draw(g, r);
    StoreRow(row, format, g.width, frame, r);
  }
}

}  // namespace

void DrawTestCard(const VideoInfo& vi, const PVideoFrame& frame, int n, bool oneThread) {
  const PixelFormat format = FormatOf(vi);
  const std::string problem = PictureSizeProblem(format, vi.width, vi.height);
  if (!problem.empty()) throw Error("test card: " + problem);
  const Layout g(vi.width, vi.height, std::max(0, n));
  // Large cards are drawn in bands on several threads, so that the one
  // reader of the test card keeps up with the workers filtering it.
  const int bands = oneThread ? 1
                              : std::clamp(static_cast<int>(std::thread::hardware_concurrency()),
                                           1, std::max(1, vi.height / 128));
  std::vector<std::thread> helpers;
  for (int b = 1; b < bands; ++b) {
    helpers.emplace_back(DrawRows, std::cref(g), format, std::cref(frame),
                         vi.height * b / bands, vi.height * (b + 1) / bands);
  }
  DrawRows(g, format, frame, 0, vi.height / bands);
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace velmo
