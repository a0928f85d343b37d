/*
 * Obtains FFT engines and shared transforms for the filters and reports failures in the filter's
 * words. A private engine goes through BindEngine and then PrepareEngine; the Share functions go
 * through BorrowWorkspace, which translates a TransformShortage into a FilterError. Each Share
 * function also passes a flag that tells whether its call made new plans, and exports the wisdom
 * only then.
 */
#include "core/filter/engine_setup.h"

#include "core/fft/wisdom_store.h"
#include "core/filter/filter_error.h"

namespace velmo {

std::string FftLibraryMissing([[maybe_unused]] const char* filterName,
                              [[maybe_unused]] const char* windowsMessage) {
#ifdef _WIN32
  // The filter's own words, then where it looked.
  const std::string folder = OwnModuleFolder();
  std::string message = windowsMessage;
  // Adds the separating space only where the filter's message lacks one; an empty message gets
  // none.
  if (!message.empty() && message.back() != ' ') message += ' ';
  return message + "(looked in " +
         (folder.empty() ? std::string() : folder + " and in ") +
         "the folders Windows searches for DLLs)";
#else
  std::string files;
  // Joins the names with " or " between them: the first finds files empty and goes in bare.
  for (const std::string& name : DefaultFftLibraryNames())
    files += (files.empty() ? "" : " or ") + name;
  return std::string(filterName) + ": Can not load " + files +
         "; install single-precision FFTW (on Debian: apt-get install libfftw3-single3)";
#endif
}

std::unique_ptr<FftEngine> BindEngine(const char* filterName, const char* windowsMessage) {
  auto engine = std::make_unique<FftEngine>();
  if (!engine->Bind()) throw FilterError(FftLibraryMissing(filterName, windowsMessage));
  // Reached only with a bound library: a failed bind throws above, and the engine is released as
  // the exception unwinds.
  ImportProcessWisdom();
  return engine;
}

namespace {

[[noreturn]] void ThrowAllocationFailure(const char* filterName, int fftWidth, int fftHeight) {
  ThrowFilterError("%s: the FFT library could not allocate the buffers of a %dx%d transform",
                   filterName, fftWidth, fftHeight);
}

[[noreturn]] void ThrowPlanningFailure(const char* filterName, int fftWidth, int fftHeight) {
  ThrowFilterError("%s: the FFT library could not plan a %dx%d transform", filterName, fftWidth,
                   fftHeight);
}

}  // namespace

void PrepareEngine(FftEngine& engine, int fftWidth, int fftHeight, const char* filterName) {
  // Allocation comes before planning, and a failure throws at once, so Plan is not called on an
  // engine without buffers.
  if (!engine.Allocate(fftWidth, fftHeight))
    ThrowAllocationFailure(filterName, fftWidth, fftHeight);
  if (!engine.Plan()) ThrowPlanningFailure(filterName, fftWidth, fftHeight);
}

void ThrowShortage(const TransformShortage& shortage, const char* filterName, int fftWidth,
                   int fftHeight) {
  // Neither helper returns, so the line after this one runs only for a shortage of memory.
  if (shortage.planning) ThrowPlanningFailure(filterName, fftWidth, fftHeight);
  ThrowAllocationFailure(filterName, fftWidth, fftHeight);
}

std::shared_ptr<const FusedShare> ShareFusedTransform(int fftWidth, int fftHeight,
                                                      int pictureRows, const char* filterName) {
  bool made = false;
  std::shared_ptr<const FusedShare> share = BorrowWorkspace(
      [&] { return ShareFused(fftWidth, fftHeight, pictureRows, &made); }, fftWidth, fftHeight,
      filterName);
  // A call that found the transform already shared leaves made false and skips the export; one
  // that throws does not get here.
  if (made) ExportProcessWisdom();
  return share;
}

const DesignTransform& ShareDesignTransform(const FusedShare& share, float* workspace,
                                            const char* filterName) {
  bool made = false;
  // The address is passed through because BorrowWorkspace returns by plain auto, which would drop
  // a reference and try to copy the design transform.
  const DesignTransform* design = BorrowWorkspace(
      [&] { return &share.Design(workspace, &made); }, share.transform().fftWidth(),
      share.transform().fftHeight(), filterName);
  if (made) ExportProcessWisdom();
  return *design;
}

std::shared_ptr<EnginePool> SharePlainTransform(int fftWidth, int fftHeight,
                                                std::unique_ptr<FftEngine> first,
                                                const char* filterName) {
  bool made = false;
  // first was taken by value, so the caller has given its engine up whether or not the pool
  // already existed.
  std::shared_ptr<EnginePool> pool = BorrowWorkspace(
      [&] { return SharePlainEngines(fftWidth, fftHeight, std::move(first), &made); }, fftWidth,
      fftHeight, filterName);
  if (made) ExportProcessWisdom();
  return pool;
}

}  // namespace velmo
