#pragma once
// The numeric steps that design a filter's frequency response from the half spectrum of a
// point-spread function. A half spectrum holds fftHeight rows of spectrumWidth bins, each bin
// two floats, real part first; a response holds one float per bin in the same order.

// Replaces the real part of each of the first `bins` bins by the bin's magnitude: the single
// precision square root of re * re + im * im, the sum formed in double and rounded to float.
// The imaginary parts are left as they are.

#include <cstddef>

namespace velmo {
void SpectrumMagnitudes(float* spectrum, int bins);

// The largest real part of the first bins bins (bins >= 1).
float LargestMagnitude(const float* spectrum, std::ptrdiff_t bins);

// The two constants of the regularised inverse below, from the largest magnitude M of the
// whole spectrum of bins bins: offset e = wn * M and gain g.
struct Regularization {
  float offset;
  float gain;
};
Regularization RegularizationFor(float largest, float wn, float scale, std::ptrdiff_t bins);

// response[k] = g / (a_k + e) for the first bins bins, a_k the real part of bin k: the
// regularised inverse of any run of bins of a spectrum, given its whole spectrum's constants.
void InverseMagnitudes(const float* spectrum, std::ptrdiff_t bins, Regularization regularization,
                       float* response);

// Writes the regularised inverse of the magnitudes held in the real parts of the spectrum:
// response[k] = g / (a_k + e), with a_k the real part of bin k, M the largest a_k,
// e = wn * M and g = ((1 + wn) * scale / N) / (1 - wn), N = spectrumWidth * fftHeight.
// Expects M > 0 and 0 < wn < 1, so that every value is finite and positive.
void RegularizedInverse(const float* spectrum, int spectrumWidth, int fftHeight, float wn,
                        float scale, float* response);

// Writes response[k] into the real part of bin k, negated where row + column is odd, and 0 into
// every imaginary part. For an even transform width and height the inverse transform of the
// result is the kernel of the response with its origin at row fftHeight / 2, column
// fftWidth / 2.
void CentreResponse(const float* response, float* spectrum, int spectrumWidth, int fftHeight);

// CentreResponse for the run of columns bins of one row starting at column firstColumn:
// spectrum and response point at that run's first bin and gain.
void CentreBins(const float* response, float* spectrum, int row, int firstColumn, int columns);

// Windows, in place, the kernel centred at row rows / 2, column columns / 2 of a buffer of rows
// rows of columns samples, pitch floats apart: a sample at distance d from the centre is
// multiplied by 0.46 + 0.54 * cos(d * 3.1416 / radius) within the radius (d = radius
// included) and by 0 beyond it. radius >= 1.
void TaperKernel(float* buffer, int pitch, int columns, int rows, int radius);

// TaperKernel for rows firstRow .. lastRow - 1 of the same buffer alone (buffer still points at
// row 0), leaving the other rows as they are.
void TaperKernelRows(float* buffer, int pitch, int columns, int rows, int radius, int firstRow,
                     int lastRow);

// Writes response[k] = (real part of bin k) * (1 / (fftWidth * fftHeight) rounded to float)
// for the fftWidth / 2 + 1 bins of each of the fftHeight rows of the spectrum, whose real parts
// hold magnitudes.
void ScaleMagnitudes(int fftWidth, int fftHeight, float* response, const float* spectrum);

// 1 / (fftWidth * fftHeight), rounded to float.
float AreaReciprocal(int fftWidth, int fftHeight);
// response[k] = (real part of bin k) * reciprocal for the first bins bins.
void ScaleBins(const float* spectrum, std::ptrdiff_t bins, float reciprocal, float* response);

}  // namespace velmo
