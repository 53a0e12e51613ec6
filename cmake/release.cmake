# How the released programs are built; included before any target is made.
#
# Source paths are mapped to relative ones, so that a checkout in another folder or on another
# machine gives the same bytes.
#
# Windows, in every Release build (the tests run the very code that is shipped): optimised for
# size; each function and datum in a section of its own, so that the linker leaves out whatever
# nothing uses; no exception tables (nothing in the programs throws or catches; runtime/ ends the
# program where the library would throw); no symbols or debug information, which the static
# libraries bring along otherwise; and no time stamp in the PE header.
#
# Native with ZAFT_STATIC (the Linux archive): linked statically, so that it runs on other
# distributions than the one it was built on, and stripped.
#
# Both write the linker's map beside each program (NAME.map), which names every library and
# member that went into it: the licence check takes the statically linked parts from there.
option(ZAFT_STATIC "Link the native programs statically and strip them, as the Linux archive carries them" OFF)

set(zaft_release_compile -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(WIN32)
  add_compile_options(
    "$<$<CONFIG:Release>:${zaft_release_compile};-Os;-ffunction-sections;-fdata-sections;-fno-exceptions;-fno-asynchronous-unwind-tables>")
  add_link_options("$<$<CONFIG:Release>:-Wl,--gc-sections;-s;-Wl,--no-insert-timestamp;-Wl,-Map=$<TARGET_PROPERTY:NAME>.map>")
elseif(ZAFT_STATIC)
  add_compile_options(${zaft_release_compile})
  add_link_options(-static -s -Wl,-Map=$<TARGET_PROPERTY:NAME>.map)
endif()
