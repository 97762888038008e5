# The installed layout: the programs a user starts in bin/, the ones they
# start in libexec/vellum/, the help file in share/vellum/, the man pages and
# the documents. `cmake --install BUILD --prefix P` (with DESTDIR) puts them
# there; the programs find each other relative to their own location.
set(VELLUM_PACKAGE_MAINTAINER "VELLUM developers <vellum@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
# Debian's form of the version: the pre-release tag sorts before the release.
set(VELLUM_PACKAGE_VERSION "${PROJECT_VERSION}~${VELLUM_VERSION_TAG}")

# Installing (and packaging, which installs) takes the tree as built: the
# install rules name what they need, the tests are never built for it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

install(TARGETS vellum vellum-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS brante morlaken RUNTIME DESTINATION ${VELLUM_INSTALL_LIBEXECDIR})
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/VELLUM.HLP DESTINATION ${VELLUM_INSTALL_DATADIR})

# Man pages: the version filled in, then compressed as Debian wants them.
set(VELLUM_MAN_PAGES vellum vellum-cli morlaken)
set(VELLUM_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(vellum_man_outputs "")
foreach(page IN LISTS VELLUM_MAN_PAGES)
    configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.1.in ${VELLUM_MAN_DIR}/${page}.1 @ONLY)
    add_custom_command(OUTPUT ${VELLUM_MAN_DIR}/${page}.1.gz
        COMMAND gzip -9nkf ${page}.1
        DEPENDS ${VELLUM_MAN_DIR}/${page}.1
        WORKING_DIRECTORY ${VELLUM_MAN_DIR}
        VERBATIM)
    list(APPEND vellum_man_outputs ${VELLUM_MAN_DIR}/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${vellum_man_outputs})
install(FILES ${vellum_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Documents, the copyright note and a changelog in Debian's form (compressed).
configure_file(${CMAKE_SOURCE_DIR}/docs/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog
               @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
    COMMAND gzip -9nkf changelog
    DEPENDS ${CMAKE_BINARY_DIR}/package/changelog
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/package
    VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/formats.md
              ${CMAKE_SOURCE_DIR}/docs/ops.md ${CMAKE_SOURCE_DIR}/docs/package/copyright
              ${CMAKE_BINARY_DIR}/package/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `make uninstall`: removes what the last install of this build tree wrote.
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
    VERBATIM)

# `make deb` (cpack -G DEB): the same layout under /usr, the run-time
# dependencies worked out from the programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellum)
set(CPACK_PACKAGE_VERSION "${VELLUM_PACKAGE_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VELLUM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-panel file manager for Commodore 64 emulator files")
# The extended description; CPack puts the summary before it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "VELLUM is a text-mode file manager for Linux terminals. Its two panels list
host directories and the inside of C64 containers (D64, X64, D71, D81, D80
and D82 disk images, T64 tapes, PC64 files, LNX and other archives, ZipCode
sets); files are copied and converted between containers and the host,
images are created, checked and repaired, sectors and directories are
edited, and 6502 programs are disassembled.

vellum-cli does the container operations without a screen.")
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The WAV cleaner loads libsndfile when it runs (dlopen): no link shows it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsndfile1")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
