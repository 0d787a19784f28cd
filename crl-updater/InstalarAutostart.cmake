# Run at install time: writes OrvServicoLCR's XDG autostart entry naming the
# program by the prefix it is really installed into (cmake --install
# --prefix may differ from the configured one). The path is quoted as
# desktop entries quote an argument (", `, $ and \ escaped), then \ and %
# doubled for the key's own escapes.
set(_programa "${CMAKE_INSTALL_PREFIX}/${ORV_LCR_BINDIR}/OrvServicoLCR")
foreach(_c "\\" "\"" "`" "$")
  string(REPLACE "${_c}" "\\${_c}" _programa "${_programa}")
endforeach()
string(REPLACE "\\" "\\\\" _programa "${_programa}")
string(REPLACE "%" "%%" _programa "${_programa}")
set(ORV_LCR_EXEC "\"${_programa}\"")
if(IS_ABSOLUTE "${ORV_LCR_SYSCONFDIR}")
  set(_pasta "${ORV_LCR_SYSCONFDIR}")
else()
  set(_pasta "${CMAKE_INSTALL_PREFIX}/${ORV_LCR_SYSCONFDIR}")
endif()
set(_destino "$ENV{DESTDIR}${_pasta}/xdg/autostart/OrvServicoLCR.desktop")
message(STATUS "Installing: ${_destino}")
configure_file("${ORV_LCR_MODELO}" "${_destino}" @ONLY)
