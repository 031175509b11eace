# JUCE, compiled once into four static libraries of module groups, each linking the one
# below it:
#   corvanta_juce_core    juce_core, juce_audio_basics         (analysis, catalogue)
#   corvanta_juce_events  juce_events                          (the message loop, no window)
#   corvanta_juce_audio   juce_audio_devices, _formats, juce_dsp (the synthesisers)
#   corvanta_juce_gui     juce_data_structures, juce_graphics, juce_gui_basics, juce_gui_extra,
#                         juce_audio_processors, juce_audio_utils
# juce_audio_processors declares juce_gui_extra as a dependency, so it sits with the GUI.
#
# JUCE's module targets add their sources to whoever links them and put every module's
# parent folder on the include path. Here each group compiles its own modules' sources,
# and sees only a folder of links to its own modules and those of the groups below, so a
# GUI header included below the editor's layer is not found.

set (corvanta_juce_group_below "")

function (corvanta_juce_group name)
    set (link_folder ${CMAKE_BINARY_DIR}/juce_modules/${name})
    file (MAKE_DIRECTORY ${link_folder})
    add_library (${name} STATIC)

    foreach (module ${ARGN})
        get_target_property (sources ${module} INTERFACE_SOURCES)
        target_sources (${name} PRIVATE ${sources})
        set_target_properties (${module} PROPERTIES INTERFACE_SOURCES "")

        get_target_property (includes ${module} INTERFACE_INCLUDE_DIRECTORIES)
        list (REMOVE_ITEM includes ${JUCE_MODULES_DIR})
        set_target_properties (${module} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}")

        if (NOT EXISTS ${link_folder}/${module})
            file (CREATE_LINK ${JUCE_MODULES_DIR}/${module} ${link_folder}/${module} SYMBOLIC)
        endif()
        target_link_libraries (${name} PUBLIC juce::${module})
    endforeach()

    target_include_directories (${name} SYSTEM PUBLIC ${link_folder})
    target_link_libraries (${name} PUBLIC ${corvanta_juce_group_below})
    set_target_properties (${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
    set (corvanta_juce_group_below ${name} PARENT_SCOPE)
endfunction()

corvanta_juce_group (corvanta_juce_core juce_core juce_audio_basics)
corvanta_juce_group (corvanta_juce_events juce_events)
corvanta_juce_group (corvanta_juce_audio juce_audio_devices juce_audio_formats juce_dsp)
corvanta_juce_group (corvanta_juce_gui
    juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_processors juce_audio_utils)

target_link_libraries (corvanta_juce_core
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::JUCE_SYSTEM_CODECS)

target_compile_definitions (corvanta_juce_core
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_APPLICATION_NAME_STRING="Corvanta"
        JUCE_APPLICATION_VERSION_STRING="1.0.0")

# JUCE's GIF decoder reads two bytes before its own buffer when it starts a block; the X11
# window system decodes its drag cursor with it whenever a display is open, so an
# undefined-behaviour build aborts in every window test run on a display. The fault is the
# library's and harmless (the bytes lie inside the decoder object); our own code keeps the check.
if (CORVANTA_SANITIZE MATCHES "undefined")
    set_source_files_properties (${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp
        TARGET_DIRECTORY corvanta_juce_gui
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=bounds)
endif()
