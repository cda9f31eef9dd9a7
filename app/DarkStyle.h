#pragma once

#include <QStyle>

#include <memory>

namespace tavora::app {

// Fusion for the dark palette, with check boxes and radio buttons whose frame
// stands out from the dark window: Fusion draws it a shade darker than the
// window, which on a dark palette leaves an unchecked box all but invisible.
std::unique_ptr<QStyle> CreateDarkStyle();

} // namespace tavora::app
