# Helpers that keep the per-directory targets short.

# JUCE's recommended warnings, on our own code only (JUCE's headers are system headers here).
function (corvanta_warnings target)
    target_link_libraries (${target} PRIVATE juce::juce_recommended_warning_flags)
endfunction()

# corvanta_layer (name source... [EXCLUDING file...] [dependency...]): a static library of
# every .cpp under the given source directories (src/..., the application's Main.cpp
# excepted) and of the given src/... .cpp files, less those listed after EXCLUDING, linking
# the named dependencies (its JUCE group among them) publicly.
function (corvanta_layer name)
    set (sources)
    set (excluded)
    set (deps)
    set (excluding FALSE)
    foreach (arg ${ARGN})
        if (arg STREQUAL "EXCLUDING")
            set (excluding TRUE)
        elseif (arg MATCHES "^src/.*\\.cpp$")
            if (excluding)
                list (APPEND excluded ${CMAKE_CURRENT_SOURCE_DIR}/${arg})
            else()
                list (APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${arg})
            endif()
        elseif (arg MATCHES "^src/")
            # A layer's folder that holds no code yet adds nothing.
            file (GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${arg}/*.cpp)
            list (FILTER found EXCLUDE REGEX "/src/app/Main\\.cpp$")
            list (APPEND sources ${found})
        else()
            set (excluding FALSE)
            list (APPEND deps ${arg})
        endif()
    endforeach()
    if (excluded)
        list (REMOVE_ITEM sources ${excluded})
    endif()
    if (sources)
        add_library (${name} STATIC ${sources})
    else()
        add_library (${name} STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    target_include_directories (${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries (${name} PUBLIC ${deps})
    corvanta_warnings (${name})
endfunction()
