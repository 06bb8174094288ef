# The archive readers decode xar tables and members with the system's zlib,
# bzip2 and liblzma; the tar layers add Zstandard; OpenSSL gives the ZIP and
# 7z ciphers; libarchive reads RAR.
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ARCHIVE_ZSTD REQUIRED IMPORTED_TARGET libzstd)
find_package(OpenSSL REQUIRED)
find_package(LibArchive REQUIRED)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC ZLIB::ZLIB BZip2::BZip2 LibLZMA::LibLZMA PkgConfig::ARCHIVE_ZSTD OpenSSL::Crypto LibArchive::LibArchive)
