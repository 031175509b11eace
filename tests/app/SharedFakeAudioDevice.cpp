// The playback suite's hand-pumped output device, built into this suite as well so the window
// can be given a device after its default one failed.
#include "playback/FakeAudioDevice.cpp"
