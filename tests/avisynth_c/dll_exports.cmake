# Fails unless the Windows DLL exports exactly the C entry point and VapourSynth's: the C++
# entry point would make the host take the DLL for a C++ plugin it cannot call.
# cmake -DOBJDUMP=<objdump> -DDLL=<velmo.dll> -P dll_exports.cmake
execute_process(COMMAND "${OBJDUMP}" -p "${DLL}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()
# The export names follow the table's heading, one "[ n] name" line each.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_0-9@]+" lines "${table}")
set(entries "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND entries "${name}")
endforeach()
list(SORT entries)
set(expected VapourSynthPluginInit2 avisynth_c_plugin_init2)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${DLL} exports '${entries}', not '${expected}'")
endif()
