#include "analysis/FileNameKey.h"

#include <gtest/gtest.h>

TEST (FileNameKey, EmptyNameHasNoKey)
{
    EXPECT_EQ (corvanta::extractKeyFromFilename (""), juce::String());
}
