/*
 * Translates between the text header of a YUV4MPEG2 stream and the clip's properties, in both
 * directions. Parsing yields the size, rate, format and field order, plus a list of tags to keep;
 * Y4mTagsForResult adapts such a list when the picture size changes, and FormatY4mHeader merges it
 * with the properties of the clip being written. The table kChromaNames serves reading, writing
 * and the error text, so a format added there takes effect in all three.
 */
#include "cli/io/y4m_header.h"

#include "cli/io/picture_size.h"
#include "runtime/error.h"

#include <numeric>

namespace velmo {

namespace {

constexpr std::string_view kMagic = "YUV4MPEG2";

struct ChromaName {
  const char* value;
  PixelFormat format;
};

// The first entry of each format is the one written. Samples of more than 8
// bits are little-endian, two bytes each.
constexpr ChromaName kChromaNames[] = {
    {"420jpeg", PixelFormat::YUV420},    {"420mpeg2", PixelFormat::YUV420},
    {"420paldv", PixelFormat::YUV420},   {"420", PixelFormat::YUV420},
    {"422", PixelFormat::YUV422},        {"444", PixelFormat::YUV444},
    {"411", PixelFormat::YUV411},        {"mono", PixelFormat::Y8},
    {"420p10", PixelFormat::YUV420P10},  {"420p12", PixelFormat::YUV420P12},
    {"420p14", PixelFormat::YUV420P14},  {"420p16", PixelFormat::YUV420P16},
    {"422p10", PixelFormat::YUV422P10},  {"422p12", PixelFormat::YUV422P12},
    {"422p14", PixelFormat::YUV422P14},  {"422p16", PixelFormat::YUV422P16},
    {"444p10", PixelFormat::YUV444P10},  {"444p12", PixelFormat::YUV444P12},
    {"444p14", PixelFormat::YUV444P14},  {"444p16", PixelFormat::YUV444P16},
    {"mono10", PixelFormat::Y10},        {"mono12", PixelFormat::Y12},
    {"mono14", PixelFormat::Y14},        {"mono16", PixelFormat::Y16},
    {"444alpha", PixelFormat::YUVA444},
};

std::string ChromaNames() {
  std::string names;
  for (const ChromaName& c : kChromaNames) names += std::string(names.empty() ? "" : ", ") + c.value;
  return names;
}

// The first match wins, so the table's order decides what is written: YUV420 gives "420jpeg",
// never "420mpeg2". A format missing from the table gives nullptr, which is how Y4mCarries
// recognises one that cannot be written.
const char* DefaultChroma(PixelFormat format) {
  for (const ChromaName& c : kChromaNames) {
    if (c.format == format) return c.value;
  }
  return nullptr;
}

// A W or H value: digits with an optional '-', so that "-5" is reported as
// out of range rather than as not a number.
int64_t ParseSide(std::string_view value, const char* what, const std::string& name) {
  const bool negative = !value.empty() && value[0] == '-';
  const std::string_view digits = negative ? value.substr(1) : value;
  int64_t v = 0;
  // A side too large to parse is still a number, so a long run of digits gets the range message
  // below, while "12a", "-" and an empty value are reported as not a number. "-5" parses as 5 and
  // is returned as -5, for the size check in ParseY4mHeader to refuse.
  if (ParseDecimal(digits, kMaxPictureSide + 1, &v)) return negative ? -v : v;
  const bool allDigits =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (allDigits) {
    throw Error(name + ": YUV4MPEG2 header: " + what + " " + Printable(value) +
                " is out of range (1 to " + std::to_string(kMaxPictureSide) + ")");
  }
  throw Error(name + ": YUV4MPEG2 " + what + " '" + Printable(value) + "' is not a number");
}

// "n:d" with both terms of at most 31 bits.
bool ParseRatio(std::string_view value, int64_t* n, int64_t* d) {
  // Zero terms pass, as "0:0" is a valid aspect; callers that cannot use a zero test for it
  // themselves. When the second term fails, n may already have been written, so neither output
  // counts unless the result is true.
  const size_t colon = value.find(':');
  return colon != std::string_view::npos && ParseDecimal(value.substr(0, colon), 0x7fffffff, n) &&
         ParseDecimal(value.substr(colon + 1), 0x7fffffff, d);
}

bool IsAspect(std::string_view value) {
  int64_t n, d;
  return ParseRatio(value, &n, &d);
}

}  // namespace

// The match is exact, including case. format is left untouched when nothing matches, so callers
// must check the result before reading it.
bool Y4mChromaFormat(std::string_view value, PixelFormat* format) {
  for (const ChromaName& c : kChromaNames) {
    if (value == c.value) {
      *format = c.format;
      return true;
    }
  }
  return false;
}

bool Y4mCarries(PixelFormat format) { return DefaultChroma(format) != nullptr; }

Y4mHeader ParseY4mHeader(std::string_view line, const std::string& name) {
  // The magic must end the line or be followed by a space, so a longer word that merely begins
  // with it is refused.
  if (line.substr(0, kMagic.size()) != kMagic ||
      (line.size() > kMagic.size() && line[kMagic.size()] != ' ')) {
    throw Error(name + ": not a YUV4MPEG2 stream");
  }
  Y4mHeader header;
  int64_t width = -1;
  int64_t height = -1;
  std::string aspectTag;
  std::string chromaTag;
  std::string interlaceTag;
  std::vector<std::string> extraTags;
  size_t pos = kMagic.size();
  // pos rests on the space before the next tag. In "YUV4MPEG2 W720 H480" it starts at 9, end
  // becomes 14 and the tag is the four characters from 10, "W720". After the last tag find returns
  // npos, which min turns into the line's length; doubled or trailing spaces give empty tags,
  // which are skipped.
  while (pos < line.size()) {
    const size_t end = std::min(line.find(' ', pos + 1), line.size());
    const std::string_view tag = line.substr(pos + 1, end - pos - 1);
    pos = end;
    if (tag.empty()) continue;
    const std::string_view value = tag.substr(1);
    switch (tag[0]) {
      case 'W':
        width = ParseSide(value, "width", name);
        break;
      case 'H':
        height = ParseSide(value, "height", name);
        break;
      case 'F': {
        // Kept as written (not reduced), so that a copy of the stream says the same.
        int64_t n, d;
        if (!ParseRatio(value, &n, &d) || n == 0 || d == 0) {
          throw Error(name + ": YUV4MPEG2 frame rate 'F" + Printable(value) + "' is invalid");
        }
        header.rate = {static_cast<unsigned>(n), static_cast<unsigned>(d)};
        break;
      }
      case 'I':
        if (value == "p" || value == "?") {
          header.fieldOrder = FieldOrder::Unknown;
          // Unknown is not progressive: an output of the same clip says so too.
          interlaceTag = value == "?" ? std::string(tag) : std::string();
        } else if (value == "t") {
          header.fieldOrder = FieldOrder::TopFirst;
          interlaceTag.clear();
        } else if (value == "b") {
          header.fieldOrder = FieldOrder::BottomFirst;
          interlaceTag.clear();
        } else if (value == "m") {
          throw Error(name + ": YUV4MPEG2 interlacing Im (mixed) is not supported");
        } else {
          throw Error(name + ": YUV4MPEG2 interlacing 'I" + Printable(value) +
                      "' is unknown (p, t, b or ?)");
        }
        break;
      case 'A':
        if (!IsAspect(value)) {
          throw Error(name + ": YUV4MPEG2 pixel aspect 'A" + Printable(value) + "' is invalid");
        }
        aspectTag = tag;
        break;
      case 'C':
        if (!Y4mChromaFormat(value, &header.format)) {
          // The frame server has no format of 9-bit samples.
          const bool nineBits = value.size() > 2 && value.substr(value.size() - 2) == "p9";
          throw Error(name + ": YUV4MPEG2 colour space C" + Printable(value) +
                      " is not supported (use one of " + ChromaNames() + ")" +
                      (nineBits || value == "mono9"
                           ? "; 9-bit samples have no frame server format, so convert them to "
                             "10 bits (e.g. ffmpeg -pix_fmt yuv420p10le)"
                           : ""));
        }
        chromaTag = tag;
        break;
      case 'X':
        extraTags.emplace_back(tag);
        break;
      default:
        break;  // unknown tags carry nothing this tool uses
    }
  }
  if (width == -1) throw Error(name + ": YUV4MPEG2 header has no width (W)");
  if (height == -1) throw Error(name + ": YUV4MPEG2 header has no height (H)");
  // The size can be judged only after the loop: the limits depend on the format, and the C tag may
  // come after W and H. The casts to int below rely on this check.
  const std::string problem = PictureSizeProblem(header.format, width, height);
  if (!problem.empty()) throw Error(name + ": YUV4MPEG2 header: " + problem);
  header.width = static_cast<int>(width);
  header.height = static_cast<int>(height);
  if (!aspectTag.empty()) header.keptTags.push_back(aspectTag);
  if (!chromaTag.empty()) header.keptTags.push_back(chromaTag);
  if (!interlaceTag.empty()) header.keptTags.push_back(interlaceTag);
  for (std::string& tag : extraTags) header.keptTags.push_back(std::move(tag));
  return header;
}

std::string FormatY4mHeader(const VideoInfo& vi, const std::vector<std::string>& tags) {
  const PixelFormat format = FormatOf(vi);
  std::string aspect = "A0:0";
  // The format must be one Y4mCarries accepts, since a null name must not be added to a string.
  std::string chroma = std::string("C") + DefaultChroma(format);
  std::string extra;
  bool aspectSeen = false;
  bool chromaSeen = false;
  bool interlaceUnknown = false;
  for (const std::string& tag : tags) {
    // A tag with a space or line break would corrupt the header.
    if (tag.empty() || tag.find_first_of(" \n") != std::string::npos) continue;
    PixelFormat tagged;
    // The first well-formed aspect wins. A malformed one does not set the flag, so a later tag can
    // still supply it.
    if (tag[0] == 'A' && !aspectSeen && IsAspect(std::string_view(tag).substr(1))) {
      aspect = tag;
      aspectSeen = true;
    } else if (tag[0] == 'C' && !chromaSeen &&
               Y4mChromaFormat(std::string_view(tag).substr(1), &tagged)) {
      // A siting variant (420mpeg2, ...) stays when the clip kept its format.
      if (tagged == format) chroma = tag;
      // Set even when the formats differ, so later C tags are ignored. For a YUV420P10 clip a kept
      // "C420mpeg2" is passed over and "C420p10" is written.
      chromaSeen = true;
    } else if (tag == "I?") {
      interlaceUnknown = true;
    } else if (tag[0] == 'X') {
      extra += ' ' + tag;
    }
  }
  // Stays 'p' for a field-based clip, whose order is not consulted, and for an unknown order
  // unless the tags hold "I?".
  char interlace = 'p';
  if (!vi.IsFieldBased()) {
    const FieldOrder order = GetFieldOrder(vi);
    if (order == FieldOrder::TopFirst) interlace = 't';
    if (order == FieldOrder::BottomFirst) interlace = 'b';
    if (order == FieldOrder::Unknown && interlaceUnknown) interlace = '?';
  }
  // With no tags, a progressive 720x480 YUV420 clip at 25 fps gives "YUV4MPEG2 W720 H480 F25:1 Ip
  // A0:0 C420jpeg" and a line break.
  return "YUV4MPEG2 W" + std::to_string(vi.width) + " H" + std::to_string(vi.height) + " F" +
         std::to_string(vi.fps_numerator) + ":" + std::to_string(vi.fps_denominator) + " I" +
         interlace + " " + aspect + " " + chroma + extra + "\n";
}

std::vector<std::string> Y4mTagsForResult(const std::vector<std::string>& tags,
                                          const VideoInfo& in, const VideoInfo& out) {
  std::vector<std::string> result;
  for (const std::string& tag : tags) {
    int64_t n, d;
    // Only an aspect with two nonzero terms is rescaled, and only when a side changed. "A0:0"
    // states no ratio, so it passes through like the other tags; excluding zeros also keeps the
    // divisor below from being zero.
    const bool sameShape = in.width == out.width && in.height == out.height;
    if (sameShape || tag.empty() || tag[0] != 'A' ||
        !ParseRatio(std::string_view(tag).substr(1), &n, &d) || n == 0 || d == 0) {
      result.push_back(tag);
      continue;
    }
    // The picture's shape, width times aspect over height, stays: terms of
    // at most 31 bits times sides of at most 16 bits stay within 64 bits.
    n *= int64_t{in.width} * out.height;
    // From 720x480 to 1280x720, "A1:1" becomes 518400:614400, and dividing by the common 19200
    // gives "A27:32". Both pictures then have the shape 3:2.
    d *= int64_t{in.height} * out.width;
    const int64_t common = std::gcd(n, d);
    n /= common;
    d /= common;
    // ParseRatio takes terms of at most 31 bits, so a ratio that stays larger after reduction is
    // replaced by "A0:0" rather than written in a form it would refuse.
    const bool fits = n <= 0x7fffffff && d <= 0x7fffffff;
    result.push_back(fits ? "A" + std::to_string(n) + ":" + std::to_string(d) : "A0:0");
  }
  return result;
}

}  // namespace velmo
