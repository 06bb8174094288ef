# The archive readers decode xar tables and members with the system's zlib,
# bzip2 and liblzma; the tar layers add Zstandard; OpenSSL gives the ZIP and
# 7z ciphers (opened at their first use, core/digest/crypto_library.h);
# libarchive reads RAR.
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ARCHIVE_ZSTD REQUIRED IMPORTED_TARGET libzstd)
find_package(LibArchive REQUIRED)
target_link_libraries(${VORNA_LAYER_TARGET} PUBLIC ZLIB::ZLIB BZip2::BZip2 LibLZMA::LibLZMA PkgConfig::ARCHIVE_ZSTD LibArchive::LibArchive)
