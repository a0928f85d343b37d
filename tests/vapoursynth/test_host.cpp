/*
 * Plays the VapourSynth core for tests: it implements maps, frames, nodes and plugin registration
 * behind the VSAPI table and records calls that break the rules. A loaded plugin registers its
 * functions through the plugin table; Invoke checks the arguments against the parsed signature and
 * runs the function, which can leave a node in the result map. GetFrame then drives that node's
 * callback and fetches the frames it asks for by recursion. Frames and nodes are reference
 * counted, and planes are shared until written. Misuse writes to the one live TestHost, while
 * process-wide counters of live objects show leaks.
 */
#include "tests/vapoursynth/test_host.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <thread>
#include <utility>

#include "core/platform/aligned_memory.h"
#include "core/platform/shared_library.h"

namespace velmo::vs {
namespace {

// Raised by constructors and lowered by destructors, whether or not a host exists. Each frame
// contains a map for its properties, so a live frame counts once here and once in g_liveMaps.
std::atomic<int> g_liveFrames{0};
std::atomic<int> g_liveNodes{0};
std::atomic<int> g_liveMaps{0};

// Guards both the pointer and the vector it points to, since callbacks may report from several
// threads.
std::mutex g_misuseLock;
std::vector<std::string>* g_misuses = nullptr;  // the live host's record

void Misuse(const std::string& what) {
  std::lock_guard<std::mutex> hold(g_misuseLock);
  // With no host to hold the record the report would be lost, so the process stops instead.
  if (g_misuses == nullptr) {
    std::fprintf(stderr, "test host misuse with no host alive: %s\n", what.c_str());
    std::abort();
  }
  g_misuses->push_back(what);
}

// The two fill values differ in every bit, so picture filling can never pass for a guard. A stray
// write of 0xA5 itself goes unnoticed.
constexpr uint8_t kGuardByte = 0xA5;
constexpr uint8_t kFreshByte = 0x5A;  // what a fresh plane's picture holds
constexpr ptrdiff_t kStrideAlign = 64;
constexpr ptrdiff_t kStrideSlack = 64;  // bytes past the aligned row, so a stride slip shows

// Map keys may start with an underscore (_FieldBased); function and argument names may not. The
// casts to unsigned char are needed because the <cctype> functions are undefined for negative
// values.
bool IsName(const std::string& s, bool underscoreFirst) {
  if (s.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(s[0]);
  if (!std::isalpha(first) && !(underscoreFirst && first == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
  });
}

}  // namespace

// One plane's storage: a guard row before and after the picture rows, and guard bytes past
// each row's picture up to the stride.
struct PlaneBuffer {
  PlaneBuffer(int w, int h, int bytesPerSample)
      : width(w), height(h), rowBytes(static_cast<ptrdiff_t>(w) * bytesPerSample) {
    // Rounds the row up to 64 bytes and adds 64 more: 100 bytes give 128 + 64 = 192, and 64 give
    // 64 + 64 = 128. Every row is thus followed by at least 64 guard bytes.
    stride = (rowBytes + kStrideAlign - 1) / kStrideAlign * kStrideAlign + kStrideSlack;
    size = static_cast<size_t>(stride) * (h + 2);  // a multiple of the alignment
    base = static_cast<uint8_t*>(AllocateAligned(kStrideAlign, size));
    // The whole block becomes guard first; the loop then overwrites just the picture part of each
    // row.
    std::memset(base, kGuardByte, size);
    for (int r = 0; r < h; ++r) std::memset(row(r), kFreshByte, rowBytes);
  }
  PlaneBuffer(const PlaneBuffer& o)
      : width(o.width), height(o.height), rowBytes(o.rowBytes), stride(o.stride), size(o.size),
        base(static_cast<uint8_t*>(AllocateAligned(kStrideAlign, o.size))) {
    // The guards are copied with the picture, so damage done before the copy still shows in it.
    std::memcpy(base, o.base, size);
  }
  // Each buffer owns its block and frees it once; a member-wise assignment would leave two owners.
  PlaneBuffer& operator=(const PlaneBuffer&) = delete;
  ~PlaneBuffer() { FreeAligned(base); }

  // The extra 1 skips the guard row in front, so row(-1) and row(height) are the two guard rows.
  uint8_t* row(int r) const { return base + stride * (r + 1); }
  bool GuardsIntact() const {
    for (int r = -1; r <= height; ++r) {
      const uint8_t* p = base + stride * (r + 1);
      // Guard rows are checked over their full stride, picture rows from the end of the picture
      // on.
      const ptrdiff_t from = (r < 0 || r == height) ? 0 : rowBytes;
      for (ptrdiff_t i = from; i < stride; ++i)
        if (p[i] != kGuardByte) return false;
    }
    return true;
  }

  int width;
  int height;
  ptrdiff_t rowBytes;
  ptrdiff_t stride = 0;
  size_t size = 0;
  uint8_t* base = nullptr;
};

// The values of one key: an array of one type. Holds one reference to each node and frame.
struct MapValue {
  // Says which of the vectors below is in use; the others stay empty.
  int type = ptUnset;
  std::vector<int64_t> ints;
  std::vector<double> floats;
  std::vector<std::pair<std::string, int>> data;  // bytes and type hint
  std::vector<VSNode*> nodes;
  std::vector<const VSFrame*> frames;

  MapValue() = default;
  explicit MapValue(int t) : type(t) {}
  MapValue(const MapValue& o);
  // Copies first and swaps after, so the new references are taken before the old ones are dropped.
  // Assigning a value to itself therefore cannot free its nodes or frames.
  MapValue& operator=(const MapValue& o) {
    MapValue copy(o);
    std::swap(type, copy.type);
    ints.swap(copy.ints);
    floats.swap(copy.floats);
    data.swap(copy.data);
    nodes.swap(copy.nodes);
    frames.swap(copy.frames);
    return *this;
  }
  ~MapValue();
  int size() const {
    switch (type) {
      case ptInt: return static_cast<int>(ints.size());
      case ptFloat: return static_cast<int>(floats.size());
      case ptData: return static_cast<int>(data.size());
      case ptVideoNode: case ptAudioNode: return static_cast<int>(nodes.size());
      case ptVideoFrame: case ptAudioFrame: return static_cast<int>(frames.size());
      // Types with no vector here, such as functions, count as empty.
      default: return 0;
    }
  }
};

struct VSMap {
  VSMap() { ++g_liveMaps; }
  // A copy is one more live map and has to be counted; assignment makes no new map, so the default
  // one below will do.
  VSMap(const VSMap& o) : entries(o.entries), error(o.error), failed(o.failed) { ++g_liveMaps; }
  VSMap& operator=(const VSMap&) = default;
  ~VSMap() { --g_liveMaps; }

  MapValue* Find(const char* key) {
    // A linear search, which keeps the entries in the order mapGetKey reports them.
    for (auto& e : entries)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  // The cast just reuses the search above, which changes nothing.
  const MapValue* Find(const char* key) const { return const_cast<VSMap*>(this)->Find(key); }

  std::vector<std::pair<std::string, MapValue>> entries;  // in insertion order
  std::string error;
  bool failed = false;
};

struct VSFrame {
  VSFrame() { ++g_liveFrames; }
  ~VSFrame() { --g_liveFrames; }
  // Starts at 1: the creator's reference, which it must free or hand on.
  std::atomic<int> refs{1};
  VSVideoFormat format{};
  int width = 0;
  int height = 0;
  // Several frames may point to one buffer; GetWritePtr separates them before a write. Entries
  // past format.numPlanes stay null.
  std::shared_ptr<PlaneBuffer> planes[3];
  VSMap props;
};

// Either a source clip or a filter: a null getFrame marks a source, whose pictures lie in frames;
// otherwise the callbacks make them.
struct VSNode {
  VSNode() { ++g_liveNodes; }
  ~VSNode() { --g_liveNodes; }
  std::atomic<int> refs{1};
  VSVideoInfo vi{};
  std::string name;
  // The node owns one reference to each and drops it in FreeNode.
  std::vector<const VSFrame*> frames;  // a source clip's frames
  VSFilterGetFrame getFrame = nullptr;  // a filter's callbacks
  VSFilterFree free = nullptr;
  int mode = fmParallel;
  void* instanceData = nullptr;
  std::vector<VSNode*> dependencies;  // the host's own references
  std::mutex callLock;                // for modes that take calls one at a time
};

// The one core of the process.
struct VSCore {
  int unused = 0;
};

// The state of one frame call on one node. RequestFrameFilter fills requests, GetFrame fetches
// them into ready and sets allReady, and GetFrameFilter reads from ready. Nodes are borrowed here,
// while each ready frame holds a reference that GetFrame releases.
struct VSFrameContext {
  std::vector<std::pair<VSNode*, int>> requests;
  std::vector<std::pair<std::pair<VSNode*, int>, const VSFrame*>> ready;
  bool allReady = false;
  std::string error;
  bool failed = false;
};

namespace {

// An argument string, parsed.
struct DeclaredArgument {
  std::string name;
  int type = ptUnset;
  bool array = false;
  bool optional = false;
  // Zero values are accepted; the parser allows this for arrays alone.
  bool empty = false;
};
struct ArgumentList {
  std::vector<DeclaredArgument> arguments;
  // Undeclared names are accepted too.
  bool any = false;
};

// An unknown name gives ptUnset, which the parser turns into an error.
int TypeFromName(const std::string& t) {
  static const std::pair<const char*, int> kTypes[] = {
      {"int", ptInt},          {"float", ptFloat},        {"data", ptData},
      {"vnode", ptVideoNode},  {"anode", ptAudioNode},    {"vframe", ptVideoFrame},
      {"aframe", ptAudioFrame}, {"func", ptFunction}};
  for (const auto& k : kTypes)
    if (t == k.first) return k.second;
  return ptUnset;
}

// Parses entries "name:type[:opt][:empty];" with an optional last entry "any". Returns "" or
// what is wrong.
std::string ParseArguments(const std::string& text, ArgumentList& list) {
  // "clip:vnode;x:int:opt;" gives two entries: a required node named clip and an optional integer
  // x. The semicolon at the end adds nothing, as empty entries are skipped.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    // The last entry may lack its semicolon; start then lands past the end and the loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    if (list.any) return "'any' must be the last entry";
    if (entry == "any") {
      list.any = true;
      continue;
    }
    std::vector<std::string> fields;
    size_t f = 0;
    // Splits at colons: "x:int[]:opt" becomes "x", "int[]" and "opt". The last field runs to the
    // entry's end.
    for (;;) {
      const size_t colon = entry.find(':', f);
      fields.push_back(entry.substr(f, colon == std::string::npos ? colon : colon - f));
      if (colon == std::string::npos) break;
      f = colon + 1;
    }
    if (fields.size() < 2) return "entry '" + entry + "' has no type";
    DeclaredArgument declared;
    declared.name = fields[0];
    if (!IsName(declared.name, false)) return "argument name '" + declared.name + "' is invalid";
    std::string type = fields[1];
    // "int[]" sets array and leaves "int" to look up.
    if (type.size() > 2 && type.compare(type.size() - 2, 2, "[]") == 0) {
      declared.array = true;
      type.resize(type.size() - 2);
    }
    declared.type = TypeFromName(type);
    if (declared.type == ptUnset)
      return "Argument '" + declared.name + "' has invalid type '" + fields[1] + "'.";
    for (size_t i = 2; i < fields.size(); ++i) {
      // Each modifier counts once, so "opt:opt" falls through to the error, as does "empty" on an
      // argument that is no array.
      if (fields[i] == "opt" && !declared.optional) {
        declared.optional = true;
      } else if (fields[i] == "empty" && !declared.empty && declared.array) {
        declared.empty = true;
      } else {
        return "argument '" + declared.name + "' has an invalid modifier '" + fields[i] + "'";
      }
    }
    for (const DeclaredArgument& other : list.arguments)
      if (other.name == declared.name) return "argument '" + declared.name + "' appears twice";
    list.arguments.push_back(declared);
  }
  return "";
}

}  // namespace

struct VSPlugin {
  struct Function {
    test::RegisteredFunction info;
    // Parsed once at registration, so that Invoke need not read the text again.
    ArgumentList arguments;
    VSPublicFunction create;
    void* data;
  };
  test::PluginRecord record;
  std::vector<Function> functions;
  // Counts refused calls too: RegisterFunction asks for at least one, ConfigPlugin allows no
  // second.
  int configCalls = 0;
  // True until the plugin's entry point has returned; after that, just a modifiable plugin may
  // register functions.
  bool loading = true;
  // Kept with the plugin because the registered functions are code in this library.
  SharedLibrary library;
};

namespace {

// --- reference counting -------------------------------------------------------------------

const VSFrame* VELMO_VS_CC AddFrameRef(const VSFrame* f) {
  // The interface hands out frames as const, yet the count must change; it is the one part changed
  // here.
  ++const_cast<VSFrame*>(f)->refs;
  return f;
}

void VELMO_VS_CC FreeFrame(const VSFrame* f) {
  if (f == nullptr) return;
  // The last release also drops the frame's shares of its planes and whatever its properties refer
  // to.
  if (--const_cast<VSFrame*>(f)->refs == 0) delete f;
}

VSNode* VELMO_VS_CC AddNodeRef(VSNode* node) {
  ++node->refs;
  return node;
}

// Declared early because FreeNode passes both to the filter's free callback.
const VSAPI* Api();
VSCore* Core();

void VELMO_VS_CC FreeNode(VSNode* node) {
  if (node == nullptr) return;
  if (--node->refs != 0) return;
  // The filter frees its instance data while the host still holds the dependencies, so the nodes
  // it was built on are alive during the callback.
  if (node->free != nullptr) node->free(node->instanceData, Core(), Api());
  // Releasing a dependency may free it in turn, so dropping the end of a chain can take down the
  // whole chain.
  for (VSNode* d : node->dependencies) FreeNode(d);
  for (const VSFrame* f : node->frames) FreeFrame(f);
  delete node;
}

}  // namespace

// The vectors copy bare pointers; the loops then take the reference that the destructor of this
// copy will give back.
MapValue::MapValue(const MapValue& o)
    : type(o.type), ints(o.ints), floats(o.floats), data(o.data), nodes(o.nodes),
      frames(o.frames) {
  for (VSNode* n : nodes) AddNodeRef(n);
  for (const VSFrame* f : frames) AddFrameRef(f);
}

MapValue::~MapValue() {
  for (VSNode* n : nodes) FreeNode(n);
  for (const VSFrame* f : frames) FreeFrame(f);
}

namespace {

// --- formats ------------------------------------------------------------------------------

bool FillFormat(VSVideoFormat* format, int colorFamily, int sampleType, int bits, int ssW,
                int ssH) {
  *format = VSVideoFormat{};
  // The format was zeroed just above, so every refusal leaves the undefined format behind and no
  // half-filled one.
  if (colorFamily < cfGray || colorFamily > cfYUV) return false;
  if (sampleType == stInteger) {
    // Integers may have any depth from 8 to 32 bits, floats 16 or 32.
    if (bits < 8 || bits > 32) return false;
  } else if (sampleType == stFloat) {
    if (bits != 16 && bits != 32) return false;
  } else {
    return false;
  }
  // Subsampling is given as shifts: 1 halves the size and 4, the largest, divides it by 16. Other
  // families than YUV must have 0 for both.
  if (ssW < 0 || ssW > 4 || ssH < 0 || ssH > 4) return false;
  if (colorFamily != cfYUV && (ssW != 0 || ssH != 0)) return false;
  *format = {colorFamily, sampleType, bits, bits <= 8 ? 1 : bits <= 16 ? 2 : 4, ssW, ssH,
             colorFamily == cfGray ? 1 : 3};
  return true;
}

bool IsValidFormat(const VSVideoFormat& f) {
  // Rebuilds the format from its free fields and compares all bytes, which also checks the derived
  // ones. A 10-bit format that claims 1 byte per sample fails, because the rebuilt one has 2.
  VSVideoFormat expected;
  return FillFormat(&expected, f.colorFamily, f.sampleType, f.bitsPerSample, f.subSamplingW,
                    f.subSamplingH) &&
         std::memcmp(&expected, &f, sizeof f) == 0;
}

// All zeros stands for a clip whose frames may differ in format.
bool IsUndefinedFormat(const VSVideoFormat& f) {
  const VSVideoFormat zero{};
  return std::memcmp(&zero, &f, sizeof f) == 0;
}

bool SameFormat(const VSVideoFormat& a, const VSVideoFormat& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

int VELMO_VS_CC QueryVideoFormat(VSVideoFormat* format, int colorFamily, int sampleType,
                                 int bits, int ssW, int ssH, VSCore*) {
  return FillFormat(format, colorFamily, sampleType, bits, ssW, ssH) ? 1 : 0;
}

uint32_t VELMO_VS_CC QueryVideoFormatID(int colorFamily, int sampleType, int bits, int ssW,
                                        int ssH, VSCore*) {
  VSVideoFormat f;
  // 0 doubles as the answer for an invalid format.
  if (!FillFormat(&f, colorFamily, sampleType, bits, ssW, ssH)) return 0;
  return MakeVideoFormatId(colorFamily, sampleType, bits, ssW, ssH);
}

int VELMO_VS_CC GetVideoFormatByID(VSVideoFormat* format, uint32_t id, VSCore*) {
  // The family is in the top 4 bits, then 4 for the sample type and 8 each for depth and the two
  // shifts. 0x300A0101 reads as family 3 (YUV), integer, 10 bits, shifts 1 and 1: 4:2:0.
  // FillFormat refuses what makes no format.
  return FillFormat(format, static_cast<int>(id >> 28), static_cast<int>((id >> 24) & 0xF),
                    static_cast<int>((id >> 16) & 0xFF), static_cast<int>((id >> 8) & 0xFF),
                    static_cast<int>(id & 0xFF))
             ? 1
             : 0;
}

int VELMO_VS_CC GetVideoFormatName(const VSVideoFormat* f, char* buffer) {
  // On 0 the buffer is left untouched; otherwise it must have room for 32 bytes.
  if (!IsValidFormat(*f)) return 0;
  const bool isFloat = f->sampleType == stFloat;
  const char* floatSuffix = f->bitsPerSample == 16 ? "H" : "S";
  if (f->colorFamily == cfGray) {
    if (isFloat)
      std::snprintf(buffer, 32, "Gray%s", floatSuffix);
    else
      std::snprintf(buffer, 32, "Gray%d", f->bitsPerSample);
  } else if (f->colorFamily == cfRGB) {
    if (isFloat)
      std::snprintf(buffer, 32, "RGB%s", floatSuffix);
    else
      std::snprintf(buffer, 32, "RGB%d", 3 * f->bitsPerSample);
  } else {
    // Indexed by horizontal, then vertical shift: [1][1] is 420, [2][0] is 411. Null marks pairs
    // without a usual name, which are spelled out, as in "ssw0ssh2".
    static const char* const kSubsampling[3][3] = {
        {"444", "440", nullptr}, {"422", "420", nullptr}, {"411", nullptr, "410"}};
    const char* ss = f->subSamplingW < 3 && f->subSamplingH < 3
                         ? kSubsampling[f->subSamplingW][f->subSamplingH]
                         : nullptr;
    char sub[16];
    if (ss == nullptr)
      std::snprintf(sub, sizeof sub, "ssw%dssh%d", f->subSamplingW, f->subSamplingH);
    if (isFloat)
      std::snprintf(buffer, 32, "YUV%sP%s", ss ? ss : sub, floatSuffix);
    else
      std::snprintf(buffer, 32, "YUV%sP%d", ss ? ss : sub, f->bitsPerSample);
  }
  return 1;
}

// --- maps ---------------------------------------------------------------------------------

VSMap* VELMO_VS_CC CreateMap() { return new VSMap; }
void VELMO_VS_CC FreeMap(VSMap* map) { delete map; }
void VELMO_VS_CC ClearMap(VSMap* map) {
  // Clears the error state as well, so a failed map can be used again.
  map->entries.clear();
  map->error.clear();
  map->failed = false;
}
void VELMO_VS_CC CopyMap(const VSMap* src, VSMap* dst) {
  // A key that dst already has is replaced whole, not appended to; its other keys stay. An error
  // in src is not carried over.
  for (const auto& e : src->entries) {
    if (MapValue* existing = dst->Find(e.first.c_str()))
      *existing = e.second;
    else
      dst->entries.push_back(e);
  }
}
void VELMO_VS_CC MapSetError(VSMap* map, const char* message) {
  // A failed map has no values. Lookup answers every read of it with peError.
  map->entries.clear();
  map->error = message ? message : "";
  map->failed = true;
}
const char* VELMO_VS_CC MapGetError(const VSMap* map) {
  // Null means no error; an error with no text is still an empty string.
  return map->failed ? map->error.c_str() : nullptr;
}
int VELMO_VS_CC MapNumKeys(const VSMap* map) { return static_cast<int>(map->entries.size()); }
const char* VELMO_VS_CC MapGetKey(const VSMap* map, int index) {
  if (index < 0 || index >= MapNumKeys(map)) {
    Misuse("mapGetKey: index out of range");
    return nullptr;
  }
  // The pointer is the map's own text and lasts no longer than the entry stays in place.
  return map->entries[index].first.c_str();
}
int VELMO_VS_CC MapDeleteKey(VSMap* map, const char* key) {
  for (auto it = map->entries.begin(); it != map->entries.end(); ++it) {
    if (it->first == key) {
      map->entries.erase(it);
      return 1;
    }
  }
  return 0;
}
int VELMO_VS_CC MapNumElements(const VSMap* map, const char* key) {
  const MapValue* v = map->Find(key);
  // -1 tells a missing key from one that exists with no values, which gives 0.
  return v ? v->size() : -1;
}
int VELMO_VS_CC MapGetType(const VSMap* map, const char* key) {
  const MapValue* v = map->Find(key);
  return v ? v->type : ptUnset;
}

// The value at key[index] of the wanted type, or null with the error written (or a misuse
// recorded when the caller gave no error pointer).
const MapValue* Lookup(const VSMap* map, const char* key, int index, int* error, int type,
                       const char* entry) {
  int code = peSuccess;
  const MapValue* v = nullptr;
  // The order decides which code is reported: a bad index on a key of another type gives peType,
  // and index 0 of an empty key gives peIndex.
  if (map->failed) {
    code = peError;
  } else if ((v = map->Find(key)) == nullptr) {
    code = peUnset;
  } else if (v->type != type) {
    code = peType;
  } else if (index < 0 || index >= v->size()) {
    code = peIndex;
  }
  // Written on success too, so a caller may reuse one variable without clearing it.
  if (error != nullptr) *error = code;
  if (code == peSuccess) return v;
  // A caller that passes no pointer claims the read cannot fail, so a failure is a mistake of the
  // plugin.
  if (error == nullptr)
    Misuse(std::string(entry) + ": reading key '" + key + "' failed with no error pointer");
  return nullptr;
}

// A failed read gives 0, which can also be a real value; the error code tells them apart.
int64_t VELMO_VS_CC MapGetInt(const VSMap* map, const char* key, int index, int* error) {
  const MapValue* v = Lookup(map, key, index, error, ptInt, "mapGetInt");
  return v ? v->ints[index] : 0;
}
int VELMO_VS_CC MapGetIntSaturated(const VSMap* map, const char* key, int index, int* error) {
  const MapValue* v = Lookup(map, key, index, error, ptInt, "mapGetIntSaturated");
  if (v == nullptr) return 0;
  // 3000000000 becomes 2147483647 instead of wrapping to a negative number.
  return static_cast<int>(std::clamp<int64_t>(v->ints[index], INT_MIN, INT_MAX));
}
const int64_t* VELMO_VS_CC MapGetIntArray(const VSMap* map, const char* key, int* error) {
  // Reads at index 0, so an array with no values fails with peIndex and gives null.
  const MapValue* v = Lookup(map, key, 0, error, ptInt, "mapGetIntArray");
  return v ? v->ints.data() : nullptr;
}
double VELMO_VS_CC MapGetFloat(const VSMap* map, const char* key, int index, int* error) {
  const MapValue* v = Lookup(map, key, index, error, ptFloat, "mapGetFloat");
  return v ? v->floats[index] : 0.0;
}
float VELMO_VS_CC MapGetFloatSaturated(const VSMap* map, const char* key, int index, int* error) {
  // Goes through mapGetFloat, so a misuse here is recorded under that name.
  return static_cast<float>(MapGetFloat(map, key, index, error));
}
const double* VELMO_VS_CC MapGetFloatArray(const VSMap* map, const char* key, int* error) {
  const MapValue* v = Lookup(map, key, 0, error, ptFloat, "mapGetFloatArray");
  return v ? v->floats.data() : nullptr;
}
const char* VELMO_VS_CC MapGetData(const VSMap* map, const char* key, int index, int* error) {
  const MapValue* v = Lookup(map, key, index, error, ptData, "mapGetData");
  // The map's own bytes, valid while the value stays. The string ends in a zero byte, but data
  // with zeros inside needs mapGetDataSize.
  return v ? v->data[index].first.c_str() : nullptr;
}
int VELMO_VS_CC MapGetDataSize(const VSMap* map, const char* key, int index, int* error) {
  const MapValue* v = Lookup(map, key, index, error, ptData, "mapGetDataSize");
  return v ? static_cast<int>(v->data[index].first.size()) : -1;
}
int VELMO_VS_CC MapGetDataTypeHint(const VSMap* map, const char* key, int index, int* error) {
  const MapValue* v = Lookup(map, key, index, error, ptData, "mapGetDataTypeHint");
  return v ? v->data[index].second : dtUnknown;
}
VSNode* VELMO_VS_CC MapGetNode(const VSMap* map, const char* key, int index, int* error) {
  const MapValue* v = Lookup(map, key, index, error, ptVideoNode, "mapGetNode");
  // The caller receives a reference of its own and must free it, even if the map goes first.
  return v ? AddNodeRef(v->nodes[index]) : nullptr;
}
const VSFrame* VELMO_VS_CC MapGetFrame(const VSMap* map, const char* key, int index,
                                       int* error) {
  const MapValue* v = Lookup(map, key, index, error, ptVideoFrame, "mapGetFrame");
  // As with nodes, the added reference belongs to the caller.
  return v ? AddFrameRef(v->frames[index]) : nullptr;
}

// The array to store one more value of type into, as replace or append asks; null when the
// key is invalid or holds another type.
MapValue* Slot(VSMap* map, const char* key, int type, int append) {
  if (append != maReplace && append != maAppend) {
    Misuse(std::string("invalid append mode for key '") + key + "'");
    return nullptr;
  }
  if (!IsName(key, true)) return nullptr;
  MapValue* v = map->Find(key);
  if (v == nullptr) {
    // Adding an entry may move the others, so the pointer returned by Slot must be used before the
    // next insertion.
    map->entries.emplace_back(key, MapValue(type));
    return &map->entries.back().second;
  }
  if (append == maReplace) {
    *v = MapValue(type);
    // Replacing drops every old value, whatever its type was, and releases the nodes and frames
    // among them.
    return v;
  }
  // Appending never changes the type: a float appended to an integer key fails.
  return v->type == type ? v : nullptr;
}

int VELMO_VS_CC MapSetInt(VSMap* map, const char* key, int64_t i, int append) {
  MapValue* v = Slot(map, key, ptInt, append);
  // The setters answer 1 for failure and 0 for success.
  if (v == nullptr) return 1;
  v->ints.push_back(i);
  return 0;
}
int VELMO_VS_CC MapSetIntArray(VSMap* map, const char* key, const int64_t* i, int size) {
  MapValue* v = Slot(map, key, ptInt, maReplace);
  if (v == nullptr || size < 0) return 1;
  v->ints.assign(i, i + size);
  return 0;
}
int VELMO_VS_CC MapSetFloat(VSMap* map, const char* key, double d, int append) {
  MapValue* v = Slot(map, key, ptFloat, append);
  if (v == nullptr) return 1;
  v->floats.push_back(d);
  return 0;
}
int VELMO_VS_CC MapSetFloatArray(VSMap* map, const char* key, const double* d, int size) {
  MapValue* v = Slot(map, key, ptFloat, maReplace);
  if (v == nullptr || size < 0) return 1;
  v->floats.assign(d, d + size);
  return 0;
}
int VELMO_VS_CC MapSetData(VSMap* map, const char* key, const char* data, int size, int type,
                           int append) {
  MapValue* v = Slot(map, key, ptData, append);
  if (v == nullptr) return 1;
  // A negative size means text that ends in a zero byte and is measured here; otherwise exactly
  // size bytes are taken, zeros included.
  v->data.emplace_back(size < 0 ? std::string(data) : std::string(data, size), type);
  return 0;
}
// Takes over the caller's reference whether or not it succeeds. That is why a failure frees the
// node: the caller no longer may.
int VELMO_VS_CC MapConsumeNode(VSMap* map, const char* key, VSNode* node, int append) {
  MapValue* v = Slot(map, key, ptVideoNode, append);
  if (v == nullptr) {
    FreeNode(node);
    return 1;
  }
  v->nodes.push_back(node);
  return 0;
}
int VELMO_VS_CC MapSetNode(VSMap* map, const char* key, VSNode* node, int append) {
  // The caller keeps its reference: a new one is made for the map, and mapConsumeNode frees that
  // one again if the key is refused.
  return MapConsumeNode(map, key, AddNodeRef(node), append);
}
int VELMO_VS_CC MapConsumeFrame(VSMap* map, const char* key, const VSFrame* f, int append) {
  MapValue* v = Slot(map, key, ptVideoFrame, append);
  if (v == nullptr) {
    // Ownership passes here on failure as well, as for nodes.
    FreeFrame(f);
    return 1;
  }
  v->frames.push_back(f);
  return 0;
}
int VELMO_VS_CC MapSetFrame(VSMap* map, const char* key, const VSFrame* f, int append) {
  return MapConsumeFrame(map, key, AddFrameRef(f), append);
}
int VELMO_VS_CC MapSetEmpty(VSMap* map, const char* key, int type) {
  // Creates a key that has a type but no values, which mapNumElements reports as 0; an existing
  // key is left alone.
  if (map->Find(key) != nullptr || !IsName(key, true)) return 1;
  map->entries.emplace_back(key, MapValue(type));
  return 0;
}

// --- frames -------------------------------------------------------------------------------

int PlaneWidth(const VSVideoFormat& f, int width, int plane) {
  // Planes after the first are shrunk by the shift: width 16 with shift 1 gives 8. The shift drops
  // remainders, so 7 gives 3.
  return plane == 0 ? width : width >> f.subSamplingW;
}
int PlaneHeight(const VSVideoFormat& f, int height, int plane) {
  return plane == 0 ? height : height >> f.subSamplingH;
}

const PlaneBuffer* PlaneOf(const VSFrame* f, int plane) {
  // Planes the format does not have give null, which the accessors below turn into 0 or a null
  // pointer.
  if (f == nullptr || plane < 0 || plane >= f->format.numPlanes) return nullptr;
  return f->planes[plane].get();
}

VSFrame* VELMO_VS_CC NewVideoFrame2(const VSVideoFormat* format, int width, int height,
                                    const VSFrame** planeSrc, const int* planes,
                                    const VSFrame* propSrc, VSCore*) {
  if (!IsValidFormat(*format) || width <= 0 || height <= 0) {
    Misuse("newVideoFrame: invalid format or size");
    return nullptr;
  }
  VSFrame* f = new VSFrame;
  f->format = *format;
  f->width = width;
  f->height = height;
  for (int p = 0; p < format->numPlanes; ++p) {
    const int w = PlaneWidth(*format, width, p);
    const int h = PlaneHeight(*format, height, p);
    // A plane with a source shares that frame's buffer and copies no bytes; a null entry asks for
    // a fresh plane.
    if (planeSrc != nullptr && planeSrc[p] != nullptr) {
      const VSFrame* src = planeSrc[p];
      const int sp = planes[p];
      const PlaneBuffer* shared = PlaneOf(src, sp);
      // Sharing needs the same size and bytes per sample. Taking chroma of 8x4 for a luma plane of
      // 16x8 is refused.
      if (shared != nullptr && shared->width == w && shared->height == h &&
          src->format.bytesPerSample == format->bytesPerSample) {
        f->planes[p] = src->planes[sp];
        continue;
      }
      Misuse("newVideoFrame2: plane " + std::to_string(p) + " cannot share plane " +
             std::to_string(sp) + " of its source frame");
    }
    // Also reached after a refused share, so the frame still gets all its planes. Fresh samples
    // hold the fill byte and not zero, which exposes output left unwritten.
    f->planes[p] = std::make_shared<PlaneBuffer>(w, h, format->bytesPerSample);
  }
  // The properties are copied, and with them a reference to each node or frame they hold, so later
  // changes to one frame do not reach the other.
  if (propSrc != nullptr) f->props = propSrc->props;
  return f;
}

VSFrame* VELMO_VS_CC NewVideoFrame(const VSVideoFormat* format, int width, int height,
                                   const VSFrame* propSrc, VSCore* core) {
  return NewVideoFrame2(format, width, height, nullptr, nullptr, propSrc, core);
}

VSFrame* VELMO_VS_CC CopyFrame(const VSFrame* src, VSCore* core) {
  // All three entries name src, but NewVideoFrame2 reads no more than numPlanes of them, so grey
  // frames work too. The copy shares every plane until one side is written.
  const VSFrame* sources[3] = {src, src, src};
  const int planes[3] = {0, 1, 2};
  return NewVideoFrame2(&src->format, src->width, src->height, sources, planes, src, core);
}

const VSMap* VELMO_VS_CC GetFramePropertiesRO(const VSFrame* f) { return &f->props; }
VSMap* VELMO_VS_CC GetFramePropertiesRW(VSFrame* f) { return &f->props; }

ptrdiff_t VELMO_VS_CC GetStride(const VSFrame* f, int plane) {
  const PlaneBuffer* p = PlaneOf(f, plane);
  return p ? p->stride : 0;
}
const uint8_t* VELMO_VS_CC GetReadPtr(const VSFrame* f, int plane) {
  const PlaneBuffer* p = PlaneOf(f, plane);
  // Points past the guard row to the first picture row.
  return p ? p->row(0) : nullptr;
}
uint8_t* VELMO_VS_CC GetWritePtr(VSFrame* f, int plane) {
  if (PlaneOf(f, plane) == nullptr) return nullptr;
  std::shared_ptr<PlaneBuffer>& p = f->planes[plane];
  // The frame's entry moves to the new buffer and the other holders keep the old. A pointer read
  // earlier from this frame still shows the old buffer, so it must be fetched again after this
  // call.
  if (p.use_count() > 1) p = std::make_shared<PlaneBuffer>(*p);  // shared: copied first
  return p->row(0);
}
const VSVideoFormat* VELMO_VS_CC GetVideoFrameFormat(const VSFrame* f) { return &f->format; }
int VELMO_VS_CC GetFrameType(const VSFrame*) { return mtVideo; }
int VELMO_VS_CC GetFrameWidth(const VSFrame* f, int plane) {
  const PlaneBuffer* p = PlaneOf(f, plane);
  // In samples of that plane, so subsampled chroma reports its smaller size.
  return p ? p->width : 0;
}
int VELMO_VS_CC GetFrameHeight(const VSFrame* f, int plane) {
  const PlaneBuffer* p = PlaneOf(f, plane);
  return p ? p->height : 0;
}

// --- nodes and filters --------------------------------------------------------------------

void VELMO_VS_CC FreeNodeEntry(VSNode* node) { FreeNode(node); }
int VELMO_VS_CC GetNodeType(VSNode*) { return mtVideo; }
// Points into the node, so it is valid while the caller holds a reference.
const VSVideoInfo* VELMO_VS_CC GetVideoInfo(VSNode* node) { return &node->vi; }

// Euclid's method: Gcd(50, 2) goes to Gcd(2, 0) and gives 2.
int64_t Gcd(int64_t a, int64_t b) { return b == 0 ? a : Gcd(b, a % b); }

bool IsValidVideoInfo(const VSVideoInfo& vi) {
  // An undefined format is allowed and means that the format may vary.
  if (!IsUndefinedFormat(vi.format) && !IsValidFormat(vi.format)) return false;
  if (vi.fpsNum < 0 || vi.fpsDen < 0) return false;
  // The rate must be in lowest terms: 25/1 passes, while 50/2 has the common divisor 2 and is
  // refused. With a zero on either side the check is skipped.
  if (vi.fpsNum != 0 && vi.fpsDen != 0 && Gcd(vi.fpsNum, vi.fpsDen) != 1) return false;
  if (vi.numFrames < 1) return false;
  // Width and height are either both zero, for a size that may vary, or both positive.
  return (vi.width == 0) == (vi.height == 0) && vi.width >= 0 && vi.height >= 0;
}

VSNode* VELMO_VS_CC CreateVideoFilter2(const char* name, const VSVideoInfo* vi,
                                       VSFilterGetFrame getFrame, VSFilterFree free,
                                       int filterMode, const VSFilterDependency* dependencies,
                                       int numDeps, void* instanceData, VSCore*) {
  // Nothing has been taken over yet, so on null the instance data is still the caller's and its
  // free callback is not run.
  if (!IsValidVideoInfo(*vi)) return nullptr;
  if (filterMode < fmParallel || filterMode > fmFrameState)
    Misuse(std::string("createVideoFilter: invalid filter mode for ") + name);
  VSNode* node = new VSNode;
  node->vi = *vi;
  node->name = name;
  node->getFrame = getFrame;
  node->free = free;
  node->mode = filterMode;
  node->instanceData = instanceData;
  for (int i = 0; i < numDeps; ++i) {
    if (dependencies[i].requestPattern < rpGeneral ||
        dependencies[i].requestPattern > rpStrictSpatial)
      Misuse(std::string("createVideoFilter: invalid request pattern for ") + name);
    // The host holds its own reference to each source, so the filter may release the ones it got
    // from the argument map.
    node->dependencies.push_back(AddNodeRef(dependencies[i].source));
  }
  return node;
}

void VELMO_VS_CC CreateVideoFilter(VSMap* out, const char* name, const VSVideoInfo* vi,
                                   VSFilterGetFrame getFrame, VSFilterFree free, int filterMode,
                                   const VSFilterDependency* dependencies, int numDeps,
                                   void* instanceData, VSCore* core) {
  VSNode* node = CreateVideoFilter2(name, vi, getFrame, free, filterMode, dependencies,
                                    numDeps, instanceData, core);
  // This variant returns nothing, so the refusal is reported through the output map.
  if (node == nullptr) {
    MapSetError(out, (std::string("The VSVideoInfo structure passed by ") + name +
                      " is invalid.")
                         .c_str());
    return;
  }
  // Hands the node's first reference to the map; freeing the map frees the node unless someone
  // else took a reference.
  MapConsumeNode(out, "clip", node, maAppend);
}

const VSFrame* VELMO_VS_CC GetFrameFilter(int n, VSNode* node, VSFrameContext* ctx) {
  if (!ctx->allReady) {
    Misuse("getFrameFilter outside the all-frames-ready call");
    return nullptr;
  }
  // The same clamping as in RequestFrameFilter, so the numbers match: for a clip of 10 frames, a
  // request for 12 is stored as 9 and found again as 9.
  n = std::min(n, node->vi.numFrames - 1);
  for (const auto& r : ctx->ready)
    if (r.first.first == node && r.first.second == n) return AddFrameRef(r.second);
  return nullptr;
}

void VELMO_VS_CC RequestFrameFilter(int n, VSNode* node, VSFrameContext* ctx) {
  if (n < 0) {
    Misuse("requestFrameFilter: negative frame number");
    return;
  }
  // The late request is still listed, but GetFrame fetches just once and will not deliver it.
  if (ctx->allReady) Misuse("requestFrameFilter after the frames were delivered");
  ctx->requests.emplace_back(node, std::min(n, node->vi.numFrames - 1));
}

void VELMO_VS_CC SetFilterError(const char* message, VSFrameContext* ctx) {
  if (ctx->failed) return;  // the first error wins
  ctx->failed = true;
  ctx->error = message ? message : "";
}

// --- plugins ------------------------------------------------------------------------------

int VELMO_VS_CC GetApiVersion() { return kApiVersion; }

int VELMO_VS_CC ConfigPlugin(const char* identifier, const char* pluginNamespace,
                             const char* name, int pluginVersion, int apiVersion, int flags,
                             VSPlugin* plugin) {
  // Counted before any check, so a first call that fails below still uses up the one allowed.
  if (++plugin->configCalls > 1) {
    Misuse("configPlugin called more than once");
    return 0;
  }
  // Just the pcModifiable bit may be set; other bits are recorded and the call goes on.
  if ((flags & ~pcModifiable) != 0) Misuse("configPlugin: invalid flags");
  if (pluginNamespace == nullptr || identifier == nullptr || name == nullptr) {
    Misuse("configPlugin: null identifier, namespace or name");
    return 0;
  }
  plugin->record.identifier = identifier;
  plugin->record.pluginNamespace = pluginNamespace;
  plugin->record.name = name;
  plugin->record.pluginVersion = pluginVersion;
  plugin->record.apiVersion = apiVersion;
  plugin->record.flags = flags;
  return 1;
}

int VELMO_VS_CC RegisterFunction(const char* name, const char* args, const char* returnType,
                                 VSPublicFunction create, void* data, VSPlugin* plugin) {
  // Every refusal is recorded and answers 0, so a plugin that ignores the result is still caught.
  auto fail = [&](const std::string& why) {
    Misuse(std::string("API MISUSE! registerFunction ") + (name ? name : "(null)") + ": " + why);
    return 0;
  };
  if (plugin->configCalls == 0) return fail("configPlugin has not been called");
  // During loading the flag does not matter; afterwards it must have been set in configPlugin.
  if (!plugin->loading && (plugin->record.flags & pcModifiable) == 0)
    return fail("the plugin is read-only");
  if (name == nullptr || !IsName(name, false)) return fail("invalid function name");
  for (const VSPlugin::Function& f : plugin->functions)
    if (f.info.name == name) return fail("duplicate function name");
  // The texts are copied, so the plugin's strings need not outlive this call. A null text becomes
  // an empty list.
  VSPlugin::Function f{{name, args ? args : "", returnType ? returnType : ""}, {}, create, data};
  std::string why = ParseArguments(f.info.arguments, f.arguments);
  if (!why.empty()) return fail(why);
  // The bare word "any" leaves the result open; other return types follow the grammar of the
  // arguments and are parsed to find mistakes.
  if (f.info.returnType != "any") {
    ArgumentList returned;
    why = ParseArguments(f.info.returnType, returned);
    if (!why.empty()) return fail("return type: " + why);
  }
  if (create == nullptr) return fail("no function");
  // Stored twice: here with the callback for Invoke, and in the record for tests to read.
  plugin->functions.push_back(f);
  plugin->record.functions.push_back(f.info);
  return 1;
}

// hardware_concurrency may answer 0 when it does not know, so at least one thread is reported.
void VELMO_VS_CC GetCoreInfo(VSCore*, VSCoreInfo* info) {
  *info = {"Velmo test host", 65, kApiVersion,
           static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), 1 << 30, 0};
}

void VELMO_VS_CC LogMessage(int type, const char* message, VSCore*) {
  // Lesser messages are dropped; critical and fatal ones go into the record, where a test that
  // expects no misuse will find them.
  if (type >= mtCritical) Misuse(std::string("log: ") + (message ? message : ""));
}

const VSPLUGINAPI kPluginApi = {GetApiVersion, ConfigPlugin, RegisterFunction};

VSAPI MakeApi() {
  // Starts as all null pointers, so an entry that is not assigned below stays null.
  VSAPI api{};
  api.createVideoFilter = CreateVideoFilter;
  api.createVideoFilter2 = CreateVideoFilter2;
  api.freeNode = FreeNodeEntry;
  api.addNodeRef = AddNodeRef;
  api.getNodeType = GetNodeType;
  api.getVideoInfo = GetVideoInfo;
  api.newVideoFrame = NewVideoFrame;
  api.newVideoFrame2 = NewVideoFrame2;
  api.freeFrame = FreeFrame;
  api.addFrameRef = AddFrameRef;
  api.copyFrame = CopyFrame;
  api.getFramePropertiesRO = GetFramePropertiesRO;
  api.getFramePropertiesRW = GetFramePropertiesRW;
  api.getStride = GetStride;
  api.getReadPtr = GetReadPtr;
  api.getWritePtr = GetWritePtr;
  api.getVideoFrameFormat = GetVideoFrameFormat;
  api.getFrameType = GetFrameType;
  api.getFrameWidth = GetFrameWidth;
  api.getFrameHeight = GetFrameHeight;
  api.getVideoFormatName = GetVideoFormatName;
  api.queryVideoFormat = QueryVideoFormat;
  api.queryVideoFormatID = QueryVideoFormatID;
  api.getVideoFormatByID = GetVideoFormatByID;
  api.getFrameFilter = GetFrameFilter;
  api.requestFrameFilter = RequestFrameFilter;
  api.setFilterError = SetFilterError;
  api.createMap = CreateMap;
  api.freeMap = FreeMap;
  api.clearMap = ClearMap;
  api.copyMap = CopyMap;
  api.mapSetError = MapSetError;
  api.mapGetError = MapGetError;
  api.mapNumKeys = MapNumKeys;
  api.mapGetKey = MapGetKey;
  api.mapDeleteKey = MapDeleteKey;
  api.mapNumElements = MapNumElements;
  api.mapGetType = MapGetType;
  api.mapSetEmpty = MapSetEmpty;
  api.mapGetInt = MapGetInt;
  api.mapGetIntSaturated = MapGetIntSaturated;
  api.mapGetIntArray = MapGetIntArray;
  api.mapSetInt = MapSetInt;
  api.mapSetIntArray = MapSetIntArray;
  api.mapGetFloat = MapGetFloat;
  api.mapGetFloatSaturated = MapGetFloatSaturated;
  api.mapGetFloatArray = MapGetFloatArray;
  api.mapSetFloat = MapSetFloat;
  api.mapSetFloatArray = MapSetFloatArray;
  api.mapGetData = MapGetData;
  api.mapGetDataSize = MapGetDataSize;
  api.mapGetDataTypeHint = MapGetDataTypeHint;
  api.mapSetData = MapSetData;
  api.mapGetNode = MapGetNode;
  api.mapSetNode = MapSetNode;
  api.mapConsumeNode = MapConsumeNode;
  api.mapGetFrame = MapGetFrame;
  api.mapSetFrame = MapSetFrame;
  api.mapConsumeFrame = MapConsumeFrame;
  api.registerFunction = RegisterFunction;
  api.getCoreInfo = GetCoreInfo;
  api.getAPIVersion = GetApiVersion;
  api.logMessage = LogMessage;
  return api;
}

// Filled while this file's statics are initialized, so initializers in other files must not call
// through it.
const VSAPI kApi = MakeApi();
const VSAPI* Api() { return &kApi; }
VSCore g_core;
VSCore* Core() { return &g_core; }

}  // namespace

namespace test {

struct TestHost::State {
  std::vector<std::string> misuses;
  // Plugins are held by pointer because a plugin keeps the address it got at loading; growing the
  // vector must not move the objects.
  std::vector<std::unique_ptr<VSPlugin>> plugins;
};

TestHost::TestHost() : state_(new State) {
  std::lock_guard<std::mutex> hold(g_misuseLock);
  // Misuse has a single place to write to, so a second host would take the record from the first.
  if (g_misuses != nullptr) {
    std::fprintf(stderr, "only one TestHost may exist at a time\n");
    std::abort();
  }
  g_misuses = &state_->misuses;
}

TestHost::~TestHost() {
  // The plugins go while the record is still attached, so what their unloading reports is kept and
  // does not abort. Nodes and maps made by them must be freed before, since a node's callbacks are
  // the plugin's code.
  state_->plugins.clear();
  std::lock_guard<std::mutex> hold(g_misuseLock);
  g_misuses = nullptr;
}

const VSAPI* TestHost::api() const { return Api(); }
VSCore* TestHost::core() const { return Core(); }

std::string TestHost::LoadPlugin(const std::string& path) {
  std::error_code failed;
  // Resolves links and relative parts, so that the record and the messages name the real file. If
  // that fails, the path is used as given.
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, failed);
  const std::string file = failed ? path : real.string();
  SharedLibrary library;
  if (!library.Load(file)) return "Failed to load " + file + ". Error given: " + library.failure();
  VSInitPlugin init;
  library.Find("VapourSynthPluginInit2", init);
  if (init == nullptr) return "No entry point found in " + file;
  auto plugin = std::make_unique<VSPlugin>();
  plugin->library = std::move(library);
  plugin->record.path = file;
  // The plugin calls back into ConfigPlugin and RegisterFunction from here. A refused function is
  // recorded as a misuse and does not by itself make the load fail.
  init(plugin.get(), &kPluginApi);
  // From now on RegisterFunction refuses a plugin that is not modifiable.
  plugin->loading = false;
  const PluginRecord& r = plugin->record;
  std::string error;
  // A bare major number is moved to the upper half: 4 becomes 0x40000, which is 4.0. A plugin that
  // asks for 0x40001, which is 4.1, is refused for its minor version.
  int version = r.apiVersion < 0x10000 ? r.apiVersion << 16 : r.apiVersion;
  if (plugin->configCalls == 0) {
    error = "Plugin " + file + " never called configPlugin";
  } else if (version >> 16 != 4 || (version & 0xFFFF) > 0) {
    error = "Core only supports API R4.0 but the loaded plugin requires API R" +
            std::to_string(version >> 16) + "." + std::to_string(version & 0xFFFF) +
            "; Filename: " + file + "; Name: " + r.name;
  } else {
    // Identifiers and namespaces must both be unique. The first clash decides the message, and
    // within one plugin the identifier is compared first.
    for (const auto& other : state_->plugins) {
      if (other->record.identifier == r.identifier) {
        error = "Plugin " + file + " already loaded (" + r.identifier + ") from " +
                other->record.path;
        break;
      }
      if (other->record.pluginNamespace == r.pluginNamespace) {
        error = "Plugin load of " + file + " failed, namespace " + r.pluginNamespace +
                " already populated by " + other->record.path;
        break;
      }
    }
  }
  // On an error the plugin is still owned by the local pointer and goes with it; the host keeps no
  // trace but the recorded misuses.
  if (!error.empty()) return error;
  state_->plugins.push_back(std::move(plugin));
  return "";
}

const PluginRecord* TestHost::FindPlugin(const std::string& pluginNamespace) const {
  for (const auto& p : state_->plugins)
    if (p->record.pluginNamespace == pluginNamespace) return &p->record;
  return nullptr;
}

VSMap* TestHost::Invoke(const std::string& pluginNamespace, const std::string& name,
                        const VSMap* args) {
  // The caller owns this map on every path and must free it; failures are told through its error,
  // never by null.
  VSMap* out = CreateMap();
  const VSPlugin::Function* function = nullptr;
  for (const auto& p : state_->plugins)
    if (p->record.pluginNamespace == pluginNamespace)
      for (const VSPlugin::Function& f : p->functions)
        if (f.info.name == name) function = &f;
  if (function == nullptr) {
    MapSetError(out, ("There is no function named " + name).c_str());
    return out;
  }
  const ArgumentList& list = function->arguments;
  std::string unknown;
  for (const auto& e : args->entries) {
    const bool declared = std::any_of(list.arguments.begin(), list.arguments.end(),
                                      [&](const DeclaredArgument& s) { return s.name == e.first; });
    // Collects every undeclared name before failing, so the message lists them all, as in "a, b".
    if (!declared && !list.any) unknown += (unknown.empty() ? "" : ", ") + e.first;
  }
  if (!unknown.empty()) {
    MapSetError(out, (name + ": no argument(s) named " + unknown).c_str());
    return out;
  }
  // Checks in declared order and stops at the first fault. For "x:int", a missing x, a float x and
  // two values for x each give their own message; an array without values passes just when it was
  // declared with "empty".
  for (const DeclaredArgument& declared : list.arguments) {
    const MapValue* v = args->Find(declared.name.c_str());
    std::string error;
    if (v == nullptr) {
      if (!declared.optional) error = "argument " + declared.name + " is required";
    } else if (v->type != declared.type) {
      error = "argument " + declared.name + " is not of the correct type";
    } else if (!declared.array && v->size() > 1) {
      error = "argument " + declared.name + " is not of array type but more than one value was "
              "supplied";
    } else if (v->size() == 0 && !declared.empty) {
      error = "argument " + declared.name + " does not accept empty arrays";
    }
    if (!error.empty()) {
      MapSetError(out, (name + ": " + error).c_str());
      return out;
    }
  }
  // The function reports by filling out with its result or an error. The arguments stay the
  // caller's, so a plugin that keeps a node takes its own reference.
  function->create(args, out, function->data, core(), Api());
  return out;
}

VSNode* TestHost::MakeSourceClip(const VSVideoInfo& vi, std::vector<const VSFrame*> frames) {
  VSNode* node = new VSNode;
  node->vi = vi;
  node->name = "Source";
  // Takes over one reference per frame; FreeNode releases them.
  node->frames = std::move(frames);
  // The count must match because GetFrame checks n against vi.numFrames and then indexes this
  // vector.
  if (static_cast<int>(node->frames.size()) != vi.numFrames)
    Misuse("MakeSourceClip: the frame count differs from the clip's");
  return node;
}

// Runs a node for one frame as the core would: a first call, the requested upstream frames by
// recursion, then a second call with them ready. The result holds either a frame, which the caller
// must free, or an error text.
FrameResult TestHost::GetFrame(VSNode* node, int n) {
  FrameResult result;
  if (n < 0 || n >= node->vi.numFrames) {
    result.error = "Invalid frame number " + std::to_string(n) + " requested, clip only has " +
                   std::to_string(node->vi.numFrames) + " frames";
    return result;
  }
  // Source clips have no callback: the stored frame is handed out with a new reference.
  if (node->getFrame == nullptr) {
    result.frame = AddFrameRef(node->frames[n]);
    return result;
  }
  std::unique_lock<std::mutex> serial(node->callLock, std::defer_lock);
  // Modes other than fmParallel take one frame at a time, and the lock stays held over both calls
  // and the upstream work between them. Dependencies exist before the nodes built on them, so the
  // recursion never comes back to a locked node.
  if (node->mode != fmParallel) serial.lock();
  VSFrameContext ctx;
  // Lives across both calls, so a filter can leave something here in the first and pick it up in
  // the second.
  void* frameData[4] = {nullptr, nullptr, nullptr, nullptr};
  const std::string who = node->name + " frame " + std::to_string(n);
  const VSFrame* f =
      node->getFrame(n, arInitial, node->instanceData, frameData, &ctx, core(), Api());
  // Null without an error means that the filter waits for its requests. A frame or an error ends
  // the work after the first call.
  if (f == nullptr && !ctx.failed) {
    // With nothing requested there is nothing to wait for, so the null is a mistake; the second
    // call is still made.
    if (ctx.requests.empty()) Misuse(who + ": null with neither requests nor an error");
    std::string upstream;
    bool upstreamFailed = false;
    for (const auto& request : ctx.requests) {
      // Fetched one after another in the order asked. A frame requested twice is made twice, and
      // each entry holds its own reference.
      FrameResult r = GetFrame(request.first, request.second);
      if (r.frame == nullptr) {
        upstream = r.error;
        upstreamFailed = true;
        // The first failure ends the fetching; frames already delivered stay in ready and are
        // released below.
        break;
      }
      ctx.ready.push_back({request, r.frame});
    }
    // Set before either kind of second call, since GetFrameFilter refuses to work without it.
    ctx.allReady = true;
    if (upstreamFailed) {
      // Gives the filter its chance to free what it kept in frameData. No frame may come back, and
      // one that does is recorded and freed so that it does not leak.
      f = node->getFrame(n, arError, node->instanceData, frameData, &ctx, core(), Api());
      if (f != nullptr) {
        Misuse(who + ": returned a frame after an upstream error");
        FreeFrame(f);
        f = nullptr;
      }
      ctx.failed = true;
      // The upstream message passes down unchanged and replaces whatever the filter set itself.
      ctx.error = upstream;
    } else {
      f = node->getFrame(n, arAllFramesReady, node->instanceData, frameData, &ctx, core(),
                         Api());
    }
    // Released after the callback, as the filter reads these frames during it. A filter that
    // returns a source frame does so with the reference GetFrameFilter gave it.
    for (const auto& r : ctx.ready) FreeFrame(r.second);
  } else if (f != nullptr && !ctx.requests.empty()) {
    Misuse(who + ": returned a frame while requests were outstanding");
  }
  // The frame wins: it is returned and the error text is not passed on, but the contradiction is
  // recorded.
  if (f != nullptr && ctx.failed) Misuse(who + ": returned a frame and set an error");
  if (f == nullptr && !ctx.failed) Misuse(who + ": returned null without an error");
  if (f != nullptr) {
    // Compared just when the clip fixes its format; the size check likewise skips clips whose
    // width is 0. A frame that differs is recorded and still returned.
    if (!IsUndefinedFormat(node->vi.format) && !SameFormat(f->format, node->vi.format))
      Misuse(who + ": the frame's format differs from the clip's");
    if (node->vi.width != 0 && (f->width != node->vi.width || f->height != node->vi.height))
      Misuse(who + ": the frame's size differs from the clip's");
    result.frame = f;
  } else {
    result.error = ctx.error;
  }
  return result;
}

std::vector<std::string> TestHost::Misuses() const {
  // Returns a copy made under the lock, so the caller can read it while other threads go on
  // reporting.
  std::lock_guard<std::mutex> hold(g_misuseLock);
  return state_->misuses;
}

// Meant to be compared before and after a piece of work: equal counts mean that nothing was
// leaked.
int TestHost::LiveFrames() { return g_liveFrames; }
int TestHost::LiveNodes() { return g_liveNodes; }
int TestHost::LiveMaps() { return g_liveMaps; }

bool TestHost::GuardsIntact(const VSFrame* f) {
  // Checks the planes the format has, as the remaining pointers are null. A buffer shared with
  // another frame also shows damage done through that frame.
  for (int p = 0; p < f->format.numPlanes; ++p)
    if (!f->planes[p]->GuardsIntact()) return false;
  return true;
}

}  // namespace test
}  // namespace velmo::vs
