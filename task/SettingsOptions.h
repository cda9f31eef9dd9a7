#pragma once

#include "settings/EncoderSettings.h"
#include "task/TaskOptions.h"

namespace tavora::task {

// The task options that the saved settings choose, over base's others: what a
// conversion started from the main window runs with.
inline TaskOptions WithSettings(TaskOptions base, const EncoderSettings& settings = g_settings()) {
    base.verify = settings.verify != 0;
    base.continueAfterFailure = settings.onError == kOnErrorGoOn;
    base.skipExisting = settings.existing == kExistingSkip;
    return base;
}

} // namespace tavora::task
