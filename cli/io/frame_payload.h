#pragma once
// Moving a frame's picture between a frame and a byte stream in the layout of
// raw video and YUV4MPEG2 frames: planes in storage order (Y, U, V, A; planar
// RGB G, B, R, A), rows top-down without padding, samples wider than a byte
// little-endian as in memory. Packed RGB frames are bottom-up in memory, so
// their rows are flipped on the way.

#include "cli/io/byte_reader.h"
#include "cli/io/byte_writer.h"
#include "cli/io/rgb_order.h"

#include <avisynth.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

// Reads the next picture of vi's format and size from reader into frame: a
// frame over the mapped file's own bytes where the reader maps the file and
// the picture lies as a frame's planes would (see BorrowFrame), else a new
// frame from env filled from the reader. Returns the bytes read: all of
// PictureBytes unless the input ended inside the picture.
int64_t ReadFramePayload(ByteReader& reader, IScriptEnvironment& env, const VideoInfo& vi,
                         PVideoFrame& frame, RgbOrder order = RgbOrder::Blue);

// Appends the picture of frame (of vi's format and size) to writer. Unless
// its samples are reordered, it is written out at once with whatever the
// writer had buffered, straight from the frame.
void WriteFramePayload(ByteWriter& writer, const VideoInfo& vi, const PVideoFrame& frame,
                       RgbOrder order = RgbOrder::Blue);

// Throws Error "NAME: frame N does not have the clip's size" unless the
// frame's planes have the rows and row sizes of vi's format and size.
void CheckFrameSize(const PVideoFrame& frame, const VideoInfo& vi, const std::string& name, int n);

}  // namespace velmo
