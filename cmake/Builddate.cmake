# Writes the day of the build into a header, touching it only when the day changed, so an
# ordinary build recompiles nothing and the first build of a new day one small file.
string(TIMESTAMP day "%Y%m%d")
set(text "#pragma once\n#define TESSOR_BUILD_DAY ${day}\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
