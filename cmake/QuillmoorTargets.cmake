# Helpers shared by the product, the tests and the benchmarks.

# Definitions every JUCE build of this project needs. Debian's JUCE 7.0.5 does not compile or link
# with the web browser or curl, and the product is GPL-3.0, so the splash screen is off. The audio
# devices offer JACK beside ALSA (the framework loads libjack when it runs, so a machine without
# JACK simply lists no JACK device); the JACK client is named after the product.
set(QUILLMOOR_JUCE_DEFINITIONS
    JUCE_JACK=1
    JUCE_JACK_CLIENT_NAME="Quillmoor"
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# A static library holding the compiled JUCE modules. Consumers receive the module include
# directories (as system headers, so the framework's own warnings stay out of our builds) and the
# same definitions, so every translation unit agrees on the framework's configuration.
# Extra definitions (ARGN) are added, for instance plug-in hosting for a test host.
function(quillmoor_add_juce_library target)
    add_library(${target} STATIC)
    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_processors
            juce::juce_audio_devices
            juce::juce_audio_formats
            juce::juce_gui_extra
        PUBLIC
            juce::juce_recommended_config_flags
            PkgConfig::QUILLMOOR_CODECS)
    target_compile_definitions(${target} PUBLIC ${QUILLMOOR_JUCE_DEFINITIONS} ${ARGN})
    target_compile_definitions(${target} INTERFACE
        $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# Warnings and build settings for the product's own static libraries.
function(quillmoor_product_code target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
    if(QUILLMOOR_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# The standalone and the VST3 bundle link the shared code; nothing else to add for now, but the
# deliverables' own link settings live here.
function(quillmoor_link_deliverables target)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
endfunction()
