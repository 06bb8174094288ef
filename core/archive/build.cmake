# The archive readers decode xar tables and members with the system's zlib,
# bzip2 and liblzma.
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(LibLZMA REQUIRED)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC ZLIB::ZLIB BZip2::BZip2 LibLZMA::LibLZMA)
