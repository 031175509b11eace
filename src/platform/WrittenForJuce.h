#pragma once

#include <juce_core/juce_core.h>

/** Stops the build of a Linux layer that leans on how JUCE works inside when the JUCE it is
    built against is not the one it was written for: such a layer can stop working without a
    compile error. Check the layer and its tests on the new version, then move the version
    here. */
#define CORVANTA_WRITTEN_FOR_JUCE_7_0_5(layer)                                                  \
    static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5, \
                   layer " was written for JUCE 7.0.5's internals: check it and its tests against this JUCE, then update the version in platform/WrittenForJuce.h")
