# The application icon, drawn once as packaging/marrow-studio.svg and rendered to PNG at the
# sizes the window and the desktop's icon theme ask for.
set(MARROW_ICON_SVG ${CMAKE_SOURCE_DIR}/packaging/marrow-studio.svg)
set(MARROW_ICON_SIZES 16 32 48 64 128 256 512)
set(MARROW_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(MARROW_ICON_PNGS "")
foreach(size ${MARROW_ICON_SIZES})
  set(png ${MARROW_ICON_DIR}/marrow-studio-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MARROW_ICON_DIR}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${MARROW_ICON_SVG}
    DEPENDS ${MARROW_ICON_SVG} VERBATIM)
  list(APPEND MARROW_ICON_PNGS ${png})
endforeach()
