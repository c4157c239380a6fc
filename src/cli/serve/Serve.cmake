# The search page server (included from src/cli/CMakeLists.txt, so that the
# generated source belongs to the same directory as the library): the library
# quorvan_serve and the search page program quorvan-serve that `quorvan serve`
# starts. The page's files are compiled in as string constants.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

set(assets kPageHtml=page.html kStyleCss=style.css kAppJs=app.js)
set(asset_args "")
set(asset_files "")
foreach(asset IN LISTS assets)
  string(REPLACE "=" ";" parts "${asset}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  list(APPEND asset_args "${name}=${CMAKE_CURRENT_LIST_DIR}/${file}")
  list(APPEND asset_files "${CMAKE_CURRENT_LIST_DIR}/${file}")
endforeach()
string(REPLACE ";" "\\;" asset_list "${asset_args}")
set(assets_cpp ${CMAKE_CURRENT_BINARY_DIR}/serve/WebAssets.cpp)
add_custom_command(
  OUTPUT ${assets_cpp}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${assets_cpp} "-DASSETS=${asset_list}"
          -P ${CMAKE_CURRENT_LIST_DIR}/EmbedAssets.cmake
  DEPENDS ${asset_files} ${CMAKE_CURRENT_LIST_DIR}/EmbedAssets.cmake
  COMMENT "Embedding the search page's files")

add_library(quorvan_serve STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ServeCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShownHits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoundedHttpServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebIndexHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocumentOpener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RequestGuard.cpp
  ${assets_cpp})
target_link_libraries(quorvan_serve PUBLIC quorvan_cli PkgConfig::HTTPLIB)

# The whole tool with `serve` in process. cpp-httplib is a shared library
# linked against the system's C++ runtime, so this program shares it too.
add_executable(quorvan-serve ${CMAKE_CURRENT_LIST_DIR}/ServeMain.cpp)
target_link_libraries(quorvan-serve PRIVATE quorvan_serve)
target_link_options(quorvan-serve PRIVATE -static-libgcc)
