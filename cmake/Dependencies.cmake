# Third-party libraries: OpenSSL and libcurl built by scripts/bootstrap into a
# cache outside the checkout; zlib from libz-mingw-w64-dev; stb_image from
# libstb-dev (its own include directory only, never /usr/include).
set(RATEPROBE_DEPS_DIR "$ENV{RATEPROBE_DEPS}" CACHE PATH "Root of the bootstrap's dependency cache")
if(NOT RATEPROBE_DEPS_DIR)
  set(RATEPROBE_DEPS_DIR /var/cache/rateprobe-deps CACHE PATH "" FORCE)
endif()
set(RATEPROBE_DEPS_PREFIX ${RATEPROBE_DEPS_DIR}/current)
if(NOT EXISTS ${RATEPROBE_DEPS_PREFIX}/lib/libcurl.a)
  message(FATAL_ERROR "libcurl/OpenSSL not found under ${RATEPROBE_DEPS_PREFIX}: run scripts/bootstrap")
endif()

add_library(rp_zlib STATIC IMPORTED GLOBAL)
set_target_properties(rp_zlib PROPERTIES IMPORTED_LOCATION /usr/i686-w64-mingw32/lib/libz.a)

add_library(rp_crypto STATIC IMPORTED GLOBAL)
set_target_properties(rp_crypto PROPERTIES
  IMPORTED_LOCATION ${RATEPROBE_DEPS_PREFIX}/lib/libcrypto.a
  INTERFACE_INCLUDE_DIRECTORIES ${RATEPROBE_DEPS_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS OPENSSL_API_COMPAT=0x10100000L
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;bcrypt")

add_library(rp_ssl STATIC IMPORTED GLOBAL)
set_target_properties(rp_ssl PROPERTIES
  IMPORTED_LOCATION ${RATEPROBE_DEPS_PREFIX}/lib/libssl.a
  INTERFACE_LINK_LIBRARIES rp_crypto)

add_library(rp_curl STATIC IMPORTED GLOBAL)
set_target_properties(rp_curl PROPERTIES
  IMPORTED_LOCATION ${RATEPROBE_DEPS_PREFIX}/lib/libcurl.a
  INTERFACE_INCLUDE_DIRECTORIES ${RATEPROBE_DEPS_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  INTERFACE_LINK_LIBRARIES "rp_ssl;rp_crypto;rp_zlib;ws2_32;crypt32;bcrypt;wldap32;advapi32")

add_library(rp_stb INTERFACE IMPORTED GLOBAL)
set_target_properties(rp_stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES /usr/include/stb)
