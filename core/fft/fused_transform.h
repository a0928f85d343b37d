#pragma once
// The fast form of a filter's per-channel work: the forward transform, the multiplication by a
// real response and the inverse transform over a fftWidth x fftHeight area whose top rows hold
// the picture and whose other rows are zero, computed in one buffer and in an order that keeps
// the data in the caches:
//
// 1. rows: for each group of a few picture rows, the caller loads them into the buffer, and
//    their real-to-complex row transforms run at once, in place (each row padded to room for
//    its half spectrum, see Stride). The zero rows below the picture have zero row spectra and
//    are not transformed.
// 2. columns: for each block of a few complex columns, the zero rows' bins are cleared, the
//    columns are transformed forward, multiplied by the response and transformed back, while
//    the block stays in the cache.
// 3. rows again: for each group of picture rows, the complex-to-real row transforms run and the
//    caller stores the rows at once. Rows below the picture are never turned back.
//
// The result equals that of FftEngine's two-dimensional pair with the same multiplication, up to
// the rounding of the different order of operations. The plans are made once; Filter then runs
// on any workspace, from any number of threads at once, each with a workspace of its own.

#include <cstddef>

#include "core/fft/fft_api.h"
#include "core/fft/row_column_plans.h"
#include "core/fft/spectrum_product.h"

namespace velmo {

// Where Filter takes a picture's rows from and puts them back, a group of rows at a time.
class PictureRows {
 public:
  virtual ~PictureRows() = default;
  // Writes picture rows first .. first + count - 1 to rows: row first + i starts at
  // rows + i * stride, and its floats 0 .. stride - 1 must be the row's samples followed by
  // +0.0. A row may be loaded more than once.
  virtual void Load(int first, int count, float* rows, int stride) = 0;
  // Takes the filtered picture rows first .. first + count - 1 from rows, laid out as in Load;
  // floats 0 .. width - 1 of each row are the row's filtered samples.
  virtual void Store(int first, int count, const float* rows, int stride) = 0;
};

// A block of floats from the FFT library's allocator, aligned as its plans need and given back
// through it. The library binding must outlive it. Move-only.
class FusedWorkspace {
 public:
  FusedWorkspace() = default;
  // floats floats from api's allocator; holds nothing (and converts to false) if they could not
  // be had.
  FusedWorkspace(const FftApi& api, std::size_t floats);
  ~FusedWorkspace();
  FusedWorkspace(FusedWorkspace&& other) noexcept;
  FusedWorkspace& operator=(FusedWorkspace&& other) noexcept;
  FusedWorkspace(const FusedWorkspace&) = delete;
  FusedWorkspace& operator=(const FusedWorkspace&) = delete;

  float* get() const { return floats_; }
  explicit operator bool() const { return floats_ != nullptr; }

 private:
  void (*free_)(void*) = nullptr;
  float* floats_ = nullptr;
};

// What a filter does to the spectrum of each column block, between the block's forward and
// inverse column transforms (or, for FusedTransform::Forward, after its forward ones).
class SpectrumBlocks {
 public:
  virtual ~SpectrumBlocks() = default;
  // The block of columns first .. first + columns - 1 of the half spectrum, all rows of it:
  // bin (r, first + i) at floats 2 * (r * binStride + i) and the next of bins, real part
  // first. A response arranged by ArrangeResponse holds this block's gains from
  // first * rows on, row after row, columns floats each. Columns at and past the half
  // spectrum's width are padding: what is left in them is never read back.
  virtual void Apply(int first, int columns, int rows, float* bins, int binStride) = 0;
};

class FusedTransform {
 public:
  // api must hold the fused entry points (HasFusedEntryPoints) and outlive this object.
  explicit FusedTransform(const FftApi& api) : api_(api) {}
  ~FusedTransform();
  FusedTransform(const FusedTransform&) = delete;
  FusedTransform& operator=(const FusedTransform&) = delete;

  // Floats per row of the buffer, and floats of a whole workspace, fftHeight such rows. A row
  // holds at least its half spectrum, 2 * (fftWidth / 2 + 1) floats, rounded up to an odd
  // number of 64-byte cache lines: then every row starts on a cache line, and the bins of one
  // column in successive rows fall in different sets of the caches rather than all in a few,
  // which a row length near a multiple of 4 KiB would do. The row is also a whole number of
  // column blocks, so that one plan serves every block; the bins past the half spectrum are
  // transformed with the others and never read back.
  static int Stride(int fftWidth, int fftHeight);
  // Rows per group of the row passes for pictures of pictureRows rows. Load is asked for the
  // rows of a group where the transform then runs, at workspace + first * Stride; when the
  // group divides pictureRows, each row is asked for once. Then rows written there before
  // Filter or Forward may stand in for their loading.
  static int RowGroup(int pictureRows);
  static std::size_t WorkspaceFloats(int fftWidth, int fftHeight) {
    return static_cast<std::size_t>(Stride(fftWidth, fftHeight)) *
           static_cast<std::size_t>(fftHeight);
  }

  // Makes, measuring, the plans for a fftWidth x fftHeight area with the picture in its first
  // pictureRows rows, on workspace (WorkspaceFloats floats from api's allocator), which it
  // overwrites. Plans under FftPlannerLock, as the destructor destroys them.
  // Returns false, keeping whatever plans it made for release, if a plan could not be made,
  // if the sizes are out of range (below 1, or pictureRows above fftHeight), or if it has
  // planned before.
  bool Plan(int fftWidth, int fftHeight, int pictureRows, float* workspace);

  // Writes to arranged (ArrangedFloats floats) the (fftWidth / 2 + 1) * fftHeight gains of
  // response, one per bin in the half spectrum's row-major order, in the order Filter reads
  // them: column block after column block, row after row within a block, 0 for the bins past
  // the half spectrum. Requires successful planning.
  void ArrangeResponse(const float* response, float* arranged) const;
  // The inverse of ArrangeResponse: the (fftWidth / 2 + 1) * fftHeight gains of arranged in the
  // half spectrum's row-major order, to response. Requires successful planning.
  void UnarrangeResponse(const float* arranged, float* response) const;
  std::size_t ArrangedFloats() const {
    return static_cast<std::size_t>(binStride_) * static_cast<std::size_t>(fftHeight_);
  }

  // Filters one picture through workspace (WorkspaceFloats floats from the library's
  // allocator, contents ignored): loads its rows from rows, multiplies each bin of the
  // unnormalised forward transform by its gain in arranged (a response arranged by
  // ArrangeResponse) with product, and stores the unnormalised inverse transform's picture rows
  // through rows. Requires successful planning. Safe to call from several threads at once on
  // different workspaces.
  void Filter(float* workspace, const float* arranged, velmo::SpectrumProduct product,
              PictureRows& rows) const;

  // Filter with blocks.Apply in place of the multiplication by a response: each column
  // block's bins of the unnormalised forward transform are handed to it, and what it leaves
  // there is transformed back. Safe on several threads at once as Filter is, when each call
  // has blocks of its own.
  void Filter(float* workspace, SpectrumBlocks& blocks, PictureRows& rows) const;

  // The forward half of Filter: loads the picture's rows and hands each column block's bins
  // of the unnormalised forward transform to blocks.Apply, then stops. Stores nothing; the
  // workspace is left holding what blocks left there.
  void Forward(float* workspace, SpectrumBlocks& blocks, PictureRows& rows) const;

  // The transforms of Filter alone, in the same order, without the rows' load and store, the
  // clearing of the zero rows and the multiplication: what Filter costs at the least.
  void Transforms(float* workspace) const;

  int fftWidth() const { return fftWidth_; }
  int fftHeight() const { return fftHeight_; }
  int pictureRows() const { return pictureRows_; }

  // Complex bins per row of the buffer and per column block, for a fftWidth x fftHeight area.
  static void Layout(int fftWidth, int fftHeight, int* binStride, int* columnBlock);

 private:

  // The row groups in order, all rowGroup_ rows long: calls each(first, fresh) for the group of
  // rows first .. first + rowGroup_ - 1, of which rows fresh .. are in no group before it (the
  // last group reaches back into the one before it when the rows do not divide evenly).
  template <class Each>
  void ForRowGroups(Each each) const;

  // Filter's passes, with step(first, bins) applied to the column block that starts at
  // half-spectrum column first, bins pointing at its bin in row 0; without the inverse
  // passes unless inverse.
  template <class Step>
  void Run(float* workspace, Step step, PictureRows& rows, bool inverse) const;
  void RunBlocks(float* workspace, SpectrumBlocks& blocks, PictureRows& rows, bool inverse) const;

  const FftApi& api_;
  int fftWidth_ = 0;
  int fftHeight_ = 0;
  int pictureRows_ = 0;
  int spectrumWidth_ = 0;
  int binStride_ = 0;  // complex bins per row of the buffer, Stride / 2
  int rowGroup_ = 0;
  int columnBlock_ = 0;
  // One plan each, made on the first group or block and run on all of them.
  RowColumnPlans plans_;
  bool planned_ = false;
};

}  // namespace velmo
