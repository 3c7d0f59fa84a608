# Writes the day of the build into a source file of its own, touching it only when the day
# changed: an ordinary build recompiles nothing, the first build of a new day this one small
# file. The day is the file's own text (not a header found or not), so a cached object can
# only ever be one compiled on the same day. SOURCE_DATE_EPOCH, when set, gives the day.
string(TIMESTAMP day "%Y%m%d")
string(CONCAT text "// Written by each build: the day it ran.\n#include \"framework/app/Aboutinfo.h\"\n\n"
                   "std::int32_t App::ProgramBuildDay() { return ${day}; }\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
