find_package(Threads REQUIRED)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC Threads::Threads)
