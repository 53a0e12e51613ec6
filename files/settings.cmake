# The settings file: it moves the window and marks the port menu, so it exists only where the
# window does.
if(WIN32)
  add_library(zaft_settings STATIC ${CMAKE_CURRENT_LIST_DIR}/settings_win32.cpp)
  zaft_strict(zaft_settings)
  # zaft_window comes from ui/, which is added after files/.
  target_link_libraries(zaft_settings PUBLIC zaft_core zaft_profile zaft_window user32)
endif()
