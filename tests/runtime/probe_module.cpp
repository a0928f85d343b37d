// A plugin module for the runtime's tests. "Probe" answers with a description
// of the arguments as they reached it; "Fail" fails through ThrowError.

#include <avisynth.h>

#include <cstdio>
#include <string>

const AVS_Linkage* AVS_linkage = nullptr;

namespace {

// "v" undefined, "c=WxH" a clip, "b=1", "i=3", "f=0.5" (9 significant
// digits of the value), "s=text".
std::string Describe(const AVSValue& value) {
  char text[64];
  if (!value.Defined()) return "v";
  if (value.IsClip()) {
    const VideoInfo& vi = value.AsClip()->GetVideoInfo();
    std::snprintf(text, sizeof text, "c=%dx%d", vi.width, vi.height);
  } else if (value.IsBool()) {
    std::snprintf(text, sizeof text, "b=%d", value.AsBool(false) ? 1 : 0);
  } else if (value.IsInt()) {
    std::snprintf(text, sizeof text, "i=%d", value.AsInt(0));
  } else if (value.IsFloat()) {
    std::snprintf(text, sizeof text, "f=%.9g", value.AsFloat(0.0f));
  } else if (value.IsString()) {
    return std::string("s=") + value.AsString("");
  } else {
    return "?";
  }
  return text;
}

AVSValue Probe(AVSValue args, void*, IScriptEnvironment* env) {
  std::string answer;
  for (int i = 0; i < args.ArraySize(); ++i) {
    if (i > 0) answer += ' ';
    answer += Describe(args[i]);
  }
  // The environment keeps the copy for its life, as a host keeps strings a module returns.
  return AVSValue(env->SaveString(answer.c_str(), static_cast<int>(answer.size())));
}

AVSValue Fail(AVSValue args, void*, IScriptEnvironment* env) {
  env->ThrowError("Fail: %d%% of \"%s\"", args[0].AsInt(0), args[1].AsString(""));
  return AVSValue();  // not reached: the compiler does not see that ThrowError throws
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* AvisynthPluginInit3(
    IScriptEnvironment* env, const AVS_Linkage* const vectors) {
  AVS_linkage = vectors;
  env->AddFunction("Probe", "c[flag]b[count]i[level]f[label]s", Probe, nullptr);
  env->AddFunction("Fail", "is", Fail, nullptr);
  return "Velmo test probe";
}
