# zentrim_compile_resources(TARGET script.rc...)
# Compiles the resource scripts of a library (or program) with our resource compiler into
# one generated source that is built into TARGET and registers the resources with TARGET's
# module record when it loads. Script paths are relative to the calling folder.
function(zentrim_compile_resources target)
  set(scripts "")
  foreach(script IN LISTS ARGN)
    get_filename_component(path ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND scripts ${path})
  endforeach()
  if(NOT scripts)
    return()
  endif()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ZentrimResourceCompiler -o ${generated} ${scripts}
    DEPENDS ZentrimResourceCompiler ${scripts}
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated})
endfunction()
