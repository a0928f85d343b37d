#pragma once
// Our declaration of the VapourSynth plugin interface, API 4.0, as the host presents it on
// x86-64: the plugin table handed to the entry point, the main table (VSAPI) handed to every
// callback, the structs they exchange, the callback types, the enumerations and the format
// ids. Plain C types only; nothing here links against the host. tests/vapoursynth pins every
// size, offset and table index to the host's binary layout.

#include <cstddef>
#include <cstdint>

// The calling convention of every call and callback: the platform's default everywhere
// except 32-bit Windows.
#if defined(_WIN32) && !defined(_WIN64)
#define VELMO_VS_CC __stdcall
#else
#define VELMO_VS_CC
#endif

// What makes the module's entry point visible to the host's symbol lookup.
#if defined(_WIN32)
#define VELMO_VS_EXPORT __declspec(dllexport)
#else
#define VELMO_VS_EXPORT __attribute__((visibility("default")))
#endif

namespace velmo::vs {

// Version numbers: major in the high 16 bits, minor in the low 16 bits.
constexpr int MakeVersion(int major, int minor) { return (major << 16) | minor; }
// The API the module is written for, and the only one the oldest host it targets accepts.
constexpr int kApiVersion = MakeVersion(4, 0);

// Opaque host objects, handled only by pointer.
struct VSFrame;
struct VSNode;
struct VSCore;
struct VSPlugin;
struct VSPluginFunction;
struct VSFunction;
struct VSMap;
struct VSLogHandle;
struct VSFrameContext;
// Audio descriptions: a video filter never looks inside them.
struct VSAudioFormat;
struct VSAudioInfo;
struct VSAPI;

// Enumerations travel as plain int.
enum VSColorFamily : int { cfUndefined = 0, cfGray = 1, cfRGB = 2, cfYUV = 3 };
enum VSSampleType : int { stInteger = 0, stFloat = 1 };
enum VSFilterMode : int {
  fmParallel = 0,          // any number of calls at once, for any frames and reasons
  fmParallelRequests = 1,  // only the initial calls run at once
  fmUnordered = 2,         // one call at a time, frames interleaved
  fmFrameState = 3,        // one call at a time, one frame at a time
};
enum VSActivationReason : int { arInitial = 0, arAllFramesReady = 1, arError = -1 };
enum VSRequestPattern : int { rpGeneral = 0, rpNoFrameReuse = 1, rpStrictSpatial = 2 };
enum VSMapAppendMode : int { maReplace = 0, maAppend = 1 };
// What a map read reports through its int* error.
enum VSMapPropertyError : int {
  peSuccess = 0,
  peUnset = 1,  // no such key
  peType = 2,   // the key holds another type
  peError = 3,  // the map carries an error
  peIndex = 4,  // index out of range
};
enum VSPropertyType : int {
  ptUnset = 0,
  ptInt = 1,
  ptFloat = 2,
  ptData = 3,
  ptFunction = 4,
  ptVideoNode = 5,
  ptAudioNode = 6,
  ptVideoFrame = 7,
  ptAudioFrame = 8,
};
enum VSMediaType : int { mtVideo = 1, mtAudio = 2 };
enum VSMessageType : int {
  mtDebug = 0,
  mtInformation = 1,
  mtWarning = 2,
  mtCritical = 3,
  mtFatal = 4,  // the host terminates the process
};
enum VSDataTypeHint : int { dtUnknown = -1, dtBinary = 0, dtUtf8 = 1 };
enum VSPluginConfigFlags : int { pcModifiable = 1 };
enum VSCacheMode : int { cmAuto = -1, cmForceDisable = 0, cmForceEnable = 1 };

// A video format; all zero means undefined (a clip of variable format).
struct VSVideoFormat {
  int colorFamily;    // VSColorFamily
  int sampleType;     // VSSampleType
  int bitsPerSample;  // significant bits: 8-32 integer, 16 or 32 float
  int bytesPerSample; // storage: 1, 2 or 4
  int subSamplingW;   // log2 subsampling of planes 1 and 2; 0 for Gray and RGB
  int subSamplingH;
  int numPlanes;      // 1 Gray, 3 YUV and RGB, 0 undefined
};

// A clip's description; width and height both 0 mean variable size.
struct VSVideoInfo {
  VSVideoFormat format;
  int64_t fpsNum;
  int64_t fpsDen;
  int width;
  int height;
  int numFrames;
};

// One input clip of a filter and how the filter requests its frames.
struct VSFilterDependency {
  VSNode* source;
  int requestPattern;  // VSRequestPattern
};

struct VSCoreInfo {
  const char* versionString;
  int core;
  int api;
  int numThreads;
  int64_t maxFramebufferSize;
  int64_t usedFramebufferSize;
};

// A format id: (family << 28) | (sample type << 24) | (bits << 16) | (ssW << 8) | ssH.
constexpr uint32_t MakeVideoFormatId(int colorFamily, int sampleType, int bitsPerSample,
                                     int subSamplingW, int subSamplingH) {
  return (static_cast<uint32_t>(colorFamily) << 28) | (static_cast<uint32_t>(sampleType) << 24) |
         (static_cast<uint32_t>(bitsPerSample) << 16) |
         (static_cast<uint32_t>(subSamplingW) << 8) | static_cast<uint32_t>(subSamplingH);
}

enum VSPresetVideoFormat : uint32_t {
  pfNone = 0,
  pfGray8 = MakeVideoFormatId(cfGray, stInteger, 8, 0, 0),
  pfGray16 = MakeVideoFormatId(cfGray, stInteger, 16, 0, 0),
  pfGrayS = MakeVideoFormatId(cfGray, stFloat, 32, 0, 0),
  pfYUV410P8 = MakeVideoFormatId(cfYUV, stInteger, 8, 2, 2),
  pfYUV411P8 = MakeVideoFormatId(cfYUV, stInteger, 8, 2, 0),
  pfYUV420P8 = MakeVideoFormatId(cfYUV, stInteger, 8, 1, 1),
  pfYUV422P8 = MakeVideoFormatId(cfYUV, stInteger, 8, 1, 0),
  pfYUV440P8 = MakeVideoFormatId(cfYUV, stInteger, 8, 0, 1),
  pfYUV444P8 = MakeVideoFormatId(cfYUV, stInteger, 8, 0, 0),
  pfYUV420P10 = MakeVideoFormatId(cfYUV, stInteger, 10, 1, 1),
  pfYUV420P16 = MakeVideoFormatId(cfYUV, stInteger, 16, 1, 1),
  pfYUV444P16 = MakeVideoFormatId(cfYUV, stInteger, 16, 0, 0),
  pfYUV444PS = MakeVideoFormatId(cfYUV, stFloat, 32, 0, 0),
  pfRGB24 = MakeVideoFormatId(cfRGB, stInteger, 8, 0, 0),
  pfRGB48 = MakeVideoFormatId(cfRGB, stInteger, 16, 0, 0),
  pfRGBS = MakeVideoFormatId(cfRGB, stFloat, 32, 0, 0),
};

// Callbacks the module hands to the host.
// A script function: reads its arguments from in, writes its results (or an error) to out.
typedef void(VELMO_VS_CC* VSPublicFunction)(const VSMap* in, VSMap* out, void* userData,
                                             VSCore* core, const VSAPI* vsapi);
// Produces output frame n; activationReason is a VSActivationReason; frameData points to four
// pointer slots kept across the calls for one output frame.
typedef const VSFrame*(VELMO_VS_CC* VSFilterGetFrame)(int n, int activationReason,
                                                       void* instanceData, void** frameData,
                                                       VSFrameContext* frameCtx, VSCore* core,
                                                       const VSAPI* vsapi);
// Releases a filter's instance data once the last reference to its node is gone.
typedef void(VELMO_VS_CC* VSFilterFree)(void* instanceData, VSCore* core,
                                         const VSAPI* vsapi);
typedef void(VELMO_VS_CC* VSFreeFunctionData)(void* userData);
typedef void(VELMO_VS_CC* VSFrameDoneCallback)(void* userData, const VSFrame* f, int n,
                                                VSNode* node, const char* errorMsg);
typedef void(VELMO_VS_CC* VSLogHandler)(int msgType, const char* msg, void* userData);
typedef void(VELMO_VS_CC* VSLogHandlerFree)(void* userData);

// The table handed to the entry point, only for registering the plugin.
struct VSPLUGINAPI {
  int(VELMO_VS_CC* getAPIVersion)();
  // identifier, namespace, full name, plugin version, API version, flags, plugin; must be
  // called exactly once.
  int(VELMO_VS_CC* configPlugin)(const char* identifier, const char* pluginNamespace,
                                 const char* name, int pluginVersion, int apiVersion, int flags,
                                 VSPlugin* plugin);
  // Registers a script function; returns 0 (and loads on without it) on a bad name or string.
  int(VELMO_VS_CC* registerFunction)(const char* name, const char* args, const char* returnType,
                                     VSPublicFunction argsFunc, void* functionData,
                                     VSPlugin* plugin);
};

// The main table, in the host's order; entry k at byte offset 8 k. Objects obtained through
// it (nodes, frames, maps) are the caller's to free once each.
struct VSAPI {
  // Filters
  void(VELMO_VS_CC* createVideoFilter)(VSMap* out, const char* name, const VSVideoInfo* vi,
                                       VSFilterGetFrame getFrame, VSFilterFree free,
                                       int filterMode, const VSFilterDependency* dependencies,
                                       int numDeps, void* instanceData, VSCore* core);
  VSNode*(VELMO_VS_CC* createVideoFilter2)(const char* name, const VSVideoInfo* vi,
                                           VSFilterGetFrame getFrame, VSFilterFree free,
                                           int filterMode, const VSFilterDependency* dependencies,
                                           int numDeps, void* instanceData, VSCore* core);
  void(VELMO_VS_CC* createAudioFilter)(VSMap* out, const char* name, const VSAudioInfo* ai,
                                       VSFilterGetFrame getFrame, VSFilterFree free,
                                       int filterMode, const VSFilterDependency* dependencies,
                                       int numDeps, void* instanceData, VSCore* core);
  VSNode*(VELMO_VS_CC* createAudioFilter2)(const char* name, const VSAudioInfo* ai,
                                           VSFilterGetFrame getFrame, VSFilterFree free,
                                           int filterMode, const VSFilterDependency* dependencies,
                                           int numDeps, void* instanceData, VSCore* core);
  int(VELMO_VS_CC* setLinearFilter)(VSNode* node);
  void(VELMO_VS_CC* setCacheMode)(VSNode* node, int mode);
  void(VELMO_VS_CC* setCacheOptions)(VSNode* node, int fixedSize, int maxSize, int maxHistorySize);
  void(VELMO_VS_CC* freeNode)(VSNode* node);
  VSNode*(VELMO_VS_CC* addNodeRef)(VSNode* node);
  int(VELMO_VS_CC* getNodeType)(VSNode* node);
  const VSVideoInfo*(VELMO_VS_CC* getVideoInfo)(VSNode* node);
  const VSAudioInfo*(VELMO_VS_CC* getAudioInfo)(VSNode* node);

  // Frames
  VSFrame*(VELMO_VS_CC* newVideoFrame)(const VSVideoFormat* format, int width, int height,
                                       const VSFrame* propSrc, VSCore* core);
  // planeSrc[i] null: plane i fresh (uninitialised); otherwise plane i shares plane planes[i]
  // of that frame. propSrc's properties are copied (null: none).
  VSFrame*(VELMO_VS_CC* newVideoFrame2)(const VSVideoFormat* format, int width, int height,
                                        const VSFrame** planeSrc, const int* planes,
                                        const VSFrame* propSrc, VSCore* core);
  VSFrame*(VELMO_VS_CC* newAudioFrame)(const VSAudioFormat* format, int numSamples,
                                       const VSFrame* propSrc, VSCore* core);
  VSFrame*(VELMO_VS_CC* newAudioFrame2)(const VSAudioFormat* format, int numSamples,
                                        const VSFrame** channelSrc, const int* channels,
                                        const VSFrame* propSrc, VSCore* core);
  void(VELMO_VS_CC* freeFrame)(const VSFrame* f);
  const VSFrame*(VELMO_VS_CC* addFrameRef)(const VSFrame* f);
  VSFrame*(VELMO_VS_CC* copyFrame)(const VSFrame* f, VSCore* core);
  const VSMap*(VELMO_VS_CC* getFramePropertiesRO)(const VSFrame* f);
  VSMap*(VELMO_VS_CC* getFramePropertiesRW)(VSFrame* f);
  ptrdiff_t(VELMO_VS_CC* getStride)(const VSFrame* f, int plane);
  const uint8_t*(VELMO_VS_CC* getReadPtr)(const VSFrame* f, int plane);
  uint8_t*(VELMO_VS_CC* getWritePtr)(VSFrame* f, int plane);
  const VSVideoFormat*(VELMO_VS_CC* getVideoFrameFormat)(const VSFrame* f);
  const VSAudioFormat*(VELMO_VS_CC* getAudioFrameFormat)(const VSFrame* f);
  int(VELMO_VS_CC* getFrameType)(const VSFrame* f);
  int(VELMO_VS_CC* getFrameWidth)(const VSFrame* f, int plane);
  int(VELMO_VS_CC* getFrameHeight)(const VSFrame* f, int plane);
  int(VELMO_VS_CC* getFrameLength)(const VSFrame* f);

  // Formats
  // Writes the format's name into buffer (at least 32 bytes); non-zero on success.
  int(VELMO_VS_CC* getVideoFormatName)(const VSVideoFormat* format, char* buffer);
  int(VELMO_VS_CC* getAudioFormatName)(const VSAudioFormat* format, char* buffer);
  int(VELMO_VS_CC* queryVideoFormat)(VSVideoFormat* format, int colorFamily, int sampleType,
                                     int bitsPerSample, int subSamplingW, int subSamplingH,
                                     VSCore* core);
  int(VELMO_VS_CC* queryAudioFormat)(VSAudioFormat* format, int sampleType, int bitsPerSample,
                                     uint64_t channelLayout, VSCore* core);
  uint32_t(VELMO_VS_CC* queryVideoFormatID)(int colorFamily, int sampleType, int bitsPerSample,
                                            int subSamplingW, int subSamplingH, VSCore* core);
  int(VELMO_VS_CC* getVideoFormatByID)(VSVideoFormat* format, uint32_t id, VSCore* core);

  // Frame requests
  const VSFrame*(VELMO_VS_CC* getFrame)(int n, VSNode* node, char* errorMsg, int bufSize);
  void(VELMO_VS_CC* getFrameAsync)(int n, VSNode* node, VSFrameDoneCallback callback,
                                   void* userData);
  // Inside getframe with reason all frames ready: a new reference to a requested frame.
  const VSFrame*(VELMO_VS_CC* getFrameFilter)(int n, VSNode* node, VSFrameContext* frameCtx);
  void(VELMO_VS_CC* requestFrameFilter)(int n, VSNode* node, VSFrameContext* frameCtx);
  void(VELMO_VS_CC* releaseFrameEarly)(VSNode* node, int n, VSFrameContext* frameCtx);
  void(VELMO_VS_CC* cacheFrame)(const VSFrame* frame, int n, VSFrameContext* frameCtx);
  void(VELMO_VS_CC* setFilterError)(const char* errorMessage, VSFrameContext* frameCtx);

  // Functions
  VSFunction*(VELMO_VS_CC* createFunction)(VSPublicFunction func, void* userData,
                                           VSFreeFunctionData free, VSCore* core);
  void(VELMO_VS_CC* freeFunction)(VSFunction* f);
  VSFunction*(VELMO_VS_CC* addFunctionRef)(VSFunction* f);
  void(VELMO_VS_CC* callFunction)(VSFunction* func, const VSMap* in, VSMap* out);

  // Maps
  VSMap*(VELMO_VS_CC* createMap)();
  void(VELMO_VS_CC* freeMap)(VSMap* map);
  void(VELMO_VS_CC* clearMap)(VSMap* map);
  void(VELMO_VS_CC* copyMap)(const VSMap* src, VSMap* dst);
  // Empties the map and marks it failed with this message.
  void(VELMO_VS_CC* mapSetError)(VSMap* map, const char* errorMessage);
  const char*(VELMO_VS_CC* mapGetError)(const VSMap* map);
  int(VELMO_VS_CC* mapNumKeys)(const VSMap* map);
  const char*(VELMO_VS_CC* mapGetKey)(const VSMap* map, int index);
  int(VELMO_VS_CC* mapDeleteKey)(VSMap* map, const char* key);
  int(VELMO_VS_CC* mapNumElements)(const VSMap* map, const char* key);
  int(VELMO_VS_CC* mapGetType)(const VSMap* map, const char* key);
  int(VELMO_VS_CC* mapSetEmpty)(VSMap* map, const char* key, int type);

  // Map values. A read with a null error pointer is fatal when it fails; with one, it writes
  // a VSMapPropertyError and returns 0 (null). Sets return 0 on success.
  int64_t(VELMO_VS_CC* mapGetInt)(const VSMap* map, const char* key, int index, int* error);
  int(VELMO_VS_CC* mapGetIntSaturated)(const VSMap* map, const char* key, int index, int* error);
  const int64_t*(VELMO_VS_CC* mapGetIntArray)(const VSMap* map, const char* key, int* error);
  int(VELMO_VS_CC* mapSetInt)(VSMap* map, const char* key, int64_t i, int append);
  int(VELMO_VS_CC* mapSetIntArray)(VSMap* map, const char* key, const int64_t* i, int size);
  double(VELMO_VS_CC* mapGetFloat)(const VSMap* map, const char* key, int index, int* error);
  float(VELMO_VS_CC* mapGetFloatSaturated)(const VSMap* map, const char* key, int index,
                                           int* error);
  const double*(VELMO_VS_CC* mapGetFloatArray)(const VSMap* map, const char* key, int* error);
  int(VELMO_VS_CC* mapSetFloat)(VSMap* map, const char* key, double d, int append);
  int(VELMO_VS_CC* mapSetFloatArray)(VSMap* map, const char* key, const double* d, int size);
  const char*(VELMO_VS_CC* mapGetData)(const VSMap* map, const char* key, int index, int* error);
  int(VELMO_VS_CC* mapGetDataSize)(const VSMap* map, const char* key, int index, int* error);
  int(VELMO_VS_CC* mapGetDataTypeHint)(const VSMap* map, const char* key, int index, int* error);
  // size < 0: data is NUL-terminated.
  int(VELMO_VS_CC* mapSetData)(VSMap* map, const char* key, const char* data, int size, int type,
                               int append);
  // A new reference, the caller's to free.
  VSNode*(VELMO_VS_CC* mapGetNode)(const VSMap* map, const char* key, int index, int* error);
  int(VELMO_VS_CC* mapSetNode)(VSMap* map, const char* key, VSNode* node, int append);
  int(VELMO_VS_CC* mapConsumeNode)(VSMap* map, const char* key, VSNode* node, int append);
  const VSFrame*(VELMO_VS_CC* mapGetFrame)(const VSMap* map, const char* key, int index,
                                           int* error);
  int(VELMO_VS_CC* mapSetFrame)(VSMap* map, const char* key, const VSFrame* f, int append);
  int(VELMO_VS_CC* mapConsumeFrame)(VSMap* map, const char* key, const VSFrame* f, int append);
  VSFunction*(VELMO_VS_CC* mapGetFunction)(const VSMap* map, const char* key, int index,
                                           int* error);
  int(VELMO_VS_CC* mapSetFunction)(VSMap* map, const char* key, VSFunction* func, int append);
  int(VELMO_VS_CC* mapConsumeFunction)(VSMap* map, const char* key, VSFunction* func,
                                       int append);

  // Plugins
  int(VELMO_VS_CC* registerFunction)(const char* name, const char* args, const char* returnType,
                                     VSPublicFunction argsFunc, void* functionData,
                                     VSPlugin* plugin);
  VSPlugin*(VELMO_VS_CC* getPluginByID)(const char* identifier, VSCore* core);
  VSPlugin*(VELMO_VS_CC* getPluginByNamespace)(const char* ns, VSCore* core);
  VSPlugin*(VELMO_VS_CC* getNextPlugin)(VSPlugin* plugin, VSCore* core);
  const char*(VELMO_VS_CC* getPluginName)(VSPlugin* plugin);
  const char*(VELMO_VS_CC* getPluginID)(VSPlugin* plugin);
  const char*(VELMO_VS_CC* getPluginNamespace)(VSPlugin* plugin);
  VSPluginFunction*(VELMO_VS_CC* getNextPluginFunction)(VSPluginFunction* func, VSPlugin* plugin);
  VSPluginFunction*(VELMO_VS_CC* getPluginFunctionByName)(const char* name, VSPlugin* plugin);
  const char*(VELMO_VS_CC* getPluginFunctionName)(VSPluginFunction* func);
  const char*(VELMO_VS_CC* getPluginFunctionArguments)(VSPluginFunction* func);
  const char*(VELMO_VS_CC* getPluginFunctionReturnType)(VSPluginFunction* func);
  const char*(VELMO_VS_CC* getPluginPath)(const VSPlugin* plugin);
  int(VELMO_VS_CC* getPluginVersion)(const VSPlugin* plugin);
  // A map the caller frees.
  VSMap*(VELMO_VS_CC* invoke)(VSPlugin* plugin, const char* name, const VSMap* args);

  // Cores
  VSCore*(VELMO_VS_CC* createCore)(int flags);
  void(VELMO_VS_CC* freeCore)(VSCore* core);
  int64_t(VELMO_VS_CC* setMaxCacheSize)(int64_t bytes, VSCore* core);
  int(VELMO_VS_CC* setThreadCount)(int threads, VSCore* core);
  void(VELMO_VS_CC* getCoreInfo)(VSCore* core, VSCoreInfo* info);
  int(VELMO_VS_CC* getAPIVersion)();

  // Messages
  void(VELMO_VS_CC* logMessage)(int msgType, const char* msg, VSCore* core);
  VSLogHandle*(VELMO_VS_CC* addLogHandler)(VSLogHandler handler, VSLogHandlerFree free,
                                           void* userData, VSCore* core);
  int(VELMO_VS_CC* removeLogHandler)(VSLogHandle* handle, VSCore* core);
};

// The module's entry point, exported as VapourSynthPluginInit2 with C linkage: configures the
// plugin once, then registers its functions.
typedef void(VELMO_VS_CC* VSInitPlugin)(VSPlugin* plugin, const VSPLUGINAPI* vspapi);

}  // namespace velmo::vs
