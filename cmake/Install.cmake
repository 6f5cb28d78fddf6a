# `cmake --install build --prefix P`: the program, its content and what a desktop needs to
# offer it (menu entry, icon, software-centre metainfo, manual page).
set(STUNTLINE_APP_ID org.stuntline.Stuntline)

install(TARGETS stuntline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/stuntline/assets)

configure_file(packaging/stuntline.desktop.in ${CMAKE_BINARY_DIR}/packaging/${STUNTLINE_APP_ID}.desktop @ONLY)
configure_file(packaging/stuntline.metainfo.xml.in ${CMAKE_BINARY_DIR}/packaging/${STUNTLINE_APP_ID}.metainfo.xml @ONLY)
configure_file(packaging/stuntline.6.in ${CMAKE_BINARY_DIR}/packaging/stuntline.6 @ONLY)

install(FILES ${CMAKE_BINARY_DIR}/packaging/${STUNTLINE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${STUNTLINE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/packaging/stuntline.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The same picture the window shows as its icon (assets/icons, made by tools/icon/make_icon.py).
foreach(size 48 128 256)
  install(FILES assets/icons/stuntline-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${STUNTLINE_APP_ID}.png)
endforeach()
