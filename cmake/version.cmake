# Run at every build (cmake -DSOURCE_DIR=... -DOUTPUT=... -P version.cmake): writes OUTPUT, the
# header with the checkout's version as tools/version gives it, for the programs' --version and
# the Windows version resource. The file is written only when the version changed, so that a
# build after a commit builds again just what shows the version.
execute_process(COMMAND bash ${SOURCE_DIR}/tools/version OUTPUT_VARIABLE text
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT text MATCHES "^[0-9A-Za-z.+-]+$")
  set(text 0.0.0-unknown)
endif()
# The resource's four numbers: the tag's three, and the commits since the tag.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)(-([0-9]+)-g)?" parsed "${text}")
set(numbers)
foreach(i 1 2 3 5)
  set(n "${CMAKE_MATCH_${i}}")
  if(n STREQUAL "")
    set(n 0)
  elseif(n GREATER 65535)
    set(n 65535)
  endif()
  list(APPEND numbers ${n})
endforeach()
list(GET numbers 0 major)
list(GET numbers 1 minor)
list(GET numbers 2 patch)
list(GET numbers 3 build)
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "// The checkout's version, written by the build (cmake/version.cmake).
#ifndef ZAFT_VERSION_H
#define ZAFT_VERSION_H
#define ZAFT_VERSION_TEXT \"${text}\"
#define ZAFT_VERSION_MAJOR ${major}
#define ZAFT_VERSION_MINOR ${minor}
#define ZAFT_VERSION_PATCH ${patch}
#define ZAFT_VERSION_BUILD ${build}
#endif
")
