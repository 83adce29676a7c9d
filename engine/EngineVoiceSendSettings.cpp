#include "engine/EngineVoice.h"

// Settings of the delay and reverb sends, derived from the voice's snapshot once per sub-block.

void EngineVoice::updateDelaySettings() noexcept {}
void EngineVoice::updateReverbSettings() noexcept {}
