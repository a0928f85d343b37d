#pragma once
// The one interface through which every host adapter filters pictures: a filter that takes
// one whole channel of a picture of a size fixed at its construction and writes the filtered
// channel.

#include <cstddef>
#include <cstdint>

namespace velmo {

// How the samples of a channel are stored. UInt16 holds 9- to 16-bit samples in two bytes,
// little endian as the hosts store them in memory; Float32 holds one float per sample.
enum class SampleType { UInt8, UInt16, Float32 };

// A sample type and its depth in bits (8 for UInt8, 9..16 for UInt16, 32 for Float32).
struct SampleFormat {
  SampleType type;
  int bits;
};

// One channel of a picture, read-only: sample (r, c) begins at data + r * pitch + c * step
// bytes. step is the distance between the channel's samples of one row: 1 for an 8-bit plane,
// 2 for a 16-bit plane or for the luma of YUY2, 3 or 4 for packed 24- or 32-bit RGB, and so
// on. The bytes between samples belong to other channels.
struct ChannelRef {
  const uint8_t* data;
  std::ptrdiff_t pitch;
  int step;
};

// The writable twin of ChannelRef. exclusive: nothing else reads or writes the channel's rows
// while a call runs (no other channel of the same picture is filtered meanwhile); a filter
// may then read the other channels' bytes between a row's first and last sample and write
// them back unchanged, which lets it store packed samples in whole vectors.
struct MutableChannelRef {
  uint8_t* data;
  std::ptrdiff_t pitch;
  int step;
  bool exclusive = false;
};

// A filter of whole channels of width x height samples. It is immutable once constructed:
// Filter is const and may be called from any number of threads at once, on one instance.
class ChannelFilter {
 public:
  virtual ~ChannelFilter() = default;
  ChannelFilter(const ChannelFilter&) = delete;
  ChannelFilter& operator=(const ChannelFilter&) = delete;

  // Reads the width x height samples of source and writes as many filtered samples to
  // destination, both of the given sample format; changes no other byte of destination (not
  // the other channels' bytes between samples, nor a row's bytes past its last sample), and
  // writes none unless destination.exclusive.
  // source and destination must not overlap. Throws FilterError when the format is not one
  // this filter handles, or when it cannot get the working memory for the call.
  virtual void Filter(const ChannelRef& source, const MutableChannelRef& destination,
                      SampleFormat format) const = 0;

  // The channel size every call takes, in samples.
  int width() const { return width_; }
  int height() const { return height_; }

  // The filter of a YUV picture's chroma channels, of their size, when this filter restores
  // them too (the frame paths then plan them as filtered: PlanChannels); null when they are
  // copied. Owned by this filter.
  virtual const ChannelFilter* chromaFilter() const { return nullptr; }

 protected:
  ChannelFilter(int width, int height) : width_(width), height_(height) {}

 private:
  int width_;
  int height_;
};

}  // namespace velmo
