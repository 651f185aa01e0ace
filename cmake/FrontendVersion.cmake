# One version number for the program: the interface's package.json (and its
# lock) carry CMake's project version, rewritten at configure time when they
# differ.
function(tessaline_sync_frontend_version frontend_dir)
  set(_package ${frontend_dir}/package.json)
  file(READ ${_package} _text)
  string(JSON _current GET "${_text}" version)
  if(_current STREQUAL PROJECT_VERSION)
    return()
  endif()
  message(STATUS "Interface version ${_current} -> ${PROJECT_VERSION}")
  foreach(_file ${_package} ${frontend_dir}/package-lock.json)
    if(NOT EXISTS ${_file})
      continue()
    endif()
    file(READ ${_file} _text)
    # The package's own version fields: the top-level one in package.json;
    # the top-level one and the root package's in the lock.
    string(REGEX REPLACE "(\n  \"version\": \")[^\"]*\"" "\\1${PROJECT_VERSION}\"" _text "${_text}")
    string(REGEX REPLACE "(\n    \"\": {\n      \"name\": \"[^\"]*\",\n      \"version\": \")[^\"]*\"" "\\1${PROJECT_VERSION}\""
           _text "${_text}")
    file(WRITE ${_file} "${_text}")
  endforeach()
endfunction()
