#include "avisynth_c/host_functions.h"

#include <mutex>

#include "core/platform/shared_library.h"

namespace velmo::avs_c {
namespace {

#ifdef _WIN32
constexpr const char* kHostLibrary = "avisynth";
#else
constexpr const char* kHostLibrary = "libavisynth.so.11";
#endif

struct ResolvedHost {
  SharedLibrary library;
  HostFunctions functions;
  std::string missing;
};

ResolvedHost& Resolved() {
#ifdef _WIN32
  // Never destroyed on Windows: the host's library outlives the module, and giving back a
  // reference to it while the module is unloaded would call FreeLibrary under the loader lock.
  static ResolvedHost& host = *new ResolvedHost;
#else
  static ResolvedHost host;
#endif
  static std::once_flag once;
  std::call_once(once, [] {
    if (!host.library.Attach(kHostLibrary)) {
      host.missing = std::string("the process has no frame server library ") + kHostLibrary +
                     " loaded";
      return;
    }
#define VELMO_FIND_HOST_FUNCTION(name)                               \
  host.library.Find(#name, host.functions.name);                     \
  if (host.functions.name == nullptr && host.missing.empty())        \
    host.missing = "this frame server lacks " #name ", which the module needs";
    VELMO_HOST_FUNCTIONS(VELMO_FIND_HOST_FUNCTION)
#undef VELMO_FIND_HOST_FUNCTION
    host.library.Find("avs_new_video_frame_p", host.functions.avs_new_video_frame_p);
  });
  return host;
}

}  // namespace

const HostFunctions& Host() { return Resolved().functions; }

const std::string& HostMissing() { return Resolved().missing; }

}  // namespace velmo::avs_c
