# The front end's parts that need no window: the message box, the boxes that report an exchange
# with the device or a failed save, and the file dialogs with the menu commands behind them. They
# build natively too, so that what the operator is shown is tested there as well.
if(WIN32)
  add_library(zaft_message_box STATIC ${CMAKE_CURRENT_LIST_DIR}/message_box_win32.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/modal_win32.cpp)
  target_link_libraries(zaft_message_box PRIVATE user32)
else()
  add_library(zaft_message_box STATIC ${CMAKE_CURRENT_LIST_DIR}/message_box_posix.cpp)
endif()
zaft_strict(zaft_message_box)

# The boxes that report an exchange with the device, and the two buttons' exchanges on the
# engine; portable, so that their texts and rules are tested natively too.
add_library(zaft_transfer_boxes STATIC ${CMAKE_CURRENT_LIST_DIR}/transfer_boxes.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/window_exchanges.cpp)
zaft_strict(zaft_transfer_boxes)
target_link_libraries(zaft_transfer_boxes PUBLIC zaft_engine PRIVATE zaft_message_box)

# The file dialogs' comdlg32.dll is loaded when first used (file_dialog_win32.cpp), not linked.
if(WIN32)
  add_library(zaft_file_commands STATIC ${CMAKE_CURRENT_LIST_DIR}/file_commands.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/file_dialog_win32.cpp)
else()
  add_library(zaft_file_commands STATIC ${CMAKE_CURRENT_LIST_DIR}/file_commands.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/file_dialog_posix.cpp)
endif()
zaft_strict(zaft_file_commands)
target_link_libraries(zaft_file_commands PUBLIC zaft_core PRIVATE zaft_files zaft_message_box)
