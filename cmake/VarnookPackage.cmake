# The Debian package: `make package` (or `cmake --build build --target package`) builds
# build/varnook_<version>_amd64.deb from the install rules, installed under /usr. Its
# dependencies on shared libraries are worked out by dpkg-shlibdeps; Qt's own translations are
# a plain dependency, since no library links them (they give Qt's buttons their Chinese).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first Debian revision of each version: its changelog is data/changelog.Debian.in.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_VENDOR Varnook)
set(CPACK_PACKAGE_CONTACT "Varnook developers <varnook@varnook.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search the web for download links through many engines")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Varnook searches the web for download links: type a keyword, pick one search
engine or all of them, and every chosen engine runs at the same time, its
results landing in one sortable list. Engines are plug-ins and definition
files, each run in a process of its own. The same search runs without a
window from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
# Opens the addresses of results (xdg-open).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_STRIP_FILES ON)
# As Debian's own packages are stripped: also without the compilers' .comment and .note
# sections (cpack's strip keeps them).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/VarnookPackageStrip.cmake)
include(CPack)
