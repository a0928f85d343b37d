#pragma once
// The blur filter: applies a line (motion) or disk (defocus) blur as the magnitude spectrum of
// its point-spread function, designed at construction.

#include <avisynth.h>

#include <memory>
#include <mutex>

#include "core/fft/fft_engine.h"

class ZvBlur : public GenericVideoFilter {
 public:
  // Designs the response of a line of extent (x, y), or of a disk of radius x with extra
  // centre weight spike when line is false, on a transform enlarged by the blur's extent. The
  // arguments are taken as already checked; fails through env->ThrowError when the FFT
  // library cannot be bound, allocated or planned.
  ZvBlur(PClip _child, bool line, int x, int y, float spike, IScriptEnvironment* env);

  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;

  // The designed response, SpectrumWidth() * FftHeight() floats in the half spectrum's order.
  const float* Response() const { return response.get(); }
  int FftWidth() const { return fftWidth; }
  int FftHeight() const { return fftHeight; }
  int SpectrumWidth() const { return spectrumWidth; }

 private:
  bool line;
  int x;
  int y;  // negated for RGB clips in line mode, whose rows are stored bottom-up
  float spike;
  int fftWidth = 0;
  int fftHeight = 0;
  int width = 0;
  int height = 0;
  int spectrumWidth = 0;
  int bytesPerPixel = 0;
  // Released after the engine, which gives its plans and buffers back before its library.
  std::unique_ptr<float[]> response;
  FftEngine engine;
  std::mutex frameLock;  // one frame at a time through the engine's buffers
};
