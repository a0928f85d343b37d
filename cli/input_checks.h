#pragma once
// What a run checks of its input before anything is planned: that a file
// can hold a frame of the size it declares, and that a first frame comes.

#include "cli/io/input.h"
#include "cli/options.h"
#include "cli/shared_source.h"
#include "runtime/error.h"

#include <avisynth.h>

#include <string>

namespace velmo {

// The input's name in messages: its path, or "stdin" for "-".
std::string InputName(const std::string& path);

// Refuses a YUV4MPEG2 or raw file (options.input) too short to hold one
// frame of vi, before anything of that size is allocated or planned. (A PNG
// picture is compressed: its size says nothing.) Throws Error naming the
// input and the sizes.
void CheckInputHoldsAFrame(const Options& options, const VideoInfo& vi);

// The failure of a run whose input ended before the frame -e (or, without
// -e, -s) asks for: "velmo: the input ended before the end frame N (WRITTEN
// written)", written saying which frames went out ("no frame", "frames 0 to 4").
Error InputEndedEarly(const Options& options, const std::string& written);

// Reads the first source frame, so that an input without one fails before
// anything is planned. Throws Error when there is none (naming the frame
// asked for, when the run asks for one).
void ReadFirstFrame(const Options& options, const Input& input, SharedSource& source);

}  // namespace velmo
