#pragma once
// Literal per-sample forms of the loads and stores (core/frame/plane_transfer.h) and of the
// spectrum product (core/fft/spectrum_product.h): same arguments, same results, no attention to
// speed. They are the reference that the kernels of every CPU level are tested and benchmarked
// against.

#include <cstdint>

namespace velmo {

// Same contract as BytePlaneKernels::loadPlane.
void LoadPlaneReference(const uint8_t* source, int step, float* destination, int sourcePitch,
                        int width, int height, int fftWidth, int fftHeight);

// The product of a whole spectrum of spectrumWidth x fftHeight bins with response (see
// SpectrumProduct).
void MultiplySpectrumReference(int spectrumWidth, float* spectrum, const float* response,
                                   int fftHeight);

// Same contract as BytePlaneKernels::storePlane.
void StorePlaneReference(int height, int fftWidth, const float* source, int width,
                         uint8_t* destination, int destinationPitch, int step);

// Same contract as LoadPlaneUInt16.
void LoadPlaneUInt16Reference(const uint8_t* source, int step, int bits, float* destination,
                              int sourcePitch, int width, int height, int fftWidth, int fftHeight);

// Same contract as StorePlaneUInt16.
void StorePlaneUInt16Reference(int height, int fftWidth, const float* source, int width,
                               uint8_t* destination, int destinationPitch, int step, int bits);

// Same contract as LoadPlaneFloat32.
void LoadPlaneFloat32Reference(const uint8_t* source, int step, float* destination, int sourcePitch,
                               int width, int height, int fftWidth, int fftHeight);

// Same contract as StorePlaneFloat32.
void StorePlaneFloat32Reference(int height, int fftWidth, const float* source, int width,
                                uint8_t* destination, int destinationPitch, int step);

}  // namespace velmo
