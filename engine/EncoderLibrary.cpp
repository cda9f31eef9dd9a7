/*
 * Loads the encoder library by a name that can be replaced at run time and resolves its entry
 * points into a LameInterface, which reports which required ones are missing. One mutex guards
 * both the name and a process-wide reference to the last library loaded, which stays mapped until
 * a later load replaces it.
 */
#include "engine/EncoderLibrary.h"

#include <mutex>

namespace tavora::engine {

namespace {
std::mutex g_libraryMutex;
std::string g_libraryName = "lame_enc.dll";
// Keeps the most recently loaded library mapped between jobs.
std::shared_ptr<platform::DynamicLibrary> g_lastLibrary;
} // namespace

bool LameInterface::Complete() const {
    // writeInfoTag is left out because the encoding stage falls back to writeVbrHeader when it is
    // null.
    return initStream && encodeChunk && deinitStream && closeStream && writeVbrHeader;
}

std::string LameInterface::MissingEntryPoints() const {
    using namespace lame_enc;
    std::string missing;
    const std::pair<const void*, const char*> required[] = {
        {reinterpret_cast<const void*>(initStream), kBeInitStream},
        {reinterpret_cast<const void*>(encodeChunk), kBeEncodeChunkFloatS16NI},
        {reinterpret_cast<const void*>(deinitStream), kBeDeinitStream},
        {reinterpret_cast<const void*>(closeStream), kBeCloseStream},
        {reinterpret_cast<const void*>(writeVbrHeader), kBeWriteVBRHeader}};
    // Names are joined with ", " in the order of required; for example, if only deinitStream and
    // closeStream are missing, the text is kBeDeinitStream's name, ", ", then kBeCloseStream's
    // name.
    for (const auto& [function, name] : required)
        if (!function)
            missing += (missing.empty() ? "" : ", ") + std::string(name);
    return missing;
}

std::string EncoderLibraryName() {
    std::lock_guard lock(g_libraryMutex);
    return g_libraryName;
}

void SetEncoderLibraryName(std::string name) {
    std::lock_guard lock(g_libraryMutex);
    g_libraryName = std::move(name);
}

LameInterface LoadEncoderLibrary() {
    LameInterface lame;
    lame.library = platform::DynamicLibrary::Load(EncoderLibraryName(), &lame.loadError);
    if (!lame.library)
        return lame;
    {
        // Replacing g_lastLibrary releases the earlier library only once no job's LameInterface
        // still holds it.
        std::lock_guard lock(g_libraryMutex);
        g_lastLibrary = lame.library;
    }
    const auto& lib = *lame.library;
    using namespace lame_enc;
    lame.initStream = lib.Function<BeInitStreamFn>(kBeInitStream);
    lame.encodeChunk = lib.Function<BeEncodeChunkFloatS16NIFn>(kBeEncodeChunkFloatS16NI);
    lame.deinitStream = lib.Function<BeDeinitStreamFn>(kBeDeinitStream);
    lame.closeStream = lib.Function<BeCloseStreamFn>(kBeCloseStream);
    lame.writeVbrHeader = lib.Function<BeWriteVBRHeaderFn>(kBeWriteVBRHeader);
    lame.writeInfoTag = lib.Function<BeWriteInfoTagFn>(kBeWriteInfoTag);
    return lame;
}

} // namespace tavora::engine
