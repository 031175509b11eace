# Helpers that keep the per-directory targets short.

function (corvanta_warnings target)
    target_compile_options (${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# corvanta_layer (name dir... [dependency...]): a static library of every .cpp under the
# given source directories (src/..., the application's Main.cpp excepted), linking JUCE and the
# named dependencies publicly.
function (corvanta_layer name)
    set (sources)
    set (deps)
    foreach (arg ${ARGN})
        if (arg MATCHES "^src/")
            # A layer's folder that holds no code yet adds nothing.
            file (GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${arg}/*.cpp)
            list (FILTER found EXCLUDE REGEX "/src/app/Main\\.cpp$")
            list (APPEND sources ${found})
        else()
            list (APPEND deps ${arg})
        endif()
    endforeach()
    if (sources)
        add_library (${name} STATIC ${sources})
    else()
        add_library (${name} STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    target_include_directories (${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries (${name} PUBLIC corvanta_juce ${deps})
    corvanta_warnings (${name})
endfunction()
