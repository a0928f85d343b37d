#pragma once
// Literal per-sample forms of the loads, MultiplySpectrum and the stores
// (frame/plane_transfer.h): same arguments, same results, no attention to speed. They are the
// reference that the fast forms are tested and benchmarked against.

#include <cstdint>

// Same contract as LoadPlane.
void LoadPlanePlain(const uint8_t* source, int step, float* destination, int sourcePitch,
                    int width, int height, int fftWidth, int fftHeight);

// Same contract as MultiplySpectrum.
void MultiplySpectrumPlain(int spectrumWidth, float* spectrum, const float* response,
                           int fftHeight);

// Same contract as StorePlane.
void StorePlanePlain(int height, int fftWidth, const float* source, int width,
                     uint8_t* destination, int destinationPitch, int step);

// Same contract as LoadPlaneUInt16.
void LoadPlaneUInt16Plain(const uint8_t* source, int step, int bits, float* destination,
                          int sourcePitch, int width, int height, int fftWidth, int fftHeight);

// Same contract as StorePlaneUInt16.
void StorePlaneUInt16Plain(int height, int fftWidth, const float* source, int width,
                           uint8_t* destination, int destinationPitch, int step, int bits);

// Same contract as LoadPlaneFloat32.
void LoadPlaneFloat32Plain(const uint8_t* source, int step, float* destination, int sourcePitch,
                           int width, int height, int fftWidth, int fftHeight);

// Same contract as StorePlaneFloat32.
void StorePlaneFloat32Plain(int height, int fftWidth, const float* source, int width,
                            uint8_t* destination, int destinationPitch, int step);
