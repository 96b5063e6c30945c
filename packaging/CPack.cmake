# SPDX-License-Identifier: MIT
# The Debian package: korvane_<version>_amd64.deb with the three programs, the
# default data in /usr/share/korvane, the desktop entries, icons, MIME type,
# metainfo and manual page. dpkg-shlibdeps computes the library dependencies.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
# The one version of the programs, all four parts.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korvane developers")
set(CPACK_PACKAGE_CONTACT "The Korvane developers <korvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SHP sprite viewer, converter and frame halving tool")
set(CPACK_PACKAGE_DESCRIPTION
  "Korvane looks at, checks, recolours, converts and fixes the SHP sprite files of\n"
  "Tiberian Dawn, Red Alert, Tiberian Sun and Red Alert 2. The package holds the\n"
  "viewer (korvane), the frame halving tool (bisectra) and korvane-cli.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins, which dpkg-shlibdeps can't see: the SVG icon engine and
# image format of the toolbar icons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
include(CPack)
