#pragma once
// The restoration filter: undoes a known line (motion) or disk (defocus) blur with one fixed,
// real and non-negative frequency response designed at construction.

#include <avisynth.h>

#include <memory>
#include <mutex>

#include "core/fft/fft_engine.h"

class ZvRestore : public GenericVideoFilter {
 public:
  // Designs the response for a line of extent (x, y), or a disk of radius x when line is
  // false, regularised by wn, with gain scale, on a transform enlarged by fr percent of the
  // smaller frame side. The arguments are taken as already checked; fails through
  // env->ThrowError when the enlargement is empty, the blur does not fit the transform, or
  // the FFT library cannot be bound, allocated or planned.
  ZvRestore(PClip _child, bool line, float wn, int x, int y, float scale, float fr,
            IScriptEnvironment* env);

  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;

  // The designed response, spectrumWidth() * fftHeight() floats in the half spectrum's order.
  const float* Response() const { return response.get(); }
  int Border() const { return border; }
  int FftWidth() const { return fftWidth; }
  int FftHeight() const { return fftHeight; }
  int SpectrumWidth() const { return spectrumWidth; }

 private:
  void CheckBlurFits(IScriptEnvironment* env) const;
  void DesignResponse();

  bool line;
  int x;
  int y;  // negated for RGB clips in line mode, whose rows are stored bottom-up
  float wn;
  float scale;
  float fr;
  int width;
  int height;
  int border = 0;
  int fftWidth = 0;
  int fftHeight = 0;
  int spectrumWidth = 0;
  int bytesPerPixel = 0;
  // Released after the engine, which gives its plans and buffers back before its library.
  std::unique_ptr<float[]> response;
  FftEngine engine;
  std::mutex frameLock;  // one frame at a time through the engine's buffers
};
