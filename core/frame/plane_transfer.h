#pragma once
// Carries one 8-bit channel of a picture into the float transform buffer, applies a real
// frequency response to its half spectrum and carries the result back, clamped. These are
// the forms the filters run on every channel of every frame; frame/plane_transfer_plain.h
// holds literal per-sample forms with the same results, kept as their reference.
//
// A channel is addressed by a base pointer (the sample in column 0 of the first row), a
// sample step in bytes and a row pitch in bytes: sample (r, c) is the byte at
// base + r * pitch + c * step. The transform buffer holds fftHeight rows of fftWidth floats
// without gaps; width <= fftWidth and height <= fftHeight.

#include <cstdint>

// Writes sample (r, c) of the source channel, converted exactly to float, to
// destination[r * fftWidth + c] for r < height, c < width, and +0.0 to every other element
// of the fftWidth x fftHeight buffer, whatever it held before. Reads no source byte outside
// the span of each row from its first to its last sample; within it, it may read the other
// channels' bytes too. step >= 1.
void LoadPlane(const uint8_t* source, int step, float* destination, int sourcePitch, int width,
               int height, int fftWidth, int fftHeight);

// Multiplies the real and the imaginary part of bin k of the interleaved (re, im) spectrum by
// response[k], one single-precision product each, for every k < spectrumWidth * fftHeight.
void MultiplySpectrum(int spectrumWidth, float* spectrum, const float* response, int fftHeight);

// Writes source[r * fftWidth + c] for r < height, c < width to sample (r, c) of the
// destination channel: 0 below 0.0 and for NaN, 255 above 255.0, otherwise the value with its
// fraction dropped, independent of the rounding mode. Writes no other byte: neither the other
// bytes of a pixel nor a row's bytes past its last sample. step >= 1.
void StorePlane(int height, int fftWidth, const float* source, int width, uint8_t* destination,
                int destinationPitch, int step);
