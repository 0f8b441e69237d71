# Debian package: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME "tessaro")
set(CPACK_PACKAGE_VENDOR "Tessaro")
set(CPACK_PACKAGE_CONTACT "Tessaro <tessaro@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Apply seals (印章) and signatures to PDF documents")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
# Libraries from the linked shared objects; the programs the application
# starts (openssl, python3 with pip for signing and passwords) and the CJK font
# of the watermark by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "openssl, python3, python3-pip, python3-venv, fonts-wqy-microhei, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6, xdg-utils")
# The build keeps debug information for the developers; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
include(CPack)
