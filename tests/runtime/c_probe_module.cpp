// A C-interface plugin for the runtime's tests, linked against the runtime's C library as a
// plugin links against the host's. "CProbe" passes frames through or fails as its mode says;
// "CProbeArgs" answers the tags of its arguments; "CProbeInvoke" calls AssumeFieldBased on
// its clip; "CProbeEntry" answers what registering a bad parameter string gave.
#include <string>

#include "abi/avisynth_c.h"

namespace {

// What avs_add_function answered for "c[x" in the entry point, and the error it left.
std::string entryReport;

AVS_Value Error(const char* text) {
  AVS_Value v;
  avs_set_to_error(&v, text);
  return v;
}

// mode 0: the child's frame; 1: an error; 2: no frame and no error; 3: a frame with an error.
AVS_VideoFrame* AVSC_CC ProbeFrame(AVS_FilterInfo* fi, int n) {
  const int mode = static_cast<int>(reinterpret_cast<intptr_t>(fi->user_data));
  if (mode == 2) return nullptr;
  AVS_VideoFrame* frame = avs_get_frame(fi->child, n);
  if (mode != 0) fi->error = "CProbe: failing on purpose";
  if (mode == 1) {
    avs_release_video_frame(frame);
    return nullptr;
  }
  return frame;
}

AVS_Value AVSC_CC Probe(AVS_ScriptEnvironment* env, AVS_Value args, void*) {
  AVS_FilterInfo* fi = nullptr;
  AVS_Clip* clip = avs_new_c_filter(env, &fi, avs_get_array_elt(args, 0), 1);
  if (clip == nullptr) return Error(avs_get_error(env));
  const AVS_Value mode = avs_get_array_elt(args, 1);
  fi->user_data = reinterpret_cast<void*>(static_cast<intptr_t>(
      mode.type == AVS_TYPE_VOID ? 0 : avs_get_as_int(mode)));
  fi->get_frame = ProbeFrame;
  AVS_Value result;
  avs_set_to_clip(&result, clip);
  avs_release_clip(clip);
  return result;
}

AVS_Value AVSC_CC ProbeArgs(AVS_ScriptEnvironment* env, AVS_Value args, void*) {
  std::string tags;
  for (int i = 0; i < avs_get_array_size(args); ++i)
    tags += static_cast<char>(avs_get_array_elt(args, i).type);
  AVS_Value result;
  avs_set_to_string(&result, avs_save_string(env, tags.c_str(), -1));
  return result;
}

AVS_Value AVSC_CC ProbeInvoke(AVS_ScriptEnvironment* env, AVS_Value args, void*) {
  return avs_invoke(env, "AssumeFieldBased", avs_get_array_elt(args, 0), nullptr);
}

AVS_Value AVSC_CC ProbeEntry(AVS_ScriptEnvironment* env, AVS_Value, void*) {
  AVS_Value result;
  avs_set_to_string(&result, avs_save_string(env, entryReport.c_str(), -1));
  return result;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* AVSC_CC
avisynth_c_plugin_init2(AVS_ScriptEnvironment* env) {
  avs_add_function(env, "CProbe", "c[mode]i", Probe, nullptr);
  avs_add_function(env, "CProbeArgs", "[i]i[f]f[s]s[b]b", ProbeArgs, nullptr);
  avs_add_function(env, "CProbeInvoke", "c", ProbeInvoke, nullptr);
  avs_add_function(env, "CProbeEntry", "", ProbeEntry, nullptr);
  const int added = avs_add_function(env, "CProbeBad", "c[x", ProbeEntry, nullptr);
  const char* error = avs_get_error(env);
  entryReport = std::to_string(added) + ": " + (error != nullptr ? error : "(no error)");
  return "Velmo C test probe";
}
