# Each module's public headers lie in src/<module>/include; everything else in its folder is its own.
# wurzelix_private_headers(target module...): a test, fuzz target or benchmark that looks inside
# those modules sees their private headers too. No module of the program does.
function(wurzelix_private_headers target)
  foreach(module IN LISTS ARGN)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/${module})
  endforeach()
endfunction()
