#pragma once

namespace tavora::engine {

class CConversionTask;

// The voice band's filters, in Hz.
inline constexpr int kLowpassHz = 7000;
inline constexpr int kHighpassHz = 100;

// Whether job needs the effects chain: the voice band always filters, full
// range only changes channels or rate. Without it the decoded samples go to
// the encoder as they are, which is what the chain would deliver.
bool NeedsEffectsChain(const CConversionTask& job);

} // namespace tavora::engine
