/*
 * Declares a stereo output device and its device type, so an audio device manager can be tested
 * without hardware. The type lists one output device and no inputs. The device offers one rate and
 * one block size whatever open requests, and it produces audio only when pump is called.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace corvanta::test
{
/** A stereo output device that runs only when the test pumps it. Its type can be made to
    fail every open, as a machine without a working default device does. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    // failOpen is kept as a reference, so the flag must outlive the device. createDevice passes
    // the type's own member.
    FakeAudioDevice (double rate, int blockSize, const bool& failOpen);
    ~FakeAudioDevice() override;

    /** Runs numBlocks device blocks through the started callback; returns the output peak. */
    float pump (int numBlocks);

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* newCallback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    // Bits 0 and 1: both output channels are active.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate;
    int blockSize;
    const bool& failOpen;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
    // Filled with 0.25 before each callback and handed to it as the device's output.
    juce::AudioBuffer<float> output;
};

class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType (double deviceRate, int deviceBlockSize)
        : juce::AudioIODeviceType ("Fake"), rate (deviceRate), blockSize (deviceBlockSize) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    // Output device 0 is the default. There is no input device.
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    // The single name that getDeviceNames lists and createDevice accepts.
    static constexpr const char* deviceName = "Fake Output";
    // Set by a test to make every later open of this type's devices return an error.
    bool failOpen = false;

private:
    double rate;
    int blockSize;
};
} // namespace corvanta::test
