# The Wayland client: libwayland-client, and the protocol code wayland-scanner
# makes from the XML at build time (the installed protocols, plus the ones
# written here that Debian 12 lacks). The tests also get the server side of
# the same protocols for their small compositor.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(WAYLAND_CORE_XML_DIR wayland-scanner pkgdatadir)
set(plasma_protocols_dir /usr/share/plasma-wayland-protocols)

set(wayland_protocol_xml
    ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
    ${WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml
    ${WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml
    ${WAYLAND_PROTOCOLS_DIR}/staging/xdg-activation/xdg-activation-v1.xml
    ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml
    ${WAYLAND_PROTOCOLS_DIR}/unstable/primary-selection/primary-selection-unstable-v1.xml
    ${WAYLAND_PROTOCOLS_DIR}/unstable/text-input/text-input-unstable-v3.xml
    ${WAYLAND_PROTOCOLS_DIR}/unstable/pointer-gestures/pointer-gestures-unstable-v1.xml
    ${WAYLAND_PROTOCOLS_DIR}/unstable/linux-dmabuf/linux-dmabuf-unstable-v1.xml
    ${WAYLAND_PROTOCOLS_DIR}/unstable/tablet/tablet-unstable-v2.xml
    ${plasma_protocols_dir}/blur.xml
    ${CMAKE_CURRENT_LIST_DIR}/protocols/cursor-shape-v1.xml
    ${CMAKE_CURRENT_LIST_DIR}/protocols/xdg-dialog-v1.xml
    ${CMAKE_CURRENT_LIST_DIR}/protocols/xdg-system-bell-v1.xml
    ${CMAKE_CURRENT_LIST_DIR}/protocols/ext-background-effect-v1.xml
    ${CMAKE_CURRENT_LIST_DIR}/protocols/wlr-layer-shell-unstable-v1.xml)

set(wayland_generated_dir ${PROJECT_BINARY_DIR}/generated/linux/wayland/protocols)
file(MAKE_DIRECTORY ${wayland_generated_dir})
set(wayland_protocol_code "")
set(wayland_server_headers "")
foreach(xml IN LISTS wayland_protocol_xml)
    get_filename_component(protocol ${xml} NAME_WE)
    set(client_header ${wayland_generated_dir}/${protocol}-client.h)
    set(server_header ${wayland_generated_dir}/${protocol}-server.h)
    set(code ${wayland_generated_dir}/${protocol}-protocol.c)
    add_custom_command(
        OUTPUT ${client_header} ${server_header} ${code}
        COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${client_header}
        COMMAND ${WAYLAND_SCANNER} server-header ${xml} ${server_header}
        COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
        DEPENDS ${xml}
        COMMENT "wayland-scanner ${protocol}"
        VERBATIM)
    list(APPEND wayland_protocol_code ${code})
    list(APPEND wayland_server_headers ${server_header})
endforeach()

# Plain C, outside the warning and sanitizer flags of our own code.
add_library(vorna_wayland_protocols STATIC ${wayland_protocol_code})
target_link_libraries(vorna_wayland_protocols PUBLIC PkgConfig::WAYLAND_CLIENT)
target_include_directories(vorna_wayland_protocols PUBLIC ${PROJECT_BINARY_DIR}/generated)
add_custom_target(vorna_wayland_server_headers DEPENDS ${wayland_server_headers})
add_dependencies(${VORNA_LAYER_TARGET} vorna_wayland_server_headers)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC vorna_wayland_protocols PkgConfig::WAYLAND_CLIENT)

# Cursor themes for compositors without cursor shapes.
pkg_check_modules(WAYLAND_CURSOR REQUIRED IMPORTED_TARGET wayland-cursor)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::WAYLAND_CURSOR)
