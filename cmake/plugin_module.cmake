# velmo_add_module(<target> <cpp|c>): the plugin module with the AviSynth+ entry point of that
# interface (host/ for C++, avisynth_c/ for C) beside VapourSynth's. It exports only those
# two entry points and never links the runtime or anything of a host.
function(velmo_add_module target interface)
  if(interface STREQUAL "c")
    set(adapter avisynth_c)
    set(adapter_library velmo_avisynth_c)
  else()
    set(adapter host)
    set(adapter_library velmo_avisynth)
  endif()
  add_library(${target} SHARED "${PROJECT_SOURCE_DIR}/${adapter}/plugin_entry.cpp")
  target_link_libraries(${target} PRIVATE ${adapter_library} velmo_vapoursynth)
  # Every module lands in host/, where the tool looks in the build tree.
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON
                                             LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/host"
                                             RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/host")
  if(NOT WIN32)
    target_link_options(${target} PRIVATE
      "-Wl,--version-script=${PROJECT_SOURCE_DIR}/${adapter}/exports.map" -Wl,--no-undefined)
  else()
    set_target_properties(${target} PROPERTIES PREFIX "")
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
