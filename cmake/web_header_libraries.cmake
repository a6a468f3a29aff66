# The header-only libraries of the native side (Debian's libcli11-dev and nlohmann-json3-dev)
# for the WebAssembly build, whose sysroot has neither. Only their own folders are put on the
# include path, through links in the build tree, so that no other native header can be found.
set(web_native_headers ${CMAKE_BINARY_DIR}/native-headers)
foreach(folder CLI nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} not found (Debian's libcli11-dev, nlohmann-json3-dev)")
  endif()
  file(MAKE_DIRECTORY ${web_native_headers})
  file(CREATE_LINK /usr/include/${folder} ${web_native_headers}/${folder} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${web_native_headers})
