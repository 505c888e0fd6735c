# `make package`: the .deb a user installs. The binaries go to /usr/bin; the desktop entry,
# icons, AppStream metadata, the project file type and the manual pages to their places under
# /usr/share. Dependencies come from dpkg-shlibdeps, so they name what the binaries link.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(_pkg ${CMAKE_SOURCE_DIR}/packaging)
set(_gen ${CMAKE_BINARY_DIR}/packaging)

# Manual pages and the changelog compressed as Debian wants them (no name or time stamp inside,
# so the package is the same from one build to the next).
set(_marrow_assets_man ${_gen}/marrow-assets.1)
# The door's page is written from its own --help, so it never falls behind its commands.
add_custom_command(OUTPUT ${_marrow_assets_man}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
            "--name=the MarrowStudio asset engines without a window"
            --source=MarrowStudio --output=${_marrow_assets_man} $<TARGET_FILE:marrow-assets>
    DEPENDS marrow-assets VERBATIM)
set(_compressed "")
foreach(pair "${_marrow_assets_man}|marrow-assets.1.gz" "${_pkg}/marrow-studio.1|marrow-studio.1.gz"
             "${_pkg}/changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${_gen}/${to}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}
    COMMAND sh -c "${GZIP} -9n -c \"$0\" > \"$1\"" ${from} ${_gen}/${to}
    DEPENDS ${from} VERBATIM)
  list(APPEND _compressed ${_gen}/${to})
endforeach()
add_custom_target(marrow_package_files ALL DEPENDS ${_compressed})

install(TARGETS marrow-studio marrow-assets RUNTIME DESTINATION bin)
install(FILES ${_pkg}/marrow-studio.desktop DESTINATION share/applications)
install(FILES ${_pkg}/org.marrowstudio.MarrowStudio.metainfo.xml DESTINATION share/metainfo)
install(FILES ${_pkg}/marrow-studio.xml DESTINATION share/mime/packages)
install(FILES ${_pkg}/marrow-studio.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size ${MARROW_ICON_SIZES})
  install(FILES ${MARROW_ICON_DIR}/marrow-studio-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME marrow-studio.png)
endforeach()
install(FILES ${_gen}/marrow-assets.1.gz ${_gen}/marrow-studio.1.gz DESTINATION share/man/man1)
install(FILES ${_pkg}/copyright ${_gen}/changelog.gz DESTINATION share/doc/marrow-studio)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marrow-studio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "MarrowStudio contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "studio for marrowBASIC programs and assets on retro machines")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "MarrowStudio contributors <team@marrowstudio.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://marrowstudio.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack puts the summary first and indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "MarrowStudio is a desktop studio for small programs in marrowBASIC, a compiled
BASIC for the C64, the NES, the Atari machines, the Amiga, the ZX Spectrum and
thirty more. It gives projects on disk, a code editor that understands the
language, toolchain discovery, builds with clickable problems, discovery and
launching of installed emulators, and asset workshops that write generated
include files into the project.

The package also installs marrow-assets, the asset engines without a window
for build scripts and continuous integration.")
include(CPack)
