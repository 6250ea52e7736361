# The two Debian packages, made by CPack from the tree already built ("cpack -G DEB" in the build
# folder, see scripts/package.sh): "miravon" (the player, its modules and resources, miravon-tags
# and miravon-download) and "miravon-service" (the service, its unit and configuration file).
# CPack packages the build that the tests ran on, instead of building everything again as
# dpkg-buildpackage would; the binaries are stripped as they are packaged.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME miravon)
set(CPACK_PACKAGE_VENDOR "The Miravon developers")
set(CPACK_PACKAGE_CONTACT "The Miravon developers <maintainers@users.noreply.c-seed-e17ca229.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/dist)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL player service)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://miravon.github.io/")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Runtime libraries linked directly are found by dpkg-shlibdeps. The modules in /usr/lib/<triplet>/miravon
# are the program's own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Descriptions: the first line is the synopsis; CPack indents the rest and marks empty lines.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src/app)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_PLAYER_PACKAGE_NAME miravon)
set(CPACK_DEBIAN_PLAYER_PACKAGE_SECTION sound)
# Opened at run time, so dpkg-shlibdeps cannot see them: libcurl, libxml2 and libzip (opened on
# first use), GStreamer's plugins (found by playbin; gstreamer1.0-x holds ximagesink, where video
# is shown) and the interface's font.
set(CPACK_DEBIAN_PLAYER_PACKAGE_DEPENDS
  "libcurl4 | libcurl3-gnutls, libxml2, libzip4, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav, gstreamer1.0-x, fonts-noto-cjk")
set(CPACK_DEBIAN_PLAYER_PACKAGE_RECOMMENDS
  "gstreamer1.0-plugins-ugly, gstreamer1.0-plugins-bad, libqt6svg6")
set(CPACK_COMPONENT_PLAYER_DESCRIPTION "skinned music player and music community client
Miravon plays MP3, WMA and WAV files and streams in windows dressed by
skins, shows synchronised LRC lyrics, keeps song lists in a local
database, syncs music to removable players, and is the client of a
Miravon music community: its catalogue, points, purchases and downloads.

The package holds the player, its media and web modules, its skins, and
the command-line tools miravon-tags and miravon-download.")

set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME miravon-service)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVICE_DESCRIPTION "community music service for Miravon players
miravon-service serves a music community to Miravon players: accounts and
points, a catalogue of songs and albums with lyrics and pictures,
purchases, downloads and the community's pages.

The package runs it as a systemd service listening on the loopback
address (see /etc/miravon-service.conf), with admin commands to import a
music folder, set prices and back up its data while it runs.")
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/data/debian/postinst ${PROJECT_SOURCE_DIR}/data/debian/prerm
  ${PROJECT_SOURCE_DIR}/data/debian/postrm ${PROJECT_SOURCE_DIR}/data/debian/conffiles)
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
