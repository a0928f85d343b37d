#pragma once
// Opening the velmo tool's video inputs: the one place that knows every
// reader.

#include "cli/io/input.h"

#include <memory>
#include <string>

namespace velmo {

// What the user asked to read: -i FILE (or "-" for stdin, "testcard[:WxH[:FRAMES]]"),
// with --raw FORMAT:WxH[:FPS] when the input is raw video.
struct InputSpec {
  std::string path;
  std::string raw;  // empty unless --raw was given
};

// Opens the input: a y4m file is recognised by its magic; PNG by its
// signature; "testcard..." names the built-in card; raw needs request.raw; a
// path with a frame number in it ("frame%04d.png") that names no file is a
// PNG sequence (see OpenPngSequenceInput).
// Throws Error with a message naming the input on any failure.
std::unique_ptr<Input> OpenInput(const InputSpec& request);

}  // namespace velmo
