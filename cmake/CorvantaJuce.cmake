# JUCE, compiled once into one static library that every other target links.
# The module targets add their sources to whoever links them, so they are linked
# privately here and their include paths and definitions are re-exported.

add_library (corvanta_juce STATIC)

target_link_libraries (corvanta_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::JUCE_SYSTEM_CODECS)

target_compile_definitions (corvanta_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_APPLICATION_NAME_STRING="Corvanta"
        JUCE_APPLICATION_VERSION_STRING="1.0.0"
    INTERFACE
        $<TARGET_PROPERTY:corvanta_juce,COMPILE_DEFINITIONS>)

target_include_directories (corvanta_juce
    INTERFACE $<TARGET_PROPERTY:corvanta_juce,INCLUDE_DIRECTORIES>)

set_target_properties (corvanta_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
