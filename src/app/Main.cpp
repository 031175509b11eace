#include "app/CorvantaStandaloneApp.h"

START_JUCE_APPLICATION (corvanta::CorvantaStandaloneApp)
