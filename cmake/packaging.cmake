# Debian packages through CPack (`make package`, or `cpack` in the build folder):
#   velmora              the program and everything installed with COMPONENT velmora
#                        (dependencies computed from the executable's libraries)
#   libvelmora-grid-dev  the grid library's headers, archive, CMake package and pkg-config file
# Neither has maintainer scripts: installing and removing touch only the packages' own files, so
# the user's table in ~/.local/share/velmora stays when the program is removed.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora developers")
set(CPACK_PACKAGE_CONTACT "${VELMORA_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# The program without debug symbols, as Debian ships binaries.
set(CPACK_STRIP_FILES ON)
if(VELMORA_BUILD_APP)
  set(CPACK_COMPONENTS_ALL velmora dev)
else()
  set(CPACK_COMPONENTS_ALL dev)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELMORA_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(VELMORA_MAKER_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMORA_MAKER_URL}")
endif()
set(CPACK_DEBIAN_PACKAGE_SOURCE velmora)
# Directories 0755 and files 0644/0755 whatever the builder's umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_VELMORA_PACKAGE_NAME ${VELMORA_PACKAGE_velmora})
set(CPACK_DEBIAN_VELMORA_PACKAGE_SECTION net)
set(CPACK_DEBIAN_VELMORA_PACKAGE_SHLIBDEPS ON)
# The web engine's helper process is started, not linked, so shlibdeps cannot see it.
set(CPACK_DEBIAN_VELMORA_PACKAGE_DEPENDS "libqt6webenginecore6-bin")
set(CPACK_COMPONENT_VELMORA_DESCRIPTION
  "send SMS through mobile operators' web pages
Velmora opens the SMS pages of mobile operators in its own window (Russian
interface). Up to eight operator buttons each open one operator's page in the
embedded web view; their captions and addresses are kept in a small table that
the settings page edits and that lives in the user's data folder.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${VELMORA_PACKAGE_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libicu-dev")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "keyed string grid library for C++20 (development files)
velmora_grid is a static C++20 library without Qt: a keyed string grid with
row and column editing, key-based sorting, cell search and delimited text
files, and a key-sorted string list. This package holds the headers, the
static library, a CMake package (find_package(velmora_grid) and the target
velmora::grid) and a pkg-config file (velmora_grid).")

include(CPack)
