#include "core/design/row_column_design.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/design/psf.h"
#include "core/design/response_design.h"
#include "core/platform/task_team.h"

namespace velmo {

namespace {

// The row groups first .. last - 1.
struct Groups {
  int first;
  int last;
};

// The groups holding any of rows firstRow .. lastRow - 1 (clipped to the transform).
Groups GroupsOfRows(const DesignTransform& transform, int firstRow, int lastRow) {
  const int group = transform.rowGroup();
  firstRow = std::max(0, firstRow);
  lastRow = std::min(transform.fftHeight(), lastRow);
  if (firstRow >= lastRow) return {0, 0};
  return {firstRow / group, (lastRow + group - 1) / group};
}

// Runs each(group) for every group of groups, spread over the area's threads.
template <class Each>
void ForGroups(const DesignArea& area, Groups groups, Each each) {
  RunTasks(groups.last - groups.first, area.threads,
           [&](int i) { each(groups.first + i); });
}

// The bins of row r, as floats.
float* RowBins(const DesignArea& area, int r) {
  return area.workspace + 2 * static_cast<std::ptrdiff_t>(area.transform.binStride()) * r;
}

// The columns of a block that lie in the half spectrum (the rest is padding).
int KnownColumns(const DesignTransform& transform, int block) {
  const int first = block * transform.columnBlock();
  return std::clamp(transform.spectrumWidth() - first, 0, transform.columnBlock());
}

// Clears the rows of the groups holding the blur, draws it there and transforms those rows:
// the row pass of the blur's forward transform. Returns the groups.
Groups DrawAndTransformRows(const DesignArea& area, const BlurShape& blur) {
  const DesignTransform& transform = area.transform;
  const PsfRows rows = RowsOfPsf(blur.x, blur.line, blur.y, transform.fftHeight());
  const Groups groups = GroupsOfRows(transform, rows.first, rows.last);
  const std::size_t groupFloats = 2 * static_cast<std::size_t>(transform.binStride()) *
                                  static_cast<std::size_t>(transform.rowGroup());
  ForGroups(area, groups, [&](int g) {
    std::fill_n(RowBins(area, g * transform.rowGroup()), groupFloats, 0.0f);
  });
  DrawPsf(blur.x, area.workspace, 2 * transform.binStride(), blur.line, blur.y,
          transform.fftWidth(), transform.fftHeight(), blur.spike);
  ForGroups(area, groups, [&](int g) { transform.ForwardRows(area.workspace, g); });
  return groups;
}

// The column pass of a forward transform whose row pass ran on held alone, for one block: the
// bins of the other rows, zero row spectra, are cleared first.
void ForwardColumnsOf(const DesignArea& area, Groups held, int block) {
  const DesignTransform& transform = area.transform;
  const int first = block * transform.columnBlock();
  const std::size_t bytes = 2 * sizeof(float) * static_cast<std::size_t>(transform.columnBlock());
  const int heldFirst = held.first * transform.rowGroup();
  const int heldLast = held.last * transform.rowGroup();
  for (int r = 0; r < transform.fftHeight(); ++r) {
    if (r == heldFirst) r = heldLast;
    if (r >= transform.fftHeight()) break;
    std::memset(RowBins(area, r) + 2 * first, 0, bytes);
  }
  transform.ForwardColumns(area.workspace, block);
}

// The forward transform's column pass, then the scaled magnitudes into the arranged response.
void MagnitudeResponse(const DesignArea& area, Groups held, float* arranged) {
  const DesignTransform& transform = area.transform;
  const int rows = transform.fftHeight();
  const int columns = transform.columnBlock();
  const float reciprocal = AreaReciprocal(transform.fftWidth(), rows);
  RunTasks(transform.columnBlocks(), area.threads, [&](int block) {
    ForwardColumnsOf(area, held, block);
    const int first = block * columns;
    const int known = KnownColumns(transform, block);
    float* gains = arranged + static_cast<std::ptrdiff_t>(first) * rows;
    for (int r = 0; r < rows; ++r, gains += columns) {
      float* const bins = RowBins(area, r) + 2 * first;
      SpectrumMagnitudes(bins, known);
      ScaleBins(bins, known, reciprocal, gains);
      std::fill(gains + known, gains + columns, 0.0f);
    }
  });
}

}  // namespace

void DesignBlurResponse(const DesignArea& area, const BlurShape& blur, float* arranged) {
  MagnitudeResponse(area, DrawAndTransformRows(area, blur), arranged);
}

void DesignRestoreResponse(const DesignArea& area, const BlurShape& blur, float wn, float scale,
                           int border, float* arranged) {
  const DesignTransform& transform = area.transform;
  const int rows = transform.fftHeight();
  const int columns = transform.columnBlock();
  const Groups drawn = DrawAndTransformRows(area, blur);

  // The blur's magnitudes, and the largest of each block (0 for a block of padding alone).
  std::vector<float> largest(static_cast<std::size_t>(transform.columnBlocks()), 0.0f);
  RunTasks(transform.columnBlocks(), area.threads, [&](int block) {
    ForwardColumnsOf(area, drawn, block);
    const int known = KnownColumns(transform, block);
    if (known == 0) return;
    float most = 0.0f;
    for (int r = 0; r < rows; ++r) {
      float* const bins = RowBins(area, r) + 2 * block * columns;
      SpectrumMagnitudes(bins, known);
      most = std::max(most, LargestMagnitude(bins, known));
    }
    largest[static_cast<std::size_t>(block)] = most;
  });

  // The regularised inverse, centred, and the inverse column pass; the padding's bins are
  // cleared so that they stay zero through the transforms.
  const Regularization regularization =
      RegularizationFor(*std::max_element(largest.begin(), largest.end()), wn, scale,
                        static_cast<std::ptrdiff_t>(transform.spectrumWidth()) * rows);
  // One row of gains for each block, made here: a task allocates nothing.
  std::vector<float> rowGains(static_cast<std::size_t>(transform.binStride()));
  RunTasks(transform.columnBlocks(), area.threads, [&](int block) {
    const int first = block * columns;
    const int known = KnownColumns(transform, block);
    float* const gains = rowGains.data() + first;
    for (int r = 0; r < rows; ++r) {
      float* const bins = RowBins(area, r) + 2 * first;
      InverseMagnitudes(bins, known, regularization, gains);
      CentreBins(gains, bins, r, first, known);
      std::fill(bins + 2 * known, bins + 2 * columns, 0.0f);
    }
    transform.InverseColumns(area.workspace, block);
  });

  // The kernel's rows within the taper's radius of the centre row: turned back, tapered and
  // transformed again. Every other row is tapered to zero.
  const Groups tapered = GroupsOfRows(transform, rows / 2 - border, rows / 2 + border + 1);
  ForGroups(area, tapered, [&](int g) {
    transform.InverseRows(area.workspace, g);
    TaperKernelRows(area.workspace, 2 * transform.binStride(), transform.fftWidth(), rows,
                    border, g * transform.rowGroup(), (g + 1) * transform.rowGroup());
    transform.ForwardRows(area.workspace, g);
  });
  MagnitudeResponse(area, tapered, arranged);
}

}  // namespace velmo
