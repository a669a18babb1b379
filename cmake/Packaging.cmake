# The Debian packages, made with CPack from a build (bash scripts/package makes them
# from the Release build; docs/INSTALLERS.md describes them):
#   halvora-games-service   cvn-service, cvn-publish and cvn-demo-game, with a systemd
#                           unit running cvn-service as its own system user
#   halvora-games-launcher  the launcher for players who prefer their package manager;
#                           its self-update only points at the new version
# The per-user installer (HalvoraGames-Setup-<version>.run) is made apart from CPack,
# by packaging/linux/make-installer.
set(cvn_packaging ${CMAKE_SOURCE_DIR}/packaging/deb)

if(TARGET cvn-service)
  install(TARGETS cvn-service cvn-publish cvn-demo-game RUNTIME DESTINATION bin COMPONENT service)
  install(FILES ${cvn_packaging}/cvn-service.service DESTINATION lib/systemd/system COMPONENT service)
endif()

set_target_properties(cvn_launcher cvn PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
install(TARGETS cvn_launcher cvn RUNTIME DESTINATION lib/halvora-games/bin COMPONENT launcher)
install(TARGETS app LIBRARY DESTINATION lib/halvora-games/lib COMPONENT launcher)
install(FILES ${cvn_packaging}/launcher/package-managed DESTINATION lib/halvora-games/bin COMPONENT launcher)
install(FILES ${cvn_packaging}/launcher/halvora-games.desktop DESTINATION share/applications COMPONENT launcher)
install(FILES ${CMAKE_SOURCE_DIR}/assets/src/img/halvora_games_icon.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME halvora-games.svg COMPONENT launcher)
# /usr/bin/cvn and /usr/bin/cvn_launcher lead to the programs beside their library.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package-links)
foreach(program cvn cvn_launcher)
  file(CREATE_LINK ../lib/halvora-games/bin/${program} ${CMAKE_BINARY_DIR}/package-links/${program} SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/package-links/${program} DESTINATION bin COMPONENT launcher)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvora-games)
set(CPACK_PACKAGE_VENDOR "Halvora Games")
set(CPACK_PACKAGE_CONTACT "Halvora Games <support@example.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME halvora-games-service)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
# The QML modules the demo game and the launcher import are loaded at run time, and
# QCoro ships no shared-library information, so the shared-library scan misses them.
set(CPACK_DEBIAN_SERVICE_PACKAGE_DEPENDS "passwd, qml6-module-qtquick, qml6-module-qtquick-window")
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA
    ${cvn_packaging}/service/postinst ${cvn_packaging}/service/prerm ${cvn_packaging}/service/postrm)
set(CPACK_DEBIAN_LAUNCHER_PACKAGE_NAME halvora-games-launcher)
set(CPACK_DEBIAN_LAUNCHER_PACKAGE_DEPENDS
    "libqcoro6core0, libqcoro6network0, libqcoro6qml0, qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript")
set(CPACK_COMPONENT_SERVICE_DESCRIPTION "Halvora Games launcher service, publishing tool and demo game")
set(CPACK_COMPONENT_LAUNCHER_DESCRIPTION "Halvora Games launcher: install, update and play Halvora Games")
set(CPACK_COMPONENTS_ALL service launcher)
include(CPack)
