find_package(PkgConfig REQUIRED)
pkg_check_modules(DBUS_SERVICES REQUIRED IMPORTED_TARGET sdbus-c++ libsecret-1)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC PkgConfig::DBUS_SERVICES)
