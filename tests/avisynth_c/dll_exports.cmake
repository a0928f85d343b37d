# Reads a Windows DLL's export and import tables with objdump -p and fails unless it exports
# exactly EXPORTS and imports from no DLL beyond IMPORTS (Windows' own), so that a user needs
# no DLL of the compiler's beside it. For velmo.dll: the C++ entry point would make the host
# take the DLL for a C++ plugin it cannot call.
#   cmake -DOBJDUMP=<objdump> -DDLL=<file> -DEXPORTS=<name,...> -DIMPORTS=<dll,...>
#         -P dll_exports.cmake
string(REPLACE "," ";" EXPORTS "${EXPORTS}")
string(REPLACE "," ";" IMPORTS "${IMPORTS}")
execute_process(COMMAND "${OBJDUMP}" -p "${DLL}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed (${status})")
endif()

# The names follow "[Ordinal/Name Pointer] Table", one "[ index] name" line each.
set(exported)
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" start)
if(start GREATER -1)
  string(SUBSTRING "${dump}" ${start} -1 table)
  string(REGEX MATCHALL "\n[\t ]+\\[ *[0-9]+\\] [^\n]+" lines "${table}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n[\t ]+\\[ *[0-9]+\\] " "" name "${line}")
    list(APPEND exported "${name}")
  endforeach()
endif()
list(SORT exported)
set(expected ${EXPORTS})
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${DLL} exports '${exported}', not '${expected}'")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(entry IN LISTS imports)
  string(REPLACE "DLL Name: " "" library "${entry}")
  list(FIND IMPORTS "${library}" known)
  if(known EQUAL -1)
    message(FATAL_ERROR "${DLL} imports ${library}, not one of Windows' own (${IMPORTS})")
  endif()
endforeach()
