#include "engine/EngineVoice.h"

// Settings of the divide player, tape stop, gate and pitch shifter, derived from the voice's snapshot once per sub-block.

void EngineVoice::updateDivideSettings() noexcept {}
void EngineVoice::updateTapeSettings() noexcept {}
void EngineVoice::updateGateSettings() noexcept {}
void EngineVoice::updatePitchSettings() noexcept {}
