#include "engine/EngineVoice.h"

// Settings of the filter, flanger, drive, ring modulator, crusher and destroy crusher, derived from the voice's snapshot once per sub-block.

void EngineVoice::updateFilterSettings() noexcept {}
void EngineVoice::updateFlangerSettings() noexcept {}
void EngineVoice::updateDriveSettings() noexcept {}
void EngineVoice::updateRingModulatorSettings() noexcept {}
void EngineVoice::updateCrushSettings() noexcept {}
void EngineVoice::updateDestroySettings() noexcept {}
