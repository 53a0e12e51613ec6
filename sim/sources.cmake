# The simulator's files, for its own target (sim/CMakeLists.txt), for the host build that the
# Windows tests run (tests/device) and for the tests of the device model (tests/sim).
# Its words are the house's Windows-1252 texts in catalogues of its own, shown as UTF-8 through
# core's one rule for that, in the language that core's rule takes from the locale.
set(zaft_sim_model_sources ${CMAKE_CURRENT_LIST_DIR}/faults.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/device_model.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/line_noise.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/texts.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/texts_de.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/texts_en.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/../core/encoding.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/../core/catalogue.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/../core/language.cpp)
set(zaft_sim_sources ${zaft_sim_model_sources} ${CMAKE_CURRENT_LIST_DIR}/pty_line.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
set(zaft_sim_headers ${CMAKE_CURRENT_LIST_DIR}/faults.h ${CMAKE_CURRENT_LIST_DIR}/device_model.h
                     ${CMAKE_CURRENT_LIST_DIR}/line_noise.h ${CMAKE_CURRENT_LIST_DIR}/line_time.h
                     ${CMAKE_CURRENT_LIST_DIR}/pty_line.h
                     ${CMAKE_CURRENT_LIST_DIR}/texts.h ${CMAKE_CURRENT_LIST_DIR}/../core/encoding.h
                     ${CMAKE_CURRENT_LIST_DIR}/../core/catalogue.h
                     ${CMAKE_CURRENT_LIST_DIR}/../core/language.h)
