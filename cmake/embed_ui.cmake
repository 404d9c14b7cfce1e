# The interface build (ui/dist) is compiled into the executable: a generated
# assembler file pulls each file in with .incbin, and a generated table names
# them with their MIME types. The generator runs on every build and rewrites
# its outputs only when a file was added, removed or changed.
set(STRALO_EMBED_DIR ${CMAKE_BINARY_DIR}/generated)
set(STRALO_EMBED_SOURCES ${STRALO_EMBED_DIR}/ui_assets.S ${STRALO_EMBED_DIR}/ui_assets.cpp)
add_custom_target(stralo_embed_ui
  COMMAND ${CMAKE_COMMAND} -DDIST=${CMAKE_SOURCE_DIR}/ui/dist -DOUT=${STRALO_EMBED_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/generate_ui_assets.cmake
  BYPRODUCTS ${STRALO_EMBED_SOURCES}
  COMMENT "Embedding ui/dist"
  VERBATIM)
# A first run at configure time so the sources exist for the build graph.
execute_process(COMMAND ${CMAKE_COMMAND} -DDIST=${CMAKE_SOURCE_DIR}/ui/dist -DOUT=${STRALO_EMBED_DIR}
                -P ${CMAKE_SOURCE_DIR}/cmake/generate_ui_assets.cmake
                RESULT_VARIABLE embed_result)
if(NOT embed_result EQUAL 0)
  message(FATAL_ERROR "ui/dist could not be embedded: build the interface first (make build)")
endif()
