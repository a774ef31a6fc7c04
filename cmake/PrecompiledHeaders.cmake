# Headers that a target's sources share, compiled once for the target (or
# taken from another target's, REUSE_FROM): parsing them took about half of
# a source's compile. A source that chooses a feature macro before its
# includes (64-bit file offsets, say) would get the shared headers without
# it: it parses its own. The sources are looked at when the folder's
# CMakeLists.txt is done, so that target_sources() after this call count.
function(kestle_precompile_headers target)
    target_precompile_headers(${target} ${ARGN})
    # (A deferred call reads its arguments when it runs: the name goes in now.)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL kestle_skip_sources_with_feature_macros ${target})")
endfunction()

function(kestle_skip_sources_with_feature_macros target)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
        if(path MATCHES "\\.cpp$" AND EXISTS ${path})
            file(STRINGS ${path} feature_macros REGEX "^#define _")
            if(feature_macros)
                set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endif()
    endforeach()
endfunction()
