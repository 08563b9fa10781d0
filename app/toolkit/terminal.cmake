# qm_terminal: the terminal backend.  Only terminal.cpp includes curses;
# the drawing into cells, the keys and the file chooser are plain C++ that the
# tests run without a terminal.
set(CURSES_NEED_WIDE TRUE)
set(CURSES_NEED_NCURSES TRUE)
find_package(Curses REQUIRED)
find_library(QM_PANEL_LIBRARY NAMES panelw panel REQUIRED)

add_library(qm_terminal
  terminal_cells.cpp
  terminal_keys.cpp
  terminal_layout.cpp
  terminal_focus.cpp
  terminal_edit.cpp
  terminal_render.cpp
  terminal_chart.cpp
  terminal_menu.cpp
  terminal_dialogs.cpp
  terminal_chooser.cpp
  terminal_ui.cpp
  terminal.cpp
)
target_include_directories(qm_terminal PUBLIC "${PROJECT_SOURCE_DIR}")
target_include_directories(qm_terminal PRIVATE ${CURSES_INCLUDE_DIRS})
target_compile_options(qm_terminal PRIVATE ${CURSES_CFLAGS})
find_package(Threads REQUIRED)
target_link_libraries(qm_terminal PUBLIC qm_toolkit PRIVATE ${QM_PANEL_LIBRARY} ${CURSES_LIBRARIES} Threads::Threads)
