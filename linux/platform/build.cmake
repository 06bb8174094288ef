find_package(fmt REQUIRED)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC fmt::fmt)
