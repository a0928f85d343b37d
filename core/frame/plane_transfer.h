#pragma once
// Carries one channel of a picture into the float transform buffer and the filtered result back,
// clamped. One load/store pair per sample type: 8-bit, 9- to 16-bit integers held in 16 bits,
// 32-bit float; the 8-bit pair comes in a form for each CPU level. These are the forms
// ZvRestore and ZvBlur run on every channel of every frame (through filter/sample_transfer.h);
// the tests hold literal per-sample forms with the same results, kept as their reference.
//
// A channel is addressed by a base pointer (the first byte of the sample in column 0 of the
// first row), a sample step in bytes and a row pitch in bytes: sample (r, c) starts at
// base + r * pitch + c * step. Samples wider than a byte are in the machine's byte order and
// need no alignment. The transform buffer holds fftHeight rows of fftWidth floats; a load
// writes every float of them, so a caller whose rows are padded passes the padded row length
// as fftWidth. width <= fftWidth and height <= fftHeight.
//
// Every sample type is carried in the range of 8-bit samples: an integer sample of `bits` bits
// is loaded as value * 255 / (2^bits - 1) and a float sample as value * 255, and stores undo
// that. A response then means the same at every depth, and so does a level such as a noise
// estimate in 8-bit units: the same picture at 8 and at 16 bits gives the same result within
// the last digit of the narrower type.

#include <cstdint>

#include "core/cpu_level.h"

namespace velmo {

// The 8-bit forms of one CPU level.
struct BytePlaneKernels {
  // Writes sample (r, c) of the source channel, converted exactly to float, to
  // destination[r * fftWidth + c] for r < height, c < width, and +0.0 to every other element
  // of the fftWidth x fftHeight buffer, whatever it held before. Reads no source byte outside
  // the span of each row from its first to its last sample; within it, it may read the other
  // channels' bytes too. step >= 1.
  void (*loadPlane)(const uint8_t* source, int step, float* destination, int sourcePitch,
                    int width, int height, int fftWidth, int fftHeight);

  // Writes source[r * fftWidth + c] for r < height, c < width to sample (r, c) of the
  // destination channel: 0 below 0.0 and for NaN, 255 above 255.0, otherwise the value with
  // its fraction dropped, independent of the rounding mode. Writes no other byte: neither the
  // other bytes of a pixel nor a row's bytes past its last sample. step >= 1.
  void (*storePlane)(int height, int fftWidth, const float* source, int width,
                     uint8_t* destination, int destinationPitch, int step);

  // storePlane for a caller that alone reads or writes the destination's rows during the call:
  // the same samples, but it may read the other bytes between each row's first and last sample
  // and write them back unchanged. That lets packed 24-bit rows (step 3) take 16 samples in
  // three vector stores instead of one store per sample; other steps store as storePlane does.
  void (*storePlaneExclusive)(int height, int fftWidth, const float* source, int width,
                              uint8_t* destination, int destinationPitch, int step);
};

// The 8-bit forms for level: every level's give the same bytes.
const BytePlaneKernels& BytePlaneKernelsFor(velmo::CpuLevel level);

// Samples of 9 to 16 bits (bits), each in two bytes, the value in the low bits. Writes sample
// (r, c) times 255 / (2^bits - 1) to destination[r * fftWidth + c] and +0.0 to every other
// element, as loadPlane does. Reads only the two bytes of each sample. step >= 2.
void LoadPlaneUInt16(const uint8_t* source, int step, int bits, float* destination,
                     int sourcePitch, int width, int height, int fftWidth, int fftHeight);

// Writes source[r * fftWidth + c] times (2^bits - 1) / 255 to sample (r, c), rounded to the
// nearest integer (halves up) and clamped to 0 .. 2^bits - 1; NaN gives 0. Independent of the
// rounding mode. Writes only the two bytes of each sample. step >= 2, 9 <= bits <= 16.
void StorePlaneUInt16(int height, int fftWidth, const float* source, int width,
                      uint8_t* destination, int destinationPitch, int step, int bits);

// 32-bit float samples. Writes sample (r, c) times 255 to destination[r * fftWidth + c] and +0.0
// to every other element, as loadPlane does. Reads only the four bytes of each sample.
// step >= 4.
void LoadPlaneFloat32(const uint8_t* source, int step, float* destination, int sourcePitch,
                      int width, int height, int fftWidth, int fftHeight);

// Writes source[r * fftWidth + c] / 255 to sample (r, c): no clamp, no rounding to a grid;
// infinities and NaN pass through. Writes only the four bytes of each sample. step >= 4.
void StorePlaneFloat32(int height, int fftWidth, const float* source, int width,
                       uint8_t* destination, int destinationPitch, int step);

}  // namespace velmo
