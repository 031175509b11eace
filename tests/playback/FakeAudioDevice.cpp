/*
 * Implements the fake device and its type. The type creates a device only for its own name. It
 * passes its rate, block size and a reference to its failOpen flag, so a test can make later opens
 * fail. A device has to be opened and then started before pump drives the callback.
 */
#include "FakeAudioDevice.h"

namespace corvanta::test
{
// The output buffer is stereo and exactly one block long.
FakeAudioDevice::FakeAudioDevice (double r, int b, const bool& fail)
    : juce::AudioIODevice (FakeAudioDeviceType::deviceName, "Fake"), rate (r), blockSize (b), failOpen (fail), output (2, b)
{
}

FakeAudioDevice::~FakeAudioDevice()
{
    // Closing stops the device first, so a callback still attached receives audioDeviceStopped.
    close();
}

juce::String FakeAudioDevice::open (const juce::BigInteger&, const juce::BigInteger&, double, int)
{
    // The flag is read at each open, not at construction, so changing it afterwards takes effect.
    if (failOpen)
        return "no such device";
    opened = true;
    return {};
}

void FakeAudioDevice::close()
{
    stop();
    opened = false;
}

void FakeAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // A closed device or a null callback is ignored. The callback is told it is about to start
    // before it is stored, so it is ready before pump first calls it.
    if (! opened || newCallback == nullptr)
        return;
    newCallback->audioDeviceAboutToStart (this);
    callback = newCallback;
}

void FakeAudioDevice::stop()
{
    // The pointer is cleared before it is notified, so a second stop does nothing.
    if (auto* old = std::exchange (callback, nullptr))
        old->audioDeviceStopped();
}

float FakeAudioDevice::pump (int numBlocks)
{
    float peak = 0.0f;
    // The loop stops early if the callback is removed. Zero blocks return a peak of 0.
    for (int block = 0; block < numBlocks && callback != nullptr; ++block)
    {
        // A device hands over whatever its buffers held: the callback must overwrite it.
        for (int c = 0; c < output.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (output.getWritePointer (c), 0.25f, blockSize);

        callback->audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), output.getNumChannels(), blockSize, {});
        peak = std::max (peak, output.getMagnitude (0, blockSize));
    }
    return peak;
}

juce::StringArray FakeAudioDeviceType::getDeviceNames (bool wantInputNames) const
{
    if (wantInputNames)
        return {};
    return { deviceName };
}

int FakeAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // Any device counts as output index 0. Inputs have no index.
    return device != nullptr && ! asInput ? 0 : -1;
}

juce::AudioIODevice* FakeAudioDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String&)
{
    if (outputDeviceName != deviceName)
        return nullptr;
    return new FakeAudioDevice (rate, blockSize, failOpen);
}
} // namespace corvanta::test
