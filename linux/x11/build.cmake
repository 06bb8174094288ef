find_package(PkgConfig REQUIRED)
pkg_check_modules(X11_CLIENT REQUIRED IMPORTED_TARGET xcb xcb-xkb xcb-xinput xcb-randr xcb-render xcb-sync xcb-shm
                  xcb-xrm xkbcommon-x11 xcb-cursor xcb-imdkit xcb-xfixes)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::X11_CLIENT)
