# Sources are picked up by pattern so that adding a file needs no edit here;
# CONFIGURE_DEPENDS re-runs the glob on every build.
function(stralo_glob out)
  file(GLOB result CONFIGURE_DEPENDS ${ARGN})
  list(SORT result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()
