# varnook_add_engine(<name> SOURCES ... [LIBRARIES ...] [DEFINITIONS ...] [OUTPUT_DIR dir])
#
# Builds one engine plug-in as <OUTPUT_DIR>/<name>.so (Engine/ of the build folder by default;
# those are the product's, installed in lib/varnook/Engine, and any other folder is a test's).
# Everything but the four entry points stays hidden: the frame is linked in statically with
# hidden visibility and the linker's version script keeps the dynamic symbol table to the four.
set(VARNOOK_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/engine_exports.map)

function(varnook_add_engine name)
    cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;LIBRARIES;DEFINITIONS" ${ARGN})
    if(NOT ARG_OUTPUT_DIR)
        set(ARG_OUTPUT_DIR ${VARNOOK_ENGINE_DIR})
        set(product TRUE)
    endif()
    add_library(${name} MODULE ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        SUFFIX ".so"
        OUTPUT_NAME ${name}
        LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${VARNOOK_EXPORTS_MAP})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    target_link_libraries(${name} PRIVATE engine_frame ${ARG_LIBRARIES})
    target_link_options(${name} PRIVATE
        "LINKER:--version-script=${VARNOOK_EXPORTS_MAP}"
        "LINKER:--exclude-libs,ALL")
    if(product)
        add_dependencies(varnook_engines ${name})
        # Every product plug-in by name, for the tests that check all of them.
        set_property(GLOBAL APPEND PROPERTY VARNOOK_PRODUCT_ENGINES ${name})
        install(TARGETS ${name} LIBRARY DESTINATION ${VARNOOK_INSTALL_LIBDIR}/Engine)
    endif()
endfunction()
