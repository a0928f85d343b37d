#pragma once
// A small VapourSynth host of our own for the tests: it implements, from the same declaration
// as the module, the part of the API 4 tables a filter module uses (plugin registration with
// the argument strings checked as the host checks them, maps, nodes, frames with shared
// planes and properties, the frame requests of a filter's getframe callback), loads a module
// through its entry point and pulls frames through the filters it makes, on any number of
// threads at once.
//
// Where the real host would terminate the process on a misuse (a bad read of a map, a frame
// returned with the wrong format, a second configPlugin ...), this one records the misuse and
// carries on, so that a test can fail with the message. Entries of the table no filter needs
// are null.
//
// Only one TestHost may exist at a time: the misuse record and the counts of live objects
// are the process's.

#include <memory>
#include <string>
#include <vector>

#include "abi/vs_api.h"

namespace velmo::vs::test {

// One function a plugin registered.
struct RegisteredFunction {
  std::string name;
  std::string arguments;
  std::string returnType;
};

// What a plugin's entry point declared.
struct PluginRecord {
  std::string path;
  std::string identifier;
  std::string pluginNamespace;
  std::string name;
  int pluginVersion = 0;
  int apiVersion = 0;
  int flags = 0;
  std::vector<RegisteredFunction> functions;
};

// The outcome of a frame request: a frame (the caller's reference) or the error text.
struct FrameResult {
  const VSFrame* frame = nullptr;
  std::string error;
};

class TestHost {
 public:
  TestHost();
  // Unloads the modules; every node, frame and map must have been freed before.
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  const VSAPI* api() const;
  VSCore* core() const;

  // Loads the module at path and runs its entry point. Returns "" on success, otherwise the
  // host's message (no entry point, an API version it does not support, an identifier or
  // namespace already loaded).
  std::string LoadPlugin(const std::string& path);
  // The plugin loaded under that namespace, or null.
  const PluginRecord* FindPlugin(const std::string& pluginNamespace) const;

  // Calls ns.name as a script would once its values are in args (keys by argument name):
  // checks args against the registered argument string first, with the host's messages, then
  // runs the function. Returns the output map (the caller's to free): the result, or an error
  // readable with mapGetError.
  VSMap* Invoke(const std::string& pluginNamespace, const std::string& name, const VSMap* args);

  // A clip whose frame n is a new reference to frames[n]; takes over the given references.
  // Returns the caller's reference to the node.
  VSNode* MakeSourceClip(const VSVideoInfo& vi, std::vector<const VSFrame*> frames);

  // Asks node for frame n as the host does for a script: runs a filter's getframe with its
  // requests, recursively. Callable from many threads at once.
  FrameResult GetFrame(VSNode* node, int n);

  // The misuses the real host would have terminated on, and its critical log messages, so
  // far.
  std::vector<std::string> Misuses() const;

  // Objects alive in the process.
  static int LiveFrames();
  static int LiveNodes();
  static int LiveMaps();

  // Whether every byte of every plane of f beyond the picture's rows (the padding up to the
  // stride and the rows after the last) still holds the host's guard value, so that a write
  // outside the picture shows.
  static bool GuardsIntact(const VSFrame* f);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmo::vs::test
