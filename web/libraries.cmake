# The page's build: the C libraries built for WebAssembly from Debian's
# source packages (web/build_libs.sh) into LUMO_WEB_PREFIX, as the targets
# the native build finds.
set(LUMO_WEB_PREFIX "" CACHE PATH "the C libraries built for WebAssembly")
if(NOT EXISTS ${LUMO_WEB_PREFIX}/include/archive.h)
  message(FATAL_ERROR "LUMO_WEB_PREFIX (${LUMO_WEB_PREFIX}) holds no libraries: web/build_libs.sh makes them")
endif()
foreach(pair "ZLIB::ZLIB;z" "GIF::GIF;gif" "PkgConfig::LIBARCHIVE;archive" "PkgConfig::LIBXMP;xmp")
  list(GET pair 0 target)
  list(GET pair 1 file)
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${LUMO_WEB_PREFIX}/lib/lib${file}.a
                                             INTERFACE_INCLUDE_DIRECTORIES ${LUMO_WEB_PREFIX}/include)
endforeach()
# The ROM font the native build made (the tool that makes it runs natively).
set(LUMO_ROM_FONT_CPP "" CACHE FILEPATH "the native build's platform/generated/rom_font.cpp")
if(NOT EXISTS "${LUMO_ROM_FONT_CPP}")
  message(FATAL_ERROR "LUMO_ROM_FONT_CPP (${LUMO_ROM_FONT_CPP}): no ROM font; a native build makes it")
endif()
# libpng's headers alone: the page never calls the PNG writer, whose object
# therefore stays out of its link (web/build_libs.sh).
add_library(PNG::PNG INTERFACE IMPORTED)
set_target_properties(PNG::PNG PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${LUMO_WEB_PREFIX}/include)
# libarchive compresses with zlib.
set_property(TARGET PkgConfig::LIBARCHIVE APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
